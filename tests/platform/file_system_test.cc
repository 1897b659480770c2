/*
 * Checks the file helpers on real temporary folders: listing order and attributes, wildcard
 * matching, path splitting, the archive flag, copy error codes and unique temp files.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/error.h"
#include "tests/support/temp_dir.h"

namespace qs::platform {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(ListDirectory, SortsAsNtfsAndMapsAttributes) {
  TempDir dir;
  for (const char* name : {"b.txt", "A.txt", "a.txt", "_x", "B.TXT", ".hidden"}) WriteFile(dir / name, "x");
  ::mkdir((dir / "sub").c_str(), 0700);
  ::chmod((dir / "b.txt").c_str(), 0444);

  std::vector<std::string> names;
  for (const auto& entry : ListDirectory(dir.path())) names.push_back(entry.name);
  // Names compare after upper-casing, so "_x" sorts after "sub" because '_' follows 'S'; names
  // equal that way put the capital first, "A.txt" before "a.txt".
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A.txt", "a.txt", "B.TXT", "b.txt", "sub", "_x"}));

  auto entries = ListDirectory(dir.path());
  // A leading dot makes an entry hidden; after chmod 0444, b.txt at index 4 is read-only while
  // B.TXT at index 3 stays writable.
  EXPECT_TRUE(entries[0].hidden);
  EXPECT_TRUE(entries[4].read_only);
  EXPECT_FALSE(entries[3].read_only);
  EXPECT_TRUE(entries[5].is_directory);
  // A missing folder lists as empty rather than throwing.
  EXPECT_TRUE(ListDirectory(dir / "missing").empty());
}

TEST(MatchesMask, FollowsWindowsWildcards) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},   {"*.*", ".profile", true}, {"*", "a.b.c", true},
      {"*.txt", "a.txt", true},  {"*.txt", "a.TXT", false}, {"a?c.*", "abc", true},
      {"a?c.*", "abc.d", true},  {"a?c", "ac", false},      {"data.xml", "data.xml", true},
      {"[ab].x", "[ab].x", true}, {"[ab].x", "a.x", false}, {"*a*b", "xaab", true},
  };
  // "*.*" also matches names with no dot, case counts, "?" needs exactly one character, a trailing
  // ".*" may match nothing, and brackets are literal.
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(Paths, SplitAndChangeExtensions) {
  EXPECT_EQ(FileNamePart("/tmp/a.xml"), "a.xml");
  // A colon stays part of the file name.
  EXPECT_EQ(FileNamePart("/tmp/report:2024.txt"), "report:2024.txt");
  EXPECT_EQ(FolderPart("/tmp/x/a.xml"), "/tmp/x/");
  EXPECT_EQ(ChangeFileExt("/x/data.bak", ".002"), "/x/data.002");
  // Only the last extension is replaced, and a dot in a folder name is not taken as one.
  EXPECT_EQ(ChangeFileExt("/x/a.b.c", ".002"), "/x/a.b.002");
  EXPECT_EQ(ChangeFileExt("/x.d/data", ".002"), "/x.d/data.002");
  EXPECT_EQ(AbsolutePath("/a/./b/../c"), "/a/c");
  // A trailing slash is kept.
  EXPECT_EQ(AbsolutePath("/a/b/"), "/a/b/");
}

TEST(ArchiveFlag, IsSetUntilClearedAndAgainAfterAChange) {
  TempDir dir;
  std::string file = dir / "f.txt";
  WriteFile(file, "one");
  ::chmod(file.c_str(), 0444);
  // A new file carries the flag even when read-only.
  EXPECT_TRUE(IsArchiveFlagSet(file));
  ClearArchiveFlag(file);
  EXPECT_FALSE(IsArchiveFlagSet(file));
  struct stat st {};
  ::stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0444u) << "clearing keeps the other attributes";
  ::chmod(file.c_str(), 0644);
  // The file is made writable first; writing it again sets the flag anew.
  WriteFile(file, "two, longer");
  EXPECT_TRUE(IsArchiveFlagSet(file));
}

TEST(CopyFile, ReturnsWindowsCodes) {
  TempDir dir;
  WriteFile(dir / "src", std::string(100000, 'q'));
  EXPECT_EQ(CopyFile(dir / "src", dir / "dst", false), 0);
  EXPECT_EQ(testing::ReadFile(dir / "dst"), std::string(100000, 'q'));
  // A refused overwrite returns 10000 plus the errno, here EEXIST.
  EXPECT_EQ(CopyFile(dir / "src", dir / "dst", true), 10000 + EEXIST);
  EXPECT_EQ(CopyFile(dir / "missing", dir / "x", false), kErrorNotReady);
  // Writing to /dev/full fails for lack of space, which maps to the disk-full code.
  EXPECT_EQ(CopyFile(dir / "src", "/dev/full", false), kErrorDiskFull);
  EXPECT_EQ(WindowsErrorCode(EROFS), kErrorWriteProtect);
  EXPECT_EQ(WindowsErrorCode(EPERM), kErrorAccessDenied);
  EXPECT_EQ(WindowsErrorCode(EIO), kErrorGenFailure);
}

TEST(CreateUniqueTempFile, MakesDistinctFilesWithThePrefix) {
  TempDir dir;
  std::string a = CreateUniqueTempFile(dir.path(), "FID");
  std::string b = CreateUniqueTempFile(dir.path(), "FID");
  EXPECT_NE(a, b);
  EXPECT_EQ(FileNamePart(a).substr(0, 3), "FID");
  EXPECT_TRUE(FileExists(a));
  // A missing folder throws instead of returning a name.
  EXPECT_THROW(CreateUniqueTempFile(dir / "missing", "FID"), Error);
}

}  // namespace
}  // namespace qs::platform
