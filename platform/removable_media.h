#pragma once
// Drive A: stands for the removable-media folder, where the user mounts one
// floppy disk after another. Only a drive letter with its colon names the
// drive: a relative path that merely begins with "a" is an ordinary path.

#include <string>

namespace qs::platform {

// $QUILLSTONE_FLOPPY, or /media/floppy when unset, as an absolute path
// without a trailing "/".
std::string RemovableMediaFolder();

// True for "A:..." and "a:...", and for a path inside the removable-media
// folder (or that folder itself).
bool IsOnDriveA(const std::string& path);

// "A:\backup" and "A:/backup" become RemovableMediaFolder() + "/backup", with
// every "\" after the drive turned into "/"; "A:" alone is the folder + "/".
// Any other path is returned unchanged.
std::string MapDriveA(const std::string& path);

}  // namespace qs::platform
