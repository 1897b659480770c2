/*
 * Unit checks for the backup helpers. They cover base-32 encoding and the export names built from
 * it, keyword search and SQL splitting, the guard that builds select-all statements from table
 * names, folder clearing, and CRLF line files. Each test drives one helper directly on literals or
 * a temporary folder.
 */
#include "components/Quillstone/quillstone_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/string_list.h"
#include "tests/support/temp_dir.h"

namespace qs::quillstone {
namespace {

TEST(EncodeBase32, KeepsTheLowTwentyFiveBits) {
  struct Case {
    std::uint32_t value;
    const char* digits;
  } cases[] = {{0, "00000"}, {1, "00001"}, {32, "00010"}, {33554431, "VVVVV"}, {33554432, "00000"}};
  for (const auto& c : cases) EXPECT_EQ(EncodeBase32(c.value), c.digits) << c.value;
}

TEST(MakeTempName, GivesFreeExportNames) {
  testing::TempDir dir;
  for (int i = 0; i < 50; ++i) {
    // Each name is written out before the next call, so every later name must avoid all earlier
    // ones.
    std::string name = MakeTempName(dir.path());
    ASSERT_EQ(name.size(), 8u);
    EXPECT_EQ(name.substr(0, 3), "Dat");
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUV", 3), std::string::npos);
    EXPECT_FALSE(platform::FileExists(dir / name));
    testing::WriteFile(dir / name, "");
  }
}

TEST(FindKeyword, FindsTheFirstOccurrenceOrAnEarlierCaret) {
  // Positions are 1-based and the match ignores case: FROM starts at index 9, which is reported as
  // 10, and 0 means not found.
  EXPECT_EQ(FindKeyword("from", "select * FROM t"), 10);
  // A caret before any keyword wins: index 2 in "ab^cd" is reported as 3.
  EXPECT_EQ(FindKeyword("from", "ab^cd"), 3);
  EXPECT_EQ(FindKeyword("from", "select 1"), 0);
}

TEST(ParseSQLList, SplitsTableNamesAndWhereClauses) {
  std::vector<std::string> statements = {"select * from test", "Select * From Test where ID > 5",
                                         "select * from test order by ID", "select 1",
                                         "select a, b from t1 WHERE a=1 order by b"};
  // "select 1" has no from and yields no entry in either list. Text after the name that is not a
  // where clause, such as order by, stays with the name.
  EXPECT_EQ(ParseSQLList(statements, SqlPart::kTableNames),
            (std::vector<std::string>{"test", "Test", "test order by ID", "t1"}));
  // Where clauses start with a capitalised Where and keep what follows, order by included;
  // statements without one give an empty string.
  EXPECT_EQ(ParseSQLList(statements, SqlPart::kWhereClauses),
            (std::vector<std::string>{"", "Where ID > 5", "", "Where a=1 order by b"}));
}

TEST(SelectAllStatement, TakesOnlyNamesThatReadAsNames) {
  EXPECT_EQ(SelectAllStatement("Test"), "Select * from Test");
  EXPECT_EQ(SelectAllStatement("表_1"), "Select * from 表_1");
  // Spaces, semicolons, hyphens and the empty name are refused, so nothing but a bare name reaches
  // the statement.
  for (const char* name : {"a where 1 = 0", "x;drop", "", "a-b"}) EXPECT_THROW(SelectAllStatement(name), Error) << name;
}

TEST(ClearFolder, RemovesPlainFilesAndTheFolderWhenItCan) {
  testing::TempDir dir;
  std::string folder = dir / "work/";
  testing::WriteFile(folder + "a", "a");
  testing::WriteFile(folder + "read-only", "r");
  ::chmod((folder + "read-only").c_str(), 0444);
  testing::WriteFile(folder + ".hidden", "h");
  // Plain files go even when read-only; the dot file stays, and so does the folder, because it is
  // not empty.
  ClearFolder(folder);
  EXPECT_FALSE(platform::FileExists(folder + "a"));
  EXPECT_FALSE(platform::FileExists(folder + "read-only"));
  EXPECT_TRUE(platform::FileExists(folder + ".hidden")) << "hidden files stay, and so does the folder";
  ::unlink((folder + ".hidden").c_str());
  ClearFolder(folder);
  EXPECT_FALSE(platform::DirectoryExists(folder));
  ClearFolder(dir / "missing/");  // reports nothing
}

TEST(StringList, SavesCrLfLinesAndReadsAnyLineEnd) {
  testing::TempDir dir;
  platform::SaveLinesToFile({"select * from a", "", "b"}, dir / "l.txt");
  // Every line ends in CR LF, the last one included, and an empty line survives the round trip.
  EXPECT_EQ(testing::ReadFile(dir / "l.txt"), "select * from a\r\n\r\nb\r\n");
  EXPECT_EQ(platform::LoadLinesFromFile(dir / "l.txt"), (platform::StringList{"select * from a", "", "b"}));
  EXPECT_EQ(platform::SplitLines("x\ny\rz"), (platform::StringList{"x", "y", "z"}));
}

}  // namespace
}  // namespace qs::quillstone
