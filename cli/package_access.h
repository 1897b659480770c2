#pragma once
// Reading packages and volume sets on the command line without a database:
// joining a set into a scratch file and unpacking a package's archive.

#include <string>

#include "components/Quillstone/volume_files.h"
#include "platform/stream.h"

namespace qs::cli {

// True when `path` begins with a volume header.
bool IsVolumeFile(const std::string& path);
// Joins the set whose first volume is `first_path` into `package_path`,
// checking every volume on the way; returns the first volume's header.
quillstone::VolumeHeader JoinSet(const std::string& first_path, const std::string& package_path);
// The path of staging file `name` in `folder`, found without regard to case.
std::string FindExtracted(const std::string& folder, const std::string& name);
// Unpacks the archive at the position of `package` into `folder`.
void Extract(platform::FileStream& package, const std::string& shown_name, const std::string& folder);

}  // namespace qs::cli
