// Collecting a volume set into the work folder, from a folder with
// left-overs and disk by disk from drive A:, and joining it back.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "components/Quillstone/quillstone.h"
#include "components/Quillstone/volume_files.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/scripted_interaction.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qs::quillstone {

using platform::MessageResult;
using testing::ReadFile;
using testing::WriteFile;

// Two different stamps let sets written into the same folder be told apart.
constexpr double kStamp = 46000.5;
constexpr double kOlderStamp = 45999.25;
constexpr std::size_t kPackageSize = 3000;

// Reaches the restore side's volume steps; Restore calls them in this order.
class VolumeReaderTest : public ::testing::Test {
 public:
  // Members are built in declaration order. TMPDIR points at temp_ before dir is made, so dir
  // lands inside temp_, and QUILLSTONE_FLOPPY is set to dir/floppy before the component is built.
  // Destruction runs in reverse, restoring both variables and removing the folders.
  VolumeReaderTest() : tmpdir_("TMPDIR", temp_.path()), floppy_env_("QUILLSTONE_FLOPPY", dir / "floppy") {
    // Seed 7 gives the same 3000 bytes on every run.
    std::mt19937 random(7);
    package.resize(kPackageSize);
    for (char& c : package) c = static_cast<char>(random());
    WriteFile(dir / "package.bin", package);
    // The collect steps copy files into the work folder, so it has to exist beforehand.
    platform::ForceDirectories(component.WorkFolder());
  }

  // Writes the volumes of `package` into `folder`, `body` package bytes each.
  void WriteSet(const std::string& folder, std::int64_t body, double stamp, const std::string& name = "Save.dat") {
    platform::ForceDirectories(folder);
    // The volume size is the body plus the 136-byte header, so with 3000 bytes a body of 1000
    // gives three volumes.
    auto plan = PlanVolumes(static_cast<std::int64_t>(package.size()), body + 136);
    SplitPackage(dir / "package.bin", MakeVolumeTable(plan, stamp, name), folder);
  }

  // What the restore job has done by the time it collects from `source`.
  void ChooseSource(const std::string& source, const std::string& read_from) {
    // The header is read from read_from, which is a real file, while source may be an A: path such
    // as the floppy tests pass.
    component.first_header_ = ReadVolumeHeader(read_from);
    component.BackUpFileName = component.first_header_.PackageName;
    component.source_file_ = source;
  }
  void ChooseSource(const std::string& source) { ChooseSource(source, source); }

  void CollectFromFolder(const std::string& folder) { component.CollectVolumesFromFolder(folder); }
  bool CollectFromFloppy() { return component.CollectVolumesFromFloppy(); }
  bool Join() { return component.JoinVolumes(); }
  std::string Joined() { return ReadFile(component.SpoolFolder() + component.BackUpFileName); }
  std::vector<VolumeHeader>& Table() { return component.volume_table_; }
  void SetFirstVolumeCount(std::int16_t count) { component.first_header_.VolumeCount = count; }

  // The disk in drive A: now holds exactly `files` (name → content).
  void InsertDisk(const std::vector<std::pair<std::string, std::string>>& files) {
    // The folder is cleared first, so a test can take the disk out, as InsertDisk({}) does.
    std::filesystem::remove_all(dir / "floppy");
    for (const auto& [name, content] : files) WriteFile(dir / "floppy/" + name, content);
  }

  testing::TempDir temp_;
  testing::ScopedEnv tmpdir_;
  testing::TempDir dir;
  testing::ScopedEnv floppy_env_;
  platform::ScriptedInteraction ui;
  TQuillstone component{ui};
  std::string package;
};

