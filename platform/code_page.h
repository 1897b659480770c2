#pragma once
// The application's 8-bit code page and the byte rules for file names. Texts
// the system writes into packages are GB18030, which encodes every character,
// so converting valid UTF-8 never loses anything; a text that still cannot be
// converted is an Error rather than a question mark in the package.

#include <cstddef>
#include <string>

namespace qs::platform {

// UTF-8 → GB18030. Throws Error for input that is not valid UTF-8.
std::string ToAnsi(const std::string& utf8);
// GB18030 → UTF-8. Throws Error for bytes that are not valid GB18030.
std::string FromAnsi(const std::string& ansi);

// The longest prefix of `utf8` of at most `max_bytes` bytes that ends on a
// character boundary: a name cut to fit a fixed field never ends in half a
// character.
std::string CutUtf8(const std::string& utf8, std::size_t max_bytes);

}  // namespace qs::platform
