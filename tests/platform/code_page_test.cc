/*
 * Checks conversion between UTF-8 and GB18030, both ways: the exact bytes of the description line,
 * a round trip including four-byte characters, errors on broken input that name the byte offset,
 * and CutUtf8's cutting to a byte limit.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace qs::platform {
namespace {

TEST(CodePage, WritesTheDescriptionLineInGb18030) {
  EXPECT_EQ(ToAnsi("* 所有数据"), "\x2A\x20\xCB\xF9\xD3\xD0\xCA\xFD\xBE\xDD");
}

TEST(CodePage, RoundTripsChineseTextBeyondGb2312) {
  // The last two need four-byte GB18030 sequences: nothing is replaced.
  const std::string text = "数据备份成功！恢复数据 A 盘 𠀀😀";
  std::string ansi = ToAnsi(text);
  EXPECT_NE(ansi.find("\x95\x32\x82\x36"), std::string::npos);
  EXPECT_EQ(FromAnsi(ansi), text);
  EXPECT_EQ(ToAnsi(""), "");
}

TEST(CodePage, RefusesTextItCannotConvert) {
  EXPECT_THROW(ToAnsi("ok \xFF"), Error) << "not UTF-8";
  EXPECT_THROW(ToAnsi("\xE6\x95"), Error) << "a character cut short";
  EXPECT_THROW(FromAnsi("\xCB"), Error) << "a double-byte character cut short";
  EXPECT_THROW(FromAnsi("\xCB\x7F"), Error) << "no GB18030 sequence";
}

TEST(CodePage, NamesWhereTheTextIsBroken) {
  try {
    ToAnsi("abc\xFF");
    FAIL();
  } catch (const Error& e) {
    // "abc" fills bytes 0 to 2, so the bad byte is at offset 3.
    EXPECT_NE(std::string(e.what()).find("at byte 3"), std::string::npos) << e.what();
  }
}

TEST(CodePage, CutsUtf8OnlyBetweenCharacters) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  // Each Chinese character is three bytes in UTF-8, so "数据.dat" is 10 bytes. A limit of 5 keeps
  // one character and 2 keeps none; the emoji is four bytes, so "a😀" at 4 keeps only "a".
  const Case cases[] = {
      {"数据.dat", 100, "数据.dat"}, {"数据.dat", 10, "数据.dat"}, {"数据.dat", 6, "数据"},
      {"数据.dat", 5, "数"},         {"数据.dat", 3, "数"},        {"数据.dat", 2, ""},
      {"Save.dat", 4, "Save"},       {"a😀", 4, "a"},              {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutUtf8(c.text, c.max), c.expected) << c.text << " at " << c.max;
  }
}

}  // namespace
}  // namespace qs::platform
