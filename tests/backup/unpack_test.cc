// Unpacking: targets and modes, names written on Windows, hostile names,
// damaged archives and volumes.

#include <gtest/gtest.h>

#include "components/backup/archive_format.h"
#include "platform/dos_time.h"
#include "platform/file_system.h"
#include "tests/backup/archive_builder.h"
#include "tests/backup/engine_fixture.h"

namespace qs::backup {
namespace {

using testing::ArchiveBuilder;
using testing::ReadFile;
using testing::WriteFile;

// Packed like a DOS date and time: years since 1980 from bit 25, month from bit 21, day from bit
// 16, hour from bit 11. Both values stay positive as int32, and 2048 (1 << 11) is one hour.
constexpr std::int32_t kJan2020 = static_cast<std::int32_t>((40u << 25) | (1u << 21) | (2u << 16) | (3u << 11));
constexpr std::int32_t kJun2021 = static_cast<std::int32_t>((41u << 25) | (6u << 21) | (5u << 16) | (8u << 11));

// Adds an out folder and feeds the archive bytes either through a file in dir or through a memory
// stream.
class UnpackTest : public EngineTest {
 protected:
  // Unpacks `bytes` written to a file into `target` (a folder of `out`).
  bool Unpack(const std::string& bytes, const std::string& target) {
    WriteFile(dir / "in.qsa", bytes);
    return engine.RestoreFiles(dir / "in.qsa", target);
  }
  bool UnpackStream(const std::string& bytes, const std::string& target) {
    platform::MemoryStream stream(bytes);
    return engine.RestoreFromStream(&stream, target);
  }
  testing::TempDir out;
};

TEST_F(UnpackTest, WindowsNamesLandByFileNameOrByTheirPathBelowTheFolder) {
  std::string bytes = ArchiveBuilder("", 9, 2)
                          .Entry("c:\\temp\\save\\a.xml", "<a/>", kJan2020)
                          .Entry("d:\\other\\a.xml", "<later/>", kJan2020)
                          .Entry("/srv/data/b.txt", "linux", kJun2021)
                          .End()
                          .bytes();
  // Without RestoreFullPath, only the file part after the last backslash or slash is used. The two
  // a.xml entries collide and the later one wins; a target without a trailing slash is accepted.
  ASSERT_TRUE(Unpack(bytes, out.path().substr(0, out.path().size() - 1)));  // no trailing "/"
  EXPECT_EQ(ReadFile(out / "a.xml"), "<later/>") << "same file part: the later entry wins";
  EXPECT_EQ(ReadFile(out / "b.txt"), "linux");
  // The entry's stored date is applied to the written file.
  EXPECT_EQ(platform::FileDosDate(out / "b.txt"), kJun2021);

  // With RestoreFullPath, a drive letter or leading slash is dropped and the rest of the path is
  // rebuilt below the target.
  engine.RestoreFullPath = true;
  ASSERT_TRUE(Unpack(bytes, out.path()));
  EXPECT_EQ(ReadFile(out / "temp/save/a.xml"), "<a/>");
  EXPECT_EQ(ReadFile(out / "other/a.xml"), "<later/>");
  EXPECT_EQ(ReadFile(out / "srv/data/b.txt"), "linux");
}

// Names packed on this system split only at '/', so ':' and '\' stay inside the file part on
// restore.
TEST_F(UnpackTest, ColonsAndBackslashesInNamesWrittenHereArePlainCharacters) {
  WriteFile(dir / "src/report:2024.txt", "colon");
  WriteFile(dir / "src/a\\b.txt", "backslash");
  Pack({dir / "src/*"});
  ASSERT_TRUE(engine.RestoreFiles(dir / "out.qsa", out.path()));
  EXPECT_EQ(ReadFile(out / "report:2024.txt"), "colon");
  EXPECT_EQ(ReadFile(out / "a\\b.txt"), "backslash");
  engine.RestoreFullPath = true;
  ASSERT_TRUE(engine.RestoreFiles(dir / "out.qsa", out.path()));
  // The full path of dir is rebuilt below out without its leading slash.
  EXPECT_EQ(ReadFile(out.path() + dir.path().substr(1) + "src/report:2024.txt"), "colon");
}

// Each case either climbs out of the target through "..", or leaves ".." or nothing as the file
// part. Restore must throw an Error naming the entry, and no file may appear in outside or target.
TEST_F(UnpackTest, HostileNamesAreRefusedAndNothingLandsOutside) {
  testing::TempDir outside;
  struct Case {
    std::string name;
    bool full_path;
  } cases[] = {
      {"/a/../../" + outside.path().substr(1) + "x", true},
      {"c:\\..\\..\\x", true},
      {"..", false},
      {"c:\\temp\\..", false},
      {"/a/b/", false},
  };
  // The first case resolves to outside/x only if ".." is followed, and the second climbs above the
  // drive root.
  for (const auto& c : cases) {
    engine.RestoreFullPath = c.full_path;
    WriteFile(dir / "in.qsa", ArchiveBuilder().Entry(c.name, "evil").End().bytes());
    try {
      engine.RestoreFiles(dir / "in.qsa", out / "target");
      // Reached only when RestoreFiles returned without throwing.
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(platform::ListDirectory(outside.path()).empty());
  // A refused entry may leave an empty target folder, but never a file inside it.
  EXPECT_TRUE(platform::ListDirectory(out.path()).empty() ||
              platform::ListDirectory(out / "target").empty());

  // Writing back to stored paths takes only absolute names of this system.
  for (std::string name : {"c:\\temp\\a.xml", "relative/a.txt", "/tmp/../etc/x"}) {
    // An empty target means writing each entry to its stored name, which is allowed only for
    // absolute local paths without "..". A Windows name, a relative name and a name with ".." all
    // throw.
    EXPECT_THROW(Unpack(ArchiveBuilder().Entry(name, "x").End().bytes(), ""), Error) << name;
  }
  std::string home = out / "original/a.txt";
  // An absolute local name is written back exactly where it was.
  ASSERT_TRUE(Unpack(ArchiveBuilder().Entry(home, "back home").End().bytes(), ""));
  EXPECT_EQ(ReadFile(home), "back home");
}

// Every case restores an entry dated kJan2020 against an optional existing file. rmNewer and
// rmExistingNewer write only over an older file: equal dates do not count, one hour earlier does.
// rmExisting and rmExistingNewer never create a missing file. rmNoOverwrite only creates one.
TEST_F(UnpackTest, RestoreModesCompareDatesAsSignedIntegers) {
  struct Case {
    TRestoreMode mode;
    bool target_exists;
    std::int32_t target_date;
    bool written;
  } cases[] = {
      {rmAll, true, kJun2021, true},         {rmNoOverwrite, true, kJan2020, false},
      {rmNoOverwrite, false, 0, true},       {rmNewer, true, kJan2020, false},
      {rmNewer, true, kJan2020 - 2048, true},   {rmNewer, false, 0, true},
      {rmExisting, false, 0, false},         {rmExisting, true, kJun2021, true},
      {rmExistingNewer, false, 0, false},    {rmExistingNewer, true, kJun2021, false},
      {rmExistingNewer, true, kJan2020 - 2048, true},
  };
  std::string bytes = ArchiveBuilder("", 3, 1).Entry("c:\\x\\f.txt", "new", kJan2020).End().bytes();
  for (const auto& c : cases) {
    // Removes the file each round, so a write from the last case cannot pass for this one.
    std::remove((out / "f.txt").c_str());
    if (c.target_exists) {
      platform::FileStream old(out / "f.txt", platform::FileStream::Mode::kCreate);
      old.Write("old", 3);
      // The old file gets the date this case compares against.
      old.SetDosDate(c.target_date);
    }
    engine.RestoreMode = c.mode;
    // A skipped entry still counts as a successful restore.
    EXPECT_TRUE(Unpack(bytes, out.path()));
    bool now_new = platform::FileExists(out / "f.txt") && ReadFile(out / "f.txt") == "new";
    EXPECT_EQ(now_new, c.written) << "mode " << c.mode << " exists " << c.target_exists;
  }
}

TEST_F(UnpackTest, HandlersRedirectAndOverrule) {
  std::string bytes = ArchiveBuilder("", 0, 3)
                          .Entry("c:\\a.txt", "A")
                          .Entry("c:\\skip.txt", std::string(40000, 's'))
                          .Entry("c:\\c.txt", "C")
                          .End()
                          .bytes();
  // The handler gets the name already joined to the target folder. Clearing write skips an entry,
  // and assigning name redirects it, which creates the missing sub folder.
  engine.OnRestoreFile = [&](TBackupFile&, std::string& name, std::int32_t, bool& write) {
    if (name == out / "skip.txt") write = false;
    if (name == out / "c.txt") name = out / "sub/renamed.txt";
  };
  EXPECT_TRUE(Unpack(bytes, out.path()));
  // c.txt being restored shows that the skipped entry's 40000 bytes, over three blocks, were read
  // past correctly.
  EXPECT_EQ(ReadFile(out / "a.txt"), "A");
  EXPECT_FALSE(platform::FileExists(out / "skip.txt"));
  EXPECT_EQ(ReadFile(out / "sub/renamed.txt"), "C");
}

TEST_F(UnpackTest, EmptyArchiveAndEmptyFile) {
  // An empty archive writes nothing, and an entry with no block is created empty but still gets
  // its date.
  EXPECT_TRUE(Unpack(ArchiveBuilder().End().bytes(), out.path()));
  EXPECT_TRUE(platform::ListDirectory(out.path()).empty());
  EXPECT_TRUE(UnpackStream(ArchiveBuilder().Entry("c:\\e.txt", "", kJan2020).End().bytes(), out.path()));
  EXPECT_EQ(ReadFile(out / "e.txt"), "");
  EXPECT_EQ(platform::FileDosDate(out / "e.txt"), kJan2020);
  // A missing archive file and a null stream both return false.
  EXPECT_FALSE(engine.RestoreFiles(dir / "no-such.qsa", out.path()));
  EXPECT_FALSE(engine.RestoreFromStream(nullptr, out.path()));
}

// Each damaged archive is fed through a file and through a stream. The file route may return false
// or throw Error. The stream route must return false, since it is not wrapped in try. Cases
// include a header cut at 7 bytes, a title length of -1, a block length of 16385, a stored length
// of INT32_MIN, a name length near INT32_MAX with no bytes, and a cut end.
TEST_F(UnpackTest, DamagedArchivesFailCleanly) {
  std::string good = ArchiveBuilder("t", 5, 1).Entry("c:\\f.txt", "hello").End().bytes();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"ends after its header", ArchiveBuilder("t", 5, 1).bytes()},
      {"header cut short", good.substr(0, 7)},
      {"negative title length", ArchiveBuilder().Int(-1).Int(0).Int(0).End().bytes().substr(12)},
      {"bad marker byte", ArchiveBuilder().Name("c:\\f").Int(0).Raw(std::string("EC2\1", 4)).Int(0).End().bytes()},
      {"marker starting with zero", ArchiveBuilder().Name("c:\\f").Int(0).Raw(std::string("\0C2\0", 4)).Int(0).End().bytes()},
      {"block beyond 16384", ArchiveBuilder().Name("c:\\f").Int(0).Marker().Int(16385).Raw(std::string(16385, 'x')).Int(0).End().bytes()},
      {"stored block beyond 16384", ArchiveBuilder().Name("c:\\f").Int(0).Marker().Int(-2147483647 - 1).Int(0).End().bytes()},
      {"huge name", ArchiveBuilder().Int(0x7FFFFFF0).bytes()},
      {"truncated block", good.substr(0, good.size() - 12)},
      {"missing end marker", good.substr(0, good.size() - 4)},
      {"damaged deflate data", ArchiveBuilder().Name("c:\\f").Int(0).Marker().Int(6).Raw(std::string("\x78\x01\x07\x00\x00\x00", 6)).Int(0).End().bytes()},
  };
  for (const auto& c : cases) {
    errors.clear();
    bool from_file = false;
    try {
      from_file = Unpack(c.bytes, out.path());
    } catch (const Error&) {
    }
    EXPECT_FALSE(from_file) << c.what;
    EXPECT_FALSE(UnpackStream(c.bytes, out.path())) << c.what;
  }
  // Skipping an entry with a bad marker fails just as loudly.
  engine.OnRestoreFile = [](TBackupFile&, std::string&, std::int32_t, bool& write) { write = false; };
  EXPECT_THROW(Unpack(ArchiveBuilder().Name("c:\\f").Int(0).Raw("EC3").Raw(std::string(1, '\0')).Int(0).End().bytes(),
                      out.path()),
               Error);
}

// When a file is being written, damage is reported through OnError and RestoreFiles returns false.
// Bad deflate data gives kErrorCompression and a bad marker gives kErrorCannotReadFile.
TEST_F(UnpackTest, DamageInsideAWrittenFileIsReportedByCode) {
  std::string bytes = ArchiveBuilder().Name("c:\\f.txt").Int(0).Marker().Int(6).Raw(std::string("\x78\x01\x07\x00\x00\x00", 6)).Int(0).End().bytes();
  EXPECT_FALSE(Unpack(bytes, out.path()));
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kErrorCompression}));
  errors.clear();
  std::string bad_marker = ArchiveBuilder().Name("c:\\f.txt").Int(0).Raw(std::string("EC2\1", 4)).Int(0).End().bytes();
  EXPECT_FALSE(Unpack(bad_marker, out.path()));
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kErrorCannotReadFile}));
}

