// The backup job end to end on a real SQLite database: the package bytes,
// the staging files inside it, progress, volumes and the refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "components/Quillstone/package_format.h"
#include "components/Quillstone/quillstone.h"
#include "components/Quillstone/volume_files.h"
#include "components/backup/archive_listing.h"
#include "dataaccess/connection.h"
#include "dataaccess/query.h"
#include "platform/file_system.h"
#include "platform/scripted_interaction.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qs::quillstone {
namespace {

class BackupJobTest : public ::testing::Test {
 protected:
  // tmpdir_ points TMPDIR at temp_, so the component's work and spool folders land there.
  // connection_ can use dir because dir is declared before it. The database holds two Test rows,
  // one with a null Content, and an empty Other table.
  BackupJobTest() : tmpdir_("TMPDIR", temp_.path()), connection_("Provider=SQLite;Data Source=" + (dir / "test.db")) {
    testing::WriteFile(dir / "test.db", "");
    for (const char* sql : {"create table Test (ID text, Name text, Content text)",
                            "insert into Test values ('001', 'Alice', '第一')",
                            "insert into Test values ('002', 'Bob', null)", "create table Other (n integer)"}) {
      data::Command command(connection_);
      command.SetCommandText(sql);
      command.Execute();
    }
    // The fixture writes a single package by default; the split tests switch IsDevide on
    // themselves.
    component.ADOConnection = &connection_;
    component.IsDevide = false;
    // Records every progress ratio the job reports, for the tests to compare.
    component.Procession = [this](TQuillstone&, int ratio) { ratios.push_back(ratio); };
  }

  // The archive entries' file names, in order.
  std::vector<std::string> ArchivedNames(const std::string& package) {
    std::string archive = dir / "archive.qsa";
    std::string bytes = testing::ReadFile(package);
    // Skips the fixed header and the description. The description length is taken from the single
    // byte at offset 7, so this helper assumes a description under 128 bytes.
    testing::WriteFile(archive, bytes.substr(kPackageHeaderSize + static_cast<std::size_t>(bytes[7])));
    std::vector<std::string> names;
    backup::ArchiveListener listener;
    // Only the final path part is kept, so names compare without the work-folder prefix.
    listener.on_entry = [&](const backup::ListedEntry& entry) { names.push_back(platform::FileNamePart(entry.name)); };
    backup::ListArchive(archive, listener);
    return names;
  }

  testing::TempDir temp_;
  testing::ScopedEnv tmpdir_;
  testing::TempDir dir;
  data::Connection connection_;
  platform::ScriptedInteraction ui;
  TQuillstone component{ui};
  std::vector<int> ratios;
};

TEST_F(BackupJobTest, WritesThePackageWithItsDescriptionAndStagingFiles) {
  StringList statements = {"select * from Other", "select * from Test", "select ID from Test where ID > '001'"};
  StringList info = {"* 所有数据"};
  component.SetSQLStrings(&statements);
  component.SetInfo(&info);
  component.BackUpFileName = "2026-12-15.dat";
  ASSERT_TRUE(component.Backup(dir / "dest"));

  std::string package = testing::ReadFile(dir / "dest/2026-12-15.dat");
  // The first 11 bytes are the fixed header. Its length field holds 12, matching the 12
  // description bytes read next, which end in CR LF.
  EXPECT_EQ(package.substr(0, 11), std::string("\xAA\x55\x00SWAT\x0C\x00\x00\x00", 11));
  EXPECT_EQ(package.substr(11, 12), std::string("* \xCB\xF9\xD3\xD0\xCA\xFD\xBE\xDD\r\n"));
  // Three statements give three progress reports, from 0 up to 100.
  EXPECT_EQ(ratios, (std::vector<int>{0, 50, 100}));
  ASSERT_EQ(component.TableMap().size(), 3u);
  std::vector<std::string> names = ArchivedNames(dir / "dest/2026-12-15.dat");
  // Five entries: one export per statement plus the two list files _SQL.Txt and _TblMap.txt.
  EXPECT_EQ(names.size(), 5u);
  for (const auto& name : component.TableMap()) {
    EXPECT_EQ(name.substr(0, 3), "Dat");
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "_SQL.Txt"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "_TblMap.txt"), names.end());
  EXPECT_FALSE(platform::DirectoryExists(component.WorkFolder())) << "the work folder is cleared";
}

