// Packing: selection, progress and cancelling, attributes, failures, volumes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "components/backup/archive_format.h"
#include "platform/file_system.h"
#include "tests/backup/archive_builder.h"
#include "tests/backup/engine_fixture.h"

namespace qs::backup {
namespace {

using testing::WriteFile;

// The expected list shows the selection rules. Deeper folders come first, and names compare
// without case (top.txt before Z.TXT). A file named twice is kept once. The folder .hidden is
// skipped, but the dot file a/.dot.txt is kept. The archive out.qsa is left out even though *.*
// matches it.
TEST_F(EngineTest, SelectsDeepestFilesFirstOnceEachAndNeverTheArchive) {
  for (const char* name : {"top.txt", "b/in-b.txt", "a/in-a.txt", "a/deep/in-deep.txt",
                           ".hidden/secret.txt", "a/.dot.txt", "Z.TXT", "out.qsa"}) {
    WriteFile(dir / name, name);
  }
  ::symlink(dir.path().c_str(), (dir / "a/loop").c_str());
  std::vector<std::string> selection;
  std::string archive = dir / "out.qsa";
  for (std::string entry : {dir / "*.* /S", dir / "top.txt", dir / "a/in-a.txt"}) {
    engine.CollectFiles(entry, archive, selection);
  }
  std::vector<std::string> expected = {dir / "a/deep/in-deep.txt", dir / "a/.dot.txt", dir / "a/in-a.txt",
                                       dir / "b/in-b.txt", dir / "top.txt", dir / "Z.TXT"};
  EXPECT_EQ(selection, expected);

  selection.clear();
  // A folder name without a mask adds nothing to the selection.
  engine.CollectFiles(dir / "a", archive, selection);
  EXPECT_TRUE(selection.empty()) << "a folder without a mask selects nothing";
}

TEST_F(EngineTest, RelativeMasksAndArchiveNamesResolveAgainstTheCurrentFolder) {
  WriteFile(dir / "x.txt", "x");
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  // After chdir, both the relative mask and the archive name resolve against dir, so "*" also
  // matches self.qsa as it is being written.
  bool packed = engine.BackupFiles({"*"}, "self.qsa");
  std::string bytes = testing::ReadFile(dir / "self.qsa");
  // The archive is read and the working folder restored before any EXPECT, so later tests do not
  // run inside dir.
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_TRUE(packed);
  EXPECT_EQ(testing::Int32At(bytes, 8), 1) << "the archive being written is not packed into itself";
}

// Three full blocks give steps of 0, 33, 66 and 100 percent. Clearing go at 66 makes BackupFiles
// return false without calling OnError.
TEST_F(EngineTest, ProgressRunsFromZeroToHundredAndCancelStopsWithoutMessage) {
  WriteFile(dir / "data.bin", std::string(3 * kBlockSize, 'd'));
  std::vector<int> seen;
  engine.OnProgress = [&](TBackupFile&, const std::string&, TPercentage percent, bool& go) {
    seen.push_back(percent);
    if (percent == 66) go = false;
  };
  EXPECT_FALSE(engine.BackupFiles({dir / "data.bin"}, dir / "out.qsa"));
  // The 100 is still reported after cancelling at 66, so the cancel takes effect only after that
  // report.
  EXPECT_EQ(seen, (std::vector<int>{0, 33, 66, 100}));
  EXPECT_TRUE(errors.empty());
  std::string bytes = testing::ReadFile(dir / "out.qsa");
  // The file's zero group terminator is written but the archive's end marker is not. The last four
  // bytes are zero, and the four before them, the end of the last block, are not.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0')) << "group closed, no end marker";
  EXPECT_NE(bytes.substr(bytes.size() - 8, 4), std::string(4, '\0'));

  // Cancelling at the very first report leaves only the header, whose TotalSize already counts the
  // whole 3 * kBlockSize.
  engine.OnProgress = [](TBackupFile&, const std::string&, TPercentage, bool& go) { go = false; };
  EXPECT_FALSE(engine.BackupFiles({dir / "data.bin"}, dir / "out.qsa"));
  EXPECT_EQ(testing::ReadFile(dir / "out.qsa"), testing::ArchiveBuilder("", 3 * kBlockSize, 1).bytes())
      << "cancelled at the start: the header alone";
}

TEST_F(EngineTest, IncrementalModePacksChangedFilesOnceAndKeepsOtherAttributes) {
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "b.txt", "b");
  ::chmod((dir / "b.txt").c_str(), 0444);
  // Switching to bmIncremental turns SetArchiveFlag on. The first pack takes both files, the
  // second takes none, and after a.txt changes only it is packed again.
  engine.SetBackupMode(bmIncremental);
  EXPECT_TRUE(engine.SetArchiveFlag);
  EXPECT_EQ(testing::Int32At(Pack({dir / "*.txt"}), 8), 2);
  EXPECT_EQ(testing::Int32At(Pack({dir / "*.txt"}), 8), 0) << "nothing changed since";
  struct stat st {};
  ::stat((dir / "b.txt").c_str(), &st);
  // Marking b.txt as backed up leaves its read-only mode 0444 unchanged.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  WriteFile(dir / "a.txt", "changed");
  EXPECT_EQ(testing::Int32At(Pack({dir / "*.txt"}), 8), 1);

