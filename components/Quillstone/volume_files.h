#pragma once
// Cutting a package file into volume files and joining them again. Both
// stream through one bounded buffer, so memory does not grow with the
// package or the volume size.

#include <string>
#include <vector>

#include "components/Quillstone/volume_format.h"
#include "platform/stream.h"

namespace qs::quillstone {

// Writes one file per entry of `volume_table` (from MakeVolumeTable) into
// `volume_folder` (ending in "/"), named VolumeFileName(PackageName, n), each
// holding the packed header and the next VolumeSize - 136 bytes of the
// package, which is read once from front to back. Returns the paths in
// volume order. Throws Error when a volume cannot be created or written or
// when the package is not exactly as long as the table says; the volumes
// written before stay in the folder.
std::vector<std::string> SplitPackage(const std::string& package_path,
                                      const std::vector<VolumeHeader>& volume_table,
                                      const std::string& volume_folder);

// Creates `package_path` from the bodies of `volume_paths`, volume 1 first.
// Each volume must carry the magic, `set_stamp`, its own number, the count
// of the set, and a VolumeSize equal to its file's length; a volume that
// fails a check, cannot be read, or a package that cannot be written throws
// Error naming the file, and the incomplete package is removed.
void JoinVolumes(const std::vector<std::string>& volume_paths, double set_stamp,
                 const std::string& package_path);

// Appends the body of the volume file `path` to `package` after checking
// that it is volume `number` of a set of `count` volumes stamped `set_stamp`
// and exactly as long as its header says. Throws Error naming the file and
// the fault; a volume that fails a check appends nothing.
void AppendVolumeBody(const std::string& path, std::size_t number, std::size_t count, double set_stamp,
                      platform::Stream& package);

// The header at the start of the file `path`. Throws Error when the file
// cannot be read or is shorter than a header.
VolumeHeader ReadVolumeHeader(const std::string& path);

}  // namespace qs::quillstone