TEST_F(BackupJobTest, EmptyInfoAndNoStatements) {
  // Without statements or info, the default name Save.dat is used and the description length is
  // zero.
  ASSERT_TRUE(component.Backup(dir / "dest"));
  std::string package = testing::ReadFile(dir / "dest/Save.dat");
  EXPECT_EQ(package.substr(7, 4), std::string(4, '\0')) << "the archive starts at 11";
  // No statements, so no progress is reported at all.
  EXPECT_TRUE(ratios.empty());
  EXPECT_EQ(ArchivedNames(dir / "dest/Save.dat"), (std::vector<std::string>{"_SQL.Txt", "_TblMap.txt"}));
}

TEST_F(BackupJobTest, SplitsIntoVolumesThatJoinBackToThePackage) {
  StringList statements = {"select * from Test"};
  component.SetSQLStrings(&statements);
  ASSERT_TRUE(component.Backup(dir / "whole"));
  component.IsDevide = true;
  // A volume limit a few hundred bytes above 136, small enough that the package needs at least two
  // volumes.
  component.PackSize = 136 + 300;
  ASSERT_TRUE(component.Backup(dir / "split"));
  ASSERT_GE(component.WrittenFiles().size(), 2u);
  // The second volume takes the package name with 2 before the extension.
  EXPECT_EQ(platform::FileNamePart(component.WrittenFiles()[1]), "Save2.dat");
  EXPECT_FALSE(platform::FileExists(component.SpoolFolder() + "Save.dat")) << "no package left in the spool";
  // Joins the volumes back, passing the set stamp taken from the first entry of the volume table.
  JoinVolumes(component.WrittenFiles(), component.VolumeTable()[0].SetStamp, dir / "joined.dat");
  // Export names are drawn at random, so compare sizes and the header only.
  std::string joined = testing::ReadFile(dir / "joined.dat");
  EXPECT_EQ(joined.substr(0, 11), testing::ReadFile(dir / "whole/Save.dat").substr(0, 11));
  EXPECT_EQ(joined.size(), testing::ReadFile(dir / "whole/Save.dat").size());
}

TEST_F(BackupJobTest, RefusesBadSettingsBeforeWritingAnything) {
  component.ADOConnection = nullptr;
  EXPECT_FALSE(component.Backup(dir / "dest"));
  component.ADOConnection = &connection_;
  // An empty destination is refused with a message, like a missing connection; neither case
  // throws.
  EXPECT_FALSE(component.Backup(""));
  ASSERT_EQ(ui.asked().size(), 2u);
  EXPECT_EQ(ui.asked()[0].text, "请先设置ADO连接!");
  EXPECT_EQ(ui.asked()[1].text, "路径无效，请检查!");
  EXPECT_EQ(ui.asked()[1].caption, "系统信息");

  component.IsDevide = true;
  component.PackSize = 136;
  // After the two message checks, the refusals throw: a limit of exactly 136 and a 65-character
  // file name. Neither leaves the destination folder behind.
  EXPECT_THROW(component.Backup(dir / "dest"), Error);
  component.PackSize = 1456000;
  component.BackUpFileName = std::string(61, 'n') + ".dat";
  EXPECT_THROW(component.Backup(dir / "dest"), Error);
  EXPECT_FALSE(platform::DirectoryExists(dir / "dest"));

  StringList bad = {"select * from NoSuchTable"};
  component.BackUpFileName = "Save.dat";
  component.SetSQLStrings(&bad);
  // A statement on a missing table makes Backup throw rather than return false.
  EXPECT_THROW(component.Backup(dir / "dest"), Error);
  EXPECT_FALSE(platform::DirectoryExists(component.WorkFolder())) << "cleared after a failing statement";
}

