/*
 * Exercises the byte-stream layer: fixed-width integer encoding on an in-memory stream, the
 * refusal of short reads, and how file streams report write failures, name missing files, append
 * and carry a DOS timestamp. Each failure is expected as a thrown Error, not a return code.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/support/temp_dir.h"

namespace qs::platform {
namespace {

TEST(Stream, Int32IsLittleEndianTwosComplement) {
  MemoryStream memory;
  WriteInt32(memory, -16384);
  WriteInt32(memory, 20000);
  // -16384 is 0xFFFFC000 in 32 bits, so it is stored low byte first as 00 C0 FF FF; 20000 is
  // 0x4E20 and is stored as 20 4E 00 00.
  EXPECT_EQ(memory.data(), std::string("\x00\xC0\xFF\xFF\x20\x4E\x00\x00", 8));
  memory.Seek(0);
  EXPECT_EQ(ReadInt32(memory), -16384);
  EXPECT_EQ(ReadInt32(memory), 20000);
  // Both values are consumed, so a third read hits the end and throws instead of yielding a
  // partial value.
  EXPECT_THROW(ReadInt32(memory), Error);
}

TEST(Stream, ReadExactRefusesAShortTail) {
  MemoryStream memory(std::string("abc"));
  char buffer[4];
  EXPECT_THROW(ReadExact(memory, buffer, 4), Error);
}

TEST(FileStream, ReportsAFullDiskOnWrite) {
  FileStream full("/dev/full", FileStream::Mode::kCreate);
  char byte = 'x';
  // Writes to /dev/full fail for lack of space, which is how a full disk shows up here.
  EXPECT_THROW(full.Write(&byte, 1), Error);
}

TEST(FileStream, OpeningAMissingFileNamesIt) {
  try {
    FileStream missing("/nonexistent/quillstone", FileStream::Mode::kRead);
    FAIL();
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/quillstone"), std::string::npos);
  }
}

TEST(FileStream, AppendsAndKeepsADosDate) {
  testing::TempDir dir;
  {
    FileStream out(dir / "f", FileStream::Mode::kCreate);
    out.Write("ab", 2);
    // Closed inside the scope so that the append below opens a complete file.
    out.Close();
  }
  FileStream more(dir / "f", FileStream::Mode::kAppend);
  more.Write("cd", 2);
  // Packs fields by bit offset as a DOS date-time value: offsets 25, 21 and 16 hold the date parts
  // and offset 11 holds the hour.
  std::int32_t date = static_cast<std::int32_t>((40u << 25) | (6u << 21) | (2u << 16) | (10u << 11));
  more.SetDosDate(date);
  EXPECT_EQ(more.DosDate(), date);
  more.SetDosDate(-1);  // no date: left unchanged
  EXPECT_EQ(more.DosDate(), date);
  more.Close();
  // The append kept the two bytes written before it.
  EXPECT_EQ(testing::ReadFile(dir / "f"), "abcd");
}

}  // namespace
}  // namespace qs::platform
