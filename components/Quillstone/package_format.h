#pragma once
// The package file: a signature, the description in the application code
// page, then the archive of the staging files up to the end of the file.
// docs/package-format.md describes it byte by byte.

#include <cstdint>
#include <string>

#include "platform/stream.h"
#include "platform/string_list.h"

namespace qs::quillstone {

inline constexpr unsigned char kPackageSignature[7] = {0xAA, 0x55, 0x00, 0x53, 0x57, 0x41, 0x54};
inline constexpr std::size_t kPackageHeaderSize = 11;  // signature and info length
inline constexpr const char* kSqlFileName = "_SQL.Txt";
inline constexpr const char* kTableMapFileName = "_TblMap.txt";

// Lines converted to the application code page; throws Error for a text that
// cannot be converted.
platform::StringList ToAnsiLines(const platform::StringList& utf8_lines);

// Writes the signature, the info length and the info text (lines already in
// the application code page, each followed by CR LF).
void WritePackageHeader(platform::Stream& package, const platform::StringList& ansi_info);

// Checks the signature and the description length of `package`, read from
// its start, and leaves it positioned at the archive; returns the length of
// the description. Throws Error naming `name` and the fault for a file that
// is no package or whose description runs past its end.
std::int32_t SeekArchive(platform::Stream& package, const std::string& name);

}  // namespace qs::quillstone