TEST_F(BackupJobTest, CopiesVolumesDiskByDiskToDriveA) {
  // Maps drive A: onto dir/floppy for this test only.
  testing::ScopedEnv floppy("QUILLSTONE_FLOPPY", dir / "floppy");
  StringList statements = {"select * from Test"};
  component.SetSQLStrings(&statements);
  // IsDevide stays false here; the destination on drive A: is what turns splitting on.
  component.PackSize = 136 + 400;
  ::mkdir((dir / "floppy").c_str(), 0700);
  ::mkdir((dir / "floppy/backup").c_str(), 0700);
  // The first copy fails (a folder stands in the volume's place); the user
  // clears the disk, agrees to try again, and every later disk goes well.
  ::mkdir((dir / "floppy/backup/Save.dat").c_str(), 0700);
  // Answers are used in order. The first OK goes to the first disk prompt. The second OK goes to
  // the retry question, and its action removes the blocking folder. The remaining OKs cover every
  // later prompt.
  ui.Answer(platform::MessageResult::kOk);
  ui.Answer(platform::MessageResult::kOk, [&] { ::rmdir((dir / "floppy/backup/Save.dat").c_str()); });
  for (int i = 0; i < 20; ++i) ui.Answer(platform::MessageResult::kOk);
  ASSERT_TRUE(component.Backup("A:\\backup"));
  EXPECT_TRUE(component.FloppyMode());
  EXPECT_TRUE(component.IsDevide) << "drive A: always splits";
  ASSERT_GE(ui.asked().size(), 4u);
  EXPECT_EQ(ui.asked()[0].text, "请在 A:\\ 驱中放一张空白软盘，然后按确定按钮");
  EXPECT_EQ(ui.asked()[0].caption, "拷贝第 1 号盘");
  EXPECT_EQ(ui.asked()[1].text, "拷贝失败: 其他错误，重新拷贝吗？");
  EXPECT_EQ(ui.asked()[1].caption, "错误");
  EXPECT_EQ(ui.asked()[2].caption, "拷贝第 1 号盘") << "the same disk is asked for again";
  // One beep goes with the single failed copy.
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_TRUE(platform::FileExists(dir / "floppy/backup/Save.dat"));
  EXPECT_TRUE(platform::FileExists(dir / "floppy/backup/Save2.dat"));
  EXPECT_FALSE(platform::DirectoryExists(component.WorkFolder())) << "volumes built there are cleared";

  // Cancel at the first disk: nothing copied, the job fails.
  platform::ScriptedInteraction cancelling;
  TQuillstone other(cancelling);
  other.ADOConnection = &connection_;
  other.SetSQLStrings(&statements);
  // Cancelling the first disk prompt ends the job with false before any volume is copied.
  cancelling.Answer(platform::MessageResult::kCancel);
  EXPECT_FALSE(other.Backup("a:/second"));
  EXPECT_FALSE(platform::FileExists(dir / "floppy/second/Save.dat"));
}

// SetInfo copies the list, so later edits to the caller's list do not show, and a null pointer
// keeps the lines already held.
TEST(TQuillstone, ListPropertiesCopyLinesAndIgnoreNull) {
  platform::ScriptedInteraction ui;
  TQuillstone component(ui);
  StringList lines = {"a"};
  component.SetInfo(&lines);
  lines.push_back("b");
  EXPECT_EQ(component.Info(), StringList{"a"});
  component.SetInfo(nullptr);
  EXPECT_EQ(component.Info(), StringList{"a"});
  component.BackUpFileName = "Other.dat";
  // The work folder's last part stays Save.dat after BackUpFileName changes; its trailing slash is
  // dropped before taking that part.
  EXPECT_EQ(platform::FileNamePart(component.WorkFolder().substr(0, component.WorkFolder().size() - 1)), "Save.dat");
}

}  // namespace
}  // namespace qs::quillstone