  engine.SetBackupMode(bmAll);
  EXPECT_TRUE(engine.SetArchiveFlag) << "going back to bmAll leaves the flag";
  // An unsupported version string is ignored and Version keeps "5.00".
  engine.SetVersion("6.00");
  EXPECT_EQ(engine.Version(), "5.00");
}

TEST_F(EngineTest, StreamPackingWritesAtThePositionAndLeavesMaxSizeZero) {
  WriteFile(dir / "a.txt", "payload");
  engine.MaxSize = 20000;
  // A null stream fails. A real stream is written from its current position 6, keeping "HEADER",
  // and the MaxSize of 20000 is reset to 0.
  EXPECT_FALSE(engine.BackupToStream({dir / "a.txt"}, nullptr));
  platform::MemoryStream stream(std::string("HEADER"));
  stream.Seek(6);
  EXPECT_TRUE(engine.BackupToStream({dir / "a.txt"}, &stream));
  EXPECT_EQ(engine.MaxSize, 0);
  EXPECT_EQ(stream.data().substr(0, 6), "HEADER");
  EXPECT_EQ(stream.Position(), stream.Size());
  // The name starts after the 6 prefix bytes, the 12-byte header and the 4-byte name length.
  EXPECT_EQ(stream.data().substr(6 + 12 + 4, (dir / "a.txt").size()), dir / "a.txt");
}

TEST_F(EngineTest, WriteFailuresAreReportedOnceWithTheirCode) {
  WriteFile(dir / "a.txt", "payload");
  // /dev/full opens but rejects writes, and a missing folder fails at creation; each reports
  // kErrorCannotWriteArchive exactly once.
  EXPECT_FALSE(engine.BackupFiles({dir / "a.txt"}, "/dev/full"));
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kErrorCannotWriteArchive}));
  EXPECT_EQ(messages[0], "Cannot write to archive");

  errors.clear();
  EXPECT_FALSE(engine.BackupFiles({dir / "a.txt"}, dir / "missing/out.qsa"));
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kErrorCannotWriteArchive}));

  // Without OnError the same message goes to the user as one error box.
  engine.OnError = nullptr;
  EXPECT_FALSE(engine.BackupFiles({dir / "a.txt"}, "/dev/full"));
  ASSERT_EQ(ui.asked().size(), 1u);
  EXPECT_EQ(ui.asked()[0].text, "Cannot write to archive");
  EXPECT_EQ(ui.asked()[0].icon, platform::MessageIcon::kError);
}

TEST_F(EngineTest, SpansVolumesWithPromptsAndRecords) {
  std::string data;
  std::uint32_t x = 99;
  while (data.size() < 5 * kBlockSize + 100) data += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFile(dir / "big.bin", data);
  // The data is five full noise blocks plus 100 bytes, so it is stored and spans three volumes:
  // set.bak, set.002, set.003.
  engine.MaxSize = 16484 + 20000;  // two stored blocks fit on a volume
  ui.Answer(platform::MessageResult::kOk);
  ui.Answer(platform::MessageResult::kOk);
  EXPECT_TRUE(engine.BackupFiles({dir / "big.bin"}, dir / "set.bak"));
  ASSERT_EQ(ui.asked().size(), 2u);
  EXPECT_EQ(ui.asked()[0].text, "Please insert disk 2 and click OK to continue.");
  EXPECT_EQ(ui.asked()[1].text, "Please insert disk 3 and click OK to continue.");
  std::string first = testing::ReadFile(dir / "set.bak");
  // The first volume ends with a record whose name is NEXT:DISK002, written as length 12 followed
  // by the name.
  EXPECT_EQ(first.substr(first.size() - 16), std::string("\x0C\0\0\0NEXT:DISK002", 16));
  std::string second = testing::ReadFile(dir / "set.002");
  // A later volume carries no archive header and starts with the marker of the entry it continues.
  EXPECT_EQ(second.substr(0, 4), std::string("EC2\0", 4)) << "no header on later volumes";
  EXPECT_TRUE(platform::FileExists(dir / "set.003"));

  testing::TempDir out;
  // Restoring asks for disks 2 and 3 again, so the total number of prompts reaches 4.
  ui.Answer(platform::MessageResult::kOk);
  ui.Answer(platform::MessageResult::kOk);
  std::vector<int> restored_parts;
  engine.OnFileRestored = [&](TBackupFile&, std::string&, platform::FileStream*&) {
    restored_parts.push_back(1);
  };
  EXPECT_TRUE(engine.RestoreFiles(dir / "set.bak", out.path()));
  EXPECT_EQ(testing::ReadFile(out / "big.bin"), data);
  // OnFileRestored fires for each volume's part of big.bin, three times here.
  EXPECT_EQ(restored_parts.size(), 3u) << "once per volume the file touches";
  EXPECT_EQ(ui.asked().size(), 4u);
}

TEST_F(EngineTest, CancellingTheDiskPromptLeavesTheClosedFirstVolume) {
  WriteFile(dir / "big.bin", std::string(4 * kBlockSize, 'b'));
  // With MaxSize one byte below 16489, no block fits even on an empty volume, so each volume gets
  // only the continued entry's start and a record pointing to the next one.
  engine.MaxSize = 16489 - 1;  // no block fits, even on a fresh volume
  ui.Answer(platform::MessageResult::kOk);
  ui.Answer(platform::MessageResult::kCancel);
  // The first prompt is answered OK and the second is cancelled; BackupFiles returns false without
  // calling OnError.
  EXPECT_FALSE(engine.BackupFiles({dir / "big.bin"}, dir / "tiny.bak"));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ui.asked().size(), 2u);
  // tiny.002 holds only the marker, a zero length and the record naming disk 3.
  EXPECT_EQ(testing::ReadFile(dir / "tiny.002"), std::string("EC2\0\0\0\0\0\x0C\0\0\0NEXT:DISK003", 24));
}

}  // namespace
}  // namespace qs::backup
