#pragma once
// File system helpers with the rules the system expects of its platform:
// listings sorted as NTFS sorts them, Windows-style attributes mapped onto
// POSIX, MS-DOS file dates and Windows error codes for copies.

#include <cstdint>
#include <string>
#include <vector>

namespace qs::platform {

struct DirEntry {
  std::string name;
  bool is_directory = false;  // links to folders count as folders
  bool is_link = false;
  bool hidden = false;     // the name begins with "."
  bool read_only = false;  // the owner may not write it
};

// Entries of `folder` other than "." and "..", sorted by name with ASCII
// letters folded to upper case, then by bytes. Empty when the folder cannot
// be read.
std::vector<DirEntry> ListDirectory(const std::string& folder);

// Windows wildcard match: "*" any run, "?" one byte; "*.*" matches every
// name and "name.*" matches "name" as well. Letter case counts.
bool MatchesMask(const std::string& mask, const std::string& name);

bool FileExists(const std::string& path);       // a regular file, links followed
bool DirectoryExists(const std::string& path);  // a folder, links followed
// Creates `path` and its missing parents; true when it is a folder afterwards.
bool ForceDirectories(const std::string& path);
std::int64_t FileSize(const std::string& path);  // -1 when unavailable

// "/" + ... form of `path`, resolved against the current folder, with "." and
// ".." steps removed; links are not followed.
std::string AbsolutePath(const std::string& path);
// The text after the last "/" of a path.
std::string FileNamePart(const std::string& path);
// The text up to and including the last "/" of a path.
std::string FolderPart(const std::string& path);
// Replaces the text after the last "." of the file name part by `extension`
// (which starts with "."), or appends it when the name has no ".".
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// The archive attribute, kept in an extended attribute: set while the file
// changed since it was last cleared. On a file system without extended
// attributes it always reads as set and clearing does nothing.
bool IsArchiveFlagSet(const std::string& path);
void ClearArchiveFlag(const std::string& path);

// MS-DOS date/time of the file's modification, -1 when unavailable.
std::int32_t FileDosDate(const std::string& path);

// Windows error codes that copies and the volume code report.
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorWriteProtect = 19;
inline constexpr int kErrorNotReady = 21;
inline constexpr int kErrorGenFailure = 31;
inline constexpr int kErrorDiskFull = 112;
// The Windows code for an errno value; other values keep a code of their own
// above 10000, outside every reason table.
int WindowsErrorCode(int err);

// Copies `source` to `target`, replacing it unless `fail_if_exists`.
// Returns 0 on success, else the Windows error code of the failure.
int CopyFile(const std::string& source, const std::string& target, bool fail_if_exists);

// Creates a new, empty file with a unique name beginning with `prefix` in
// `folder` and returns its path. Throws Error when it cannot.
std::string CreateUniqueTempFile(const std::string& folder, const std::string& prefix);

}  // namespace qs::platform