namespace {

bool InWorkFolder(const TQuillstone& component, const std::string& name) {
  return platform::FileExists(component.WorkFolder() + name);
}

TEST_F(VolumeReaderTest, FolderWithLeftOversJoinsTheNewerSet) {
  // 3000 bytes at 700 per volume make five volumes, and at 1000 per volume they make three.
  WriteSet(dir / "set/", 700, kOlderStamp);  // five volumes; the newer set replaces the first three
  WriteSet(dir / "set/", 1000, kStamp);
  WriteFile(dir / "set/Save.txt", std::string(500, 'x'));
  // This copy is 135 bytes long, one short of a header.
  WriteFile(dir / "set/Save-short.dat", ReadFile(dir / "set/Save2.dat").substr(0, 135));
  // A header of the set naming a volume the set does not have.
  std::string stray = ReadFile(dir / "set/Save2.dat");
  // Offset 18 holds the volume number, so this copy claims to be volume 9 of a three-volume set.
  stray[18] = 9;
  WriteFile(dir / "set/Save9.dat", stray);
  // This file has the same content as volume 2, but its name does not start with the stem.
  WriteFile(dir / "set/Other.dat", ReadFile(dir / "set/Save2.dat"));

  ChooseSource(dir / "set/Save.dat");
  CollectFromFolder(dir / "set/");
  ASSERT_EQ(Table().size(), 3u);
  // Only the newer set's three volumes, numbered 1 to 3, make up the table, even though the older
  // volumes 4 and 5 and the stray volume 9 are copied as well.
  for (std::size_t i = 0; i < Table().size(); ++i) EXPECT_EQ(Table()[i].VolumeNumber, static_cast<int>(i + 1));
  for (const char* name : {"Save4.dat", "Save5.dat", "Save.txt", "Save-short.dat", "Save9.dat"}) {
    EXPECT_TRUE(InWorkFolder(component, name)) << "every candidate is copied: " << name;
  }
  EXPECT_FALSE(InWorkFolder(component, "Other.dat")) << "not a candidate of the set";

  ASSERT_TRUE(Join());
  EXPECT_EQ(Joined(), package);
  // The join deletes the copies it used but leaves alone the files that are not part of the set.
  EXPECT_FALSE(InWorkFolder(component, "Save2.dat")) << "joined copies are deleted";
  EXPECT_TRUE(InWorkFolder(component, "Save4.dat")) << "the join leaves left-overs alone";
  // A sound set from a folder is joined without showing any message.
  EXPECT_TRUE(ui.asked().empty());
}

TEST_F(VolumeReaderTest, AVolumeTheJoinCannotUseFailsIt) {
  struct Case {
    const char* fault;
    std::function<void(VolumeReaderTest&)> spoil;
    const char* named;
  };
  // Each case names a piece of text that the final message must contain.
  const std::vector<Case> cases = {
      {"another set's volume under an expected name",
       [](VolumeReaderTest& t) {
         t.WriteSet(t.dir / "other/", 1000, kOlderStamp);
         std::filesystem::copy_file(t.dir / "other/Save2.dat", t.dir / "set/Save2.dat",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "Volume 2"},
      {"a missing volume", [](VolumeReaderTest& t) { std::filesystem::remove(t.dir / "set/Save3.dat"); }, "Volume 3"},
      {"a copy shorter than its header says",
       [](VolumeReaderTest& t) { WriteFile(t.dir / "set/Save2.dat", ReadFile(t.dir / "set/Save2.dat").substr(0, 600)); },
       "incomplete"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh set and an empty work folder, so the spoiling done by earlier
    // cases does not carry over.
    std::filesystem::remove_all(dir / "set");
    std::filesystem::remove_all(component.WorkFolder());
    platform::ForceDirectories(component.WorkFolder());
    WriteSet(dir / "set/", 1000, kStamp);
    c.spoil(*this);
    ChooseSource(dir / "set/Save.dat");
    CollectFromFolder(dir / "set/");
    EXPECT_FALSE(Join()) << c.fault;
    // A failed join must not leave a package in the spool folder.
    EXPECT_FALSE(platform::FileExists(component.SpoolFolder() + "Save.dat")) << "no partial package: " << c.fault;
    ASSERT_FALSE(ui.asked().empty());
    EXPECT_NE(ui.asked().back().text.find(c.named), std::string::npos) << ui.asked().back().text;
    EXPECT_EQ(ui.asked().back().caption, "系统信息");
  }
}

TEST_F(VolumeReaderTest, RefusesAFirstVolumeWithoutVolumesAndNamesThatLeaveTheFolders) {
  WriteSet(dir / "set/", 1000, kStamp);
  ChooseSource(dir / "set/Save.dat");
  // The first header now says the set has no volumes, so collecting throws instead of asking.
  SetFirstVolumeCount(0);
  EXPECT_THROW(CollectFromFolder(dir / "set/"), Error);

  ChooseSource(dir / "set/Save.dat");
  // Names that climb out of the folder, contain a separator or are empty make all three steps
  // throw.
  for (const char* name : {"../Save.dat", "a/b.dat", ""}) {
    component.BackUpFileName = name;
    EXPECT_THROW(CollectFromFolder(dir / "set/"), Error) << name;
    EXPECT_THROW(CollectFromFloppy(), Error) << name;
    EXPECT_THROW(Join(), Error) << name;
  }
}

TEST_F(VolumeReaderTest, FloppiesChangedDiskByDiskWithWrongDisksRefused) {
  WriteSet(dir / "set/", 1000, kStamp);
  WriteSet(dir / "other/", 1000, kOlderStamp);
  // Each call returns an action that puts one file on the disk under backup/, and the action runs
  // when its scripted answer is given.
  auto disk = [this](const std::string& name, const std::string& from) {
    return [this, name, from] { InsertDisk({{"backup/" + name, ReadFile(from)}}); };
  };
  // Volume 1 comes from the source without a question, and the script below answers each question
  // in turn.
  InsertDisk({{"backup/Save.dat", ReadFile(dir / "set/Save.dat")}});
  // Answering Yes to the request for disk 2 puts volume 3's content under volume 2's name.
  ui.Answer(MessageResult::kYes, disk("Save2.dat", dir / "set/Save3.dat"));    // wrong number
  // Answering OK to the error asks for the disk again, so each wrong disk costs two questions.
  ui.Answer(MessageResult::kOk);
  ui.Answer(MessageResult::kYes, disk("Save2.dat", dir / "other/Save2.dat"));  // wrong set
  ui.Answer(MessageResult::kOk);
  ui.Answer(MessageResult::kYes, [this] { InsertDisk({}); });                  // no volume at all
  ui.Answer(MessageResult::kOk);
  ui.Answer(MessageResult::kYes, disk("Save2.dat", dir / "set/Save2.dat"));
  ui.Answer(MessageResult::kYes, disk("Save3.dat", dir / "set/Save3.dat"));

  // The source path names the backup folder, which is where each disk holds its volume.
  ChooseSource("A:\\backup\\Save.dat", dir / "set/Save.dat");
  ASSERT_TRUE(CollectFromFloppy());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"请在 A:\\ 驱中放入 2 号数据盘。", "恢复数据"},    {"拷贝失败: 不是备份数据 2 号盘, 重新拷贝吗？", "错误"},
      {"请在 A:\\ 驱中放入 2 号数据盘。", "恢复数据"},    {"拷贝失败: 备份数据 2 号盘序列号错误, 重新拷贝吗？", "错误"},
      {"请在 A:\\ 驱中放入 2 号数据盘。", "恢复数据"},    {"拷贝失败: 没有发现备份数据 2 号盘, 重新拷贝吗？", "错误"},
      {"请在 A:\\ 驱中放入 2 号数据盘。", "恢复数据"},    {"请在 A:\\ 驱中放入 3 号数据盘。", "恢复数据"},
  };
  ASSERT_EQ(ui.asked().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ui.asked()[i].text, expected[i].first);
    EXPECT_EQ(ui.asked()[i].caption, expected[i].second);
    EXPECT_EQ(ui.asked()[i].icon, platform::MessageIcon::kWarning);
    // The first six questions alternate between disk requests and error messages, with error
    // questions offering OK/Cancel and disk requests offering Yes/No.
    EXPECT_EQ(ui.asked()[i].buttons,
              i % 2 == 1 && i < 6 ? platform::MessageButtons::kOkCancel : platform::MessageButtons::kYesNo);
  }
  ASSERT_TRUE(Join());
  EXPECT_EQ(Joined(), package);
}

TEST_F(VolumeReaderTest, FloppyGivenUpOrStoppedLeavesNoJoinablePackage) {
  WriteSet(dir / "set/", 1000, kStamp);
  InsertDisk({{"Save.dat", ReadFile(dir / "set/Save.dat")}});
  // The source file is named Save2.dat, yet volume 1 is still found as Save.dat in the same disk
  // folder, because the set's name comes from the header.
  ChooseSource("a:Save2.dat", dir / "set/Save.dat");
  ui.Answer(MessageResult::kYes);     // disk 2 is not there
  ui.Answer(MessageResult::kCancel);  // and the user gives up
  EXPECT_FALSE(CollectFromFloppy());
  EXPECT_EQ(ui.asked().size(), 2u) << "volume 1 is read from the same folder without asking";
  // After Cancel the collect has failed, and the join has no complete set to work with.
  EXPECT_FALSE(Join());

  // Answering No to the request for disk 2 ends the collect without an error question.
  ui.Answer(MessageResult::kNo);
  EXPECT_TRUE(CollectFromFloppy()) << "No at a disk question leaves no failure standing";
  EXPECT_FALSE(Join()) << "but the set is incomplete";
}

TEST_F(VolumeReaderTest, FloppyFirstVolumeThatCountsNoVolumesIsRefused) {
  WriteSet(dir / "set/", 1000, kStamp);
  std::string first = ReadFile(dir / "set/Save.dat");
  // Offset 16 holds the volume count, and a count of zero makes disk 1 fail as a volume of the
  // set.
  first[16] = 0;
  InsertDisk({{"Save.dat", first}});
  ChooseSource("A:Save.dat", dir / "set/Save.dat");
  // The only question is the error for disk 1, and Cancel ends the collect.
  ui.Answer(MessageResult::kCancel);
  EXPECT_FALSE(CollectFromFloppy());
  ASSERT_EQ(ui.asked().size(), 1u);
  EXPECT_EQ(ui.asked()[0].text, "拷贝失败: 不是备份数据 1 号盘, 重新拷贝吗？");
}

TEST_F(VolumeReaderTest, SetOfOneVolumeAsksForNoDisk) {
  // A 5000-byte body holds all 3000 bytes, so the set has a single volume.
  WriteSet(dir / "set/", 5000, kStamp);
  InsertDisk({{"Save.dat", ReadFile(dir / "set/Save.dat")}});
  ChooseSource("A:\\Save.dat", dir / "set/Save.dat");
  ASSERT_TRUE(CollectFromFloppy());
  EXPECT_TRUE(ui.asked().empty());
  ASSERT_TRUE(Join());
  EXPECT_EQ(Joined(), package);
}

TEST_F(VolumeReaderTest, TenthVolumeIsSave10) {
  // 3000 bytes at 280 per volume make ten full volumes, with the last 200 bytes in the eleventh.
  WriteSet(dir / "floppy/", 280, kStamp);  // eleven volumes, all on one disk
  ASSERT_TRUE(platform::FileExists(dir / "floppy/Save10.dat"));
  // There is one Yes for each of volumes 2 to 11, since the files are already on the disk.
  for (int i = 0; i < 10; ++i) ui.Answer(MessageResult::kYes);
  ChooseSource("A:\\Save.dat", dir / "floppy/Save.dat");
  ASSERT_TRUE(CollectFromFloppy());
  // The questions start at volume 2, so index 8 is the request for volume 10.
  EXPECT_EQ(ui.asked()[8].text, "请在 A:\\ 驱中放入 10 号数据盘。");
  EXPECT_TRUE(InWorkFolder(component, "Save10.dat"));
  ASSERT_TRUE(Join());
  EXPECT_EQ(Joined(), package);

  // The same eleven files are collected a second time, now from a plain folder.
  ChooseSource(dir / "floppy/Save.dat");
  CollectFromFolder(dir / "floppy/");
  ASSERT_TRUE(Join()) << "the same names from a folder";
  EXPECT_EQ(Joined(), package);
}

}  // namespace
}  // namespace qs::quillstone