TEST_F(UnpackTest, BlockThatStopsShortOfItsChecksumIsACompressionError) {
  // substr(16) drops the builder's empty 12-byte header and the 4-byte length that Compressed
  // wrote, leaving just the zlib stream.
  std::string block = ArchiveBuilder().Compressed("a line of exported text, and another line of it").bytes().substr(16);
  // The deflate data is complete and only the checksum is missing; the decoder must still count
  // this as a compression error.
  std::string cut = block.substr(0, block.size() - 4);  // the Adler-32 trailer is gone
  std::string bytes = ArchiveBuilder().Name("c:\\f.txt").Int(0).Marker().Int(static_cast<std::int32_t>(cut.size()))
                          .Raw(cut).Int(0).End().bytes();
  EXPECT_FALSE(Unpack(bytes, out.path()));
  EXPECT_EQ(errors, (std::vector<std::int32_t>{kErrorCompression}));
}

TEST_F(UnpackTest, VolumeChangeInAStreamAsksUntilCancelled) {
  // The entry ends, and a NEXT:DISK002 record follows in a stream.
  std::string bytes = ArchiveBuilder().Name("c:\\f.txt").Int(0).Marker().Int(0).Name("NEXT:DISK002").bytes();
  // A stream has no volume files, so this planted file in the working folder must not be taken as
  // volume 2, and the prompt repeats.
  WriteFile(dir / ":STREAM.002", "a planted file is no volume of a stream");
  ui.Answer(platform::MessageResult::kOk);
  ui.Answer(platform::MessageResult::kOk);
  ui.Answer(platform::MessageResult::kCancel);
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  bool restored = UnpackStream(bytes, out.path());
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_FALSE(restored);
  // OK, OK, then cancel makes three prompts, and cancelling reports no error.
  EXPECT_EQ(ui.asked().size(), 3u);
  EXPECT_EQ(ui.asked()[0].text, "Please insert disk 2 and click OK to continue.");
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace qs::backup
