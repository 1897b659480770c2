/*
 * Converts text between UTF-8 and GB18030 through iconv, and cuts UTF-8 to a byte limit without
 * splitting a character. Each ToAnsi or FromAnsi call opens its own Converter, which throws Error
 * when iconv cannot open the pair and closes the handle when it goes out of scope.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

#include "platform/error.h"

namespace qs::platform {
namespace {

constexpr const char* kAnsiCodePage = "GB18030";
constexpr const char* kUtf8 = "UTF-8";

class Converter {
 public:
  Converter(const char* from, const char* to) : from_(from), to_(to) {
    handle_ = ::iconv_open(to, from);
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      ThrowSystemError(std::string("Cannot convert text from ") + from + " to " + to, errno);
    }
  }
  ~Converter() { ::iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(const std::string& text) {
    // Twice the input plus 16 bytes is only a first guess; when iconv reports E2BIG the buffer
    // doubles and the loop goes on from where iconv stopped, because in_next and in_left have
    // already been advanced. Empty input skips the loop and gives an empty result.
    std::string out(text.size() * 2 + 16, '\0');
    char* in_next = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    std::size_t out_used = 0;
    while (in_left > 0) {
      char* out_next = out.data() + out_used;
      std::size_t out_left = out.size() - out_used;
      std::size_t result = ::iconv(handle_, &in_next, &in_left, &out_next, &out_left);
      // out_used is worked out again from out_left after every call, so output written before a
      // resize is kept.
      out_used = out.size() - out_left;
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // Any other failure stops at the offending input; the offset is counted from the bytes still
      // unread.
      std::size_t offset = text.size() - in_left;
      throw Error(std::string("The text is not valid ") + from_ + " at byte " +
                  std::to_string(offset) + " and cannot be converted to " + to_ +
                  "; correct the text and try again");
    }
    out.resize(out_used);
    return out;
  }

 private:
  const char* from_;
  const char* to_;
  iconv_t handle_;
};

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string ToAnsi(const std::string& utf8) { return Converter(kUtf8, kAnsiCodePage).Convert(utf8); }

std::string FromAnsi(const std::string& ansi) {
  return Converter(kAnsiCodePage, kUtf8).Convert(ansi);
}

std::string CutUtf8(const std::string& utf8, std::size_t max_bytes) {
  if (utf8.size() <= max_bytes) return utf8;
  std::size_t end = max_bytes;
  while (end > 0 && IsContinuationByte(utf8[end])) --end;
  return utf8.substr(0, end);
}

}  // namespace qs::platform
