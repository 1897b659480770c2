// The archive layout byte for byte, as another reader would see it.

#include <gtest/gtest.h>
#include <zlib.h>

#include "components/backup/archive_format.h"
#include "platform/file_system.h"
#include "tests/backup/archive_builder.h"
#include "tests/backup/engine_fixture.h"

namespace qs::backup {
namespace {

using testing::Int32At;
using testing::WriteFile;

// The mask matches nothing and the bare folder selects nothing. That leaves the four header ints,
// the 7 title bytes, and a zero end marker: 16 + 7 bytes.
TEST_F(EngineTest, NoFilesGiveHeaderAndEndMarker) {
  engine.BackupTitle = "nightly";
  std::string bytes = Pack({dir / "nothing-*.txt", dir.path()});
  EXPECT_EQ(bytes, testing::ArchiveBuilder("nightly", 0, 0).End().bytes());
  EXPECT_EQ(bytes.size(), 16u + 7u);
}

// An empty title gives a 12-byte header. Then come the name length, date, marker, zero group
// terminator and end marker, 4 bytes each, so 12 + 20 = 32 plus the name. An empty file writes no
// block.
TEST_F(EngineTest, EmptyFileIsThirtyTwoBytesPlusItsName) {
  WriteFile(dir / "a.txt", "");
  std::string bytes = Pack({dir / "a.txt"});
  std::string name = dir / "a.txt";
  ASSERT_EQ(bytes.size(), 32u + name.size());
  std::int32_t date = platform::FileDosDate(name);
  // The date is read back with the same call the engine uses, so the expectation does not depend
  // on local time rules.
  EXPECT_EQ(bytes, testing::ArchiveBuilder("", 0, 1).Name(name).Int(date).Marker().Int(0).End().bytes());
}

TEST_F(EngineTest, FileOfTwentyThousandBytesTakesTwoIndependentBlocks) {
  std::string data;
  // 20000 bytes split into a full block of 16384 and a tail of 3616, and each block must inflate
  // on its own.
  for (int i = 0; data.size() < 20000; ++i) data += std::to_string(i) + ";Alice;Content\r\n";
  data.resize(20000);
  WriteFile(dir / "big.xml", data);
  std::string bytes = Pack({dir / "*.xml"});
  std::string name = dir / "big.xml";
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x20\x4E\x00\x00", 4)) << "TotalSize 20000";
  // Skips the 12-byte header with an empty title, the name length, the name and the 4-byte date.
  std::size_t at = 12 + 4 + name.size() + 4;
  ASSERT_EQ(bytes.substr(at, 4), std::string("EC2\0", 4));
  at += 4;
  std::string restored;
  for (std::size_t expected : {16384u, 3616u}) {
    std::int32_t length = Int32At(bytes, at);
    // Repetitive text must never be stored, so both lengths are positive.
    ASSERT_GT(length, 0);
    std::string out(kBlockSize, '\0');
    uLongf size = kBlockSize;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length),
              Z_OK);
    EXPECT_EQ(size, expected);
    restored += out.substr(0, size);
    // Moves past the length field and its payload to the next block's length.
    at += 4 + length;
  }
  EXPECT_EQ(restored, data);
  // After the second block come the group's zero length and the archive's zero end marker.
  EXPECT_EQ(bytes.substr(at), std::string(8, '\0')) << "terminator, then end marker";
}

TEST_F(EngineTest, IncompressibleFullChunkIsStoredNegative) {
  std::string noise;
  std::uint32_t x = 12345;
  // High bytes of a linear congruential sequence make noise that deflate cannot shrink, so the
  // full chunk is stored.
  for (std::size_t i = 0; i < kBlockSize; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFile(dir / "noise.bin", noise);
  std::string bytes = Pack({dir / "noise.bin"});
  // Header, name length, name, date and marker lead to the first block length.
  std::size_t at = 12 + 4 + (dir / "noise.bin").size() + 4 + 4;
  // These bytes are -16384 in little-endian order: a stored full block.
  EXPECT_EQ(bytes.substr(at, 4), std::string("\x00\xC0\xFF\xFF", 4));
  EXPECT_EQ(bytes.substr(at + 4, kBlockSize), noise);
}

// With SaveFileID, an entry named FILE:LIST is packed first. It lists each file with a tab, its
// DOS date, "=", its size and CRLF, and it is built in a per-user folder under TMPDIR.
TEST_F(EngineTest, FileIdListComesFirstAndIsNotCounted) {
  testing::TempDir tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  WriteFile(dir / "a.txt", "alpha");
  WriteFile(dir / "b.txt", "bravo!");
  engine.SaveFileID = true;
  std::string bytes = Pack({dir / "*.txt"});
  ::unsetenv("TMPDIR");

  std::string a = dir / "a.txt", b = dir / "b.txt";
  std::string list = a + "\t" + std::to_string(platform::FileDosDate(a)) + "=5\r\n" + b + "\t" +
                     std::to_string(platform::FileDosDate(b)) + "=6\r\n";
  // TotalSize is the 5 + 6 file bytes plus the list's own bytes, while FileCount stays 2, so the
  // list adds to the size but not to the count.
  EXPECT_EQ(Int32At(bytes, 4), static_cast<std::int32_t>(11 + list.size())) << "TotalSize";
  EXPECT_EQ(Int32At(bytes, 8), 2) << "FileCount";
  // The first entry's name length is 9, the length of FILE:LIST.
  EXPECT_EQ(Int32At(bytes, 12), 9);
  EXPECT_EQ(bytes.substr(16, 9), "FILE:LIST");
  EXPECT_NE(bytes.find(a), std::string::npos);
  // The list itself is packed like any file and its temporary file is gone.
  auto left = platform::ListDirectory(tmp.path() + "quillstone-" + std::to_string(::getuid()));
  // The per-user temporary folder, named after the uid, must hold nothing once packing ends.
  EXPECT_TRUE(left.empty());
  // On restore the list entry is consumed internally: the handler never sees it and no LIST file
  // is written.
  engine.OnRestoreFile = [](TBackupFile&, std::string& name, std::int32_t, bool&) {
    EXPECT_EQ(name.find("LIST"), std::string::npos) << "the file-ID list is never offered";
  };
  testing::TempDir out;
  EXPECT_TRUE(engine.RestoreFiles(dir / "out.qsa", out.path()));
  EXPECT_FALSE(platform::FileExists(out / "LIST"));
  EXPECT_EQ(testing::ReadFile(out / "a.txt"), "alpha");
}

}  // namespace
}  // namespace qs::backup
