/*
 * Gives POSIX files the Windows-style behaviour the header describes. Listings stat and lstat each
 * entry, then sort with NtfsOrder; masks go through a backtracking Wildcard. The archive attribute
 * is a stamp of modification time and size kept in an extended attribute, and it reads as set
 * whenever that stamp differs from the file's current one, so ClearArchiveFlag must run after the
 * last write it is meant to cover. Copies report Windows error codes from WindowsErrorCode instead
 * of throwing, while CreateUniqueTempFile throws Error.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/dos_time.h"
#include "platform/error.h"

namespace qs::platform {

namespace {

constexpr const char* kArchiveXattr = "user.quillstone.archived";

// Folds ASCII letters only; bytes of multibyte characters compare unchanged.
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Example: "apple" sorts before "Banana", because APPLE < BANANA, although byte order would put
// "Banana" first. "README" and "readme" fold equal, so bytes decide, and "README" comes first.
bool NtfsOrder(const DirEntry& a, const DirEntry& b) {
  auto folded_less = [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(
        x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
          return static_cast<unsigned char>(FoldUpper(l)) < static_cast<unsigned char>(FoldUpper(r));
        });
  };
  if (folded_less(a.name, b.name)) return true;
  if (folded_less(b.name, a.name)) return false;
  return a.name < b.name;
}

// The stamp the archive attribute compares against: changes with every write.
std::string ContentStamp(const struct stat& st) {
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_size);
}

// Closes the descriptor on every early return of CopyFile; a stored -1 means it has already been
// closed.
struct FdCloser {
  void operator()(const int* fd) const {
    if (*fd >= 0) ::close(*fd);
    delete fd;
  }
};

}  // namespace

std::vector<DirEntry> ListDirectory(const std::string& folder) {
  std::vector<DirEntry> entries;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return entries;
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* item = ::readdir(dir)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder, while lstat below still marks
    // it as a link.
    if (::stat((base + name).c_str(), &st) != 0) continue;  // dangling link or gone
    DirEntry entry;
    entry.name = name;
    entry.is_directory = S_ISDIR(st.st_mode);
    struct stat link {};
    entry.is_link = ::lstat((base + name).c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    entry.hidden = name[0] == '.';
    entry.read_only = (st.st_mode & S_IWUSR) == 0;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), NtfsOrder);
  return entries;
}

namespace {

// "*" and "?" only: brackets and backslashes are plain bytes in Windows masks.
bool Wildcard(std::string_view mask, std::string_view name) {
  // On a mismatch after a "*", the scan restarts one name byte further past the star. Example:
  // "a*c" against "abbc" retries at n=2, then n=3, and matches "c" at the end.
  std::size_t m = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesMask(const std::string& mask, const std::string& name) {
  // Needed because Wildcard alone would reject names that contain no ".".
  if (mask == "*.*") return true;
  if (Wildcard(mask, name)) return true;
  std::string_view view(mask);
  // Example: "name.*" fails on "name" because the "." is left over; the second try drops ".*" and
  // matches.
  return view.size() > 2 && view.substr(view.size() - 2) == ".*" &&
         Wildcard(view.substr(0, view.size() - 2), name);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  std::error_code ignored;
  // Errors are ignored; the answer comes from checking afterwards, so a folder that already exists
  // also gives true.
  std::filesystem::create_directories(path, ignored);
  return DirectoryExists(path);
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path.empty() ? "." : path, ignored);
  std::string result = absolute.lexically_normal().string();
  // Keep a trailing separator: it tells a folder from a file name.
  bool wants_slash = !path.empty() && path.back() == '/';
  if (wants_slash && !result.empty() && result.back() != '/') result += '/';
  // Example: "a/." normalises to ".../a/" and loses the slash, while "a/b/" keeps it.
  if (!wants_slash && result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

std::string FileNamePart(const std::string& path) {
  auto cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path) {
  auto cut = path.find_last_of('/');
  // "/x/a.txt" gives "/x/", and a bare name gives "".
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
  auto dot = path.find_last_of('.');
  auto separator = path.find_last_of('/');
  // A dot in a folder name does not count: "dir.v2/file" becomes "dir.v2/file.txt", and "a.tar.gz"
  // becomes "a.tar.txt".
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
    return path + extension;
  }
  return path.substr(0, dot) + extension;
}

bool IsArchiveFlagSet(const std::string& path) {
  struct stat st {};
  // A file that cannot be stat'ed reads as changed. So does a missing attribute, or a stored value
  // longer than the buffer, which makes getxattr fail.
  if (::stat(path.c_str(), &st) != 0) return true;
  char value[128];
  ssize_t length = ::getxattr(path.c_str(), kArchiveXattr, value, sizeof value);
  if (length < 0) return true;
  return std::string(value, static_cast<std::size_t>(length)) != ContentStamp(st);
}

void ClearArchiveFlag(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  std::string stamp = ContentStamp(st);
  // A file system without extended attributes keeps every file "changed".
  (void)::setxattr(path.c_str(), kArchiveXattr, stamp.data(), stamp.size(), 0);
}

std::int32_t FileDosDate(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return ToDosDateTime(st.st_mtime);
}

int WindowsErrorCode(int err) {
  switch (err) {
    case 0: return 0;
    case EACCES:
    case EPERM: return kErrorAccessDenied;
    case EROFS: return kErrorWriteProtect;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return kErrorNotReady;
    case EIO: return kErrorGenFailure;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    // Example: an errno of 17 becomes 10017.
    default: return 10000 + err;
  }
}

int CopyFile(const std::string& source, const std::string& target, bool fail_if_exists) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return WindowsErrorCode(errno);
  std::unique_ptr<int, FdCloser> in_guard(new int(in));
  struct stat st {};
  if (::fstat(in, &st) != 0) return WindowsErrorCode(errno);
  // With O_EXCL an existing target makes open fail, and that errno comes back through
  // WindowsErrorCode.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC);
  int out = ::open(target.c_str(), flags, 0666);
  if (out < 0) return WindowsErrorCode(errno);
  std::unique_ptr<int, FdCloser> out_guard(new int(out));
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return WindowsErrorCode(errno);
    }
    if (got == 0) break;
    // write may take only part of the chunk, so the rest is written until the whole chunk is out;
    // EINTR retries the same call.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return WindowsErrorCode(errno);
      }
      done += put;
    }
  }
  // Gives the copy the source's access and modification times; a failure here does not fail the
  // copy.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  (void)::futimens(out, times);
  // Data that never reaches the medium is a failed copy, not a finished one.
  if (::fsync(out) != 0 && errno != EINVAL && errno != EROFS) return WindowsErrorCode(errno);
  *out_guard = -1;
  // The guard holds -1 now, so the descriptor is closed only here, where a close error is still
  // reported.
  if (::close(out) != 0) return WindowsErrorCode(errno);
  return 0;
}

std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix) {
  std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string pattern = base + prefix + "XXXXXX";
  // mkstemp replaces the XXXXXX in pattern and creates the file exclusively. The descriptor is
  // closed at once, and only the path is handed back.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) ThrowSystemError("Cannot create a temporary file in " + folder, errno);
  ::close(fd);
  return pattern;
}

}  // namespace qs::platform
