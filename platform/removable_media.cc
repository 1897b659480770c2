/*
 * Resolves drive A: against the removable-media folder. The folder comes from the environment or a
 * default, made absolute with trailing slashes dropped. IsOnDriveA compares absolute paths against
 * it by whole path components, and MapDriveA rewrites a drive-letter path into it.
 */
#include "platform/removable_media.h"

#include <algorithm>
#include <cstdlib>

#include "platform/file_system.h"

namespace qs::platform {
namespace {

constexpr const char* kDefaultFloppyFolder = "/media/floppy";

bool HasDriveALetter(const std::string& path) {
  return path.size() >= 2 && (path[0] == 'A' || path[0] == 'a') && path[1] == ':';
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string RemovableMediaFolder() {
  const char* configured = std::getenv("QUILLSTONE_FLOPPY");
  std::string folder = (configured != nullptr && *configured != '\0') ? configured
                                                                      : kDefaultFloppyFolder;
  return WithoutTrailingSlashes(AbsolutePath(folder));
}

bool IsOnDriveA(const std::string& path) {
  if (HasDriveALetter(path)) return true;
  if (path.empty()) return false;
  std::string folder = RemovableMediaFolder();
  std::string absolute = WithoutTrailingSlashes(AbsolutePath(path));
  if (absolute == folder) return true;
  // Comparing against the folder plus "/" keeps "/media/floppy2" from counting as inside
  // "/media/floppy".
  std::string prefix = folder == "/" ? folder : folder + "/";
  return absolute.compare(0, prefix.size(), prefix) == 0;
}

std::string MapDriveA(const std::string& path) {
  if (!HasDriveALetter(path)) return path;
  std::string rest = path.substr(2);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  // "A:" and "A:backup" both gain a leading "/", giving the folder + "/" and the folder +
  // "/backup".
  if (rest.empty() || rest.front() != '/') rest.insert(rest.begin(), '/');
  return RemovableMediaFolder() + rest;
}

}  // namespace qs::platform
