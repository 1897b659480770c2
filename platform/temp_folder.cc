/*
 * Creates or reuses one folder per user id under TMPDIR, then checks with lstat that it is a real
 * directory owned by the caller and closed to group and others before handing it out.
 * ScratchFolder makes a uniquely named subfolder there with mkdtemp and deletes its whole tree on
 * destruction.
 */
#include "platform/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/error.h"

namespace qs::platform {

std::string PrivateTempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  if (base.back() != '/') base += '/';
  std::string folder = base + "quillstone-" + std::to_string(::getuid());
  // EEXIST is accepted so the folder is reused, but only after the checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    ThrowSystemError("Cannot create the private temporary folder " + folder, errno);
  }
  struct stat st {};
  // lstat rather than stat, so a symbolic link is seen as a link and fails the directory test.
  if (::lstat(folder.c_str(), &st) != 0) {
    ThrowSystemError("Cannot inspect the private temporary folder " + folder, errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    throw Error("The temporary folder " + folder +
                " is not a plain folder (perhaps a link planted by someone else); remove it and "
                "try again");
  }
  if (st.st_uid != ::getuid()) {
    throw Error("The temporary folder " + folder +
                " belongs to another user; remove it or set TMPDIR to a folder of your own");
  }
  // 077 covers every group and other permission bit.
  if ((st.st_mode & 077) != 0) {
    throw Error("The temporary folder " + folder +
                " is open to other users; run chmod 700 on it or remove it, then try again");
  }
  return folder + "/";
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
  // The prefix follows the folder's trailing "/" directly; mkdtemp replaces the six X's.
  std::string pattern = PrivateTempFolder() + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ThrowSystemError("Cannot create a temporary folder " + pattern, errno);
  path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Errors are ignored because a destructor must not throw.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qs::platform
