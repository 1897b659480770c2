/*
 * Writes and reads the package header: the 7-byte signature, a 32-bit description length and the
 * description text, with the archive following to the end of the file. WritePackageHeader lays
 * these down at the stream's current position. SeekArchive checks them from offset 0 and leaves
 * the stream at the archive's first byte.
 */
#include "components/Quillstone/package_format.h"

#include <algorithm>
#include <iterator>

#include "platform/code_page.h"
#include "platform/error.h"

namespace qs::quillstone {

platform::StringList ToAnsiLines(const platform::StringList& utf8_lines) {
  platform::StringList lines;
  lines.reserve(utf8_lines.size());
  for (const auto& line : utf8_lines) lines.push_back(platform::ToAnsi(line));
  return lines;
}

void WritePackageHeader(platform::Stream& package, const platform::StringList& ansi_info) {
  package.Write(kPackageSignature, sizeof kPackageSignature);
  std::string text = platform::JoinLines(ansi_info);
  platform::WriteInt32(package, static_cast<std::int32_t>(text.size()));
  package.Write(text.data(), text.size());
}

std::int32_t SeekArchive(platform::Stream& package, const std::string& name) {
  unsigned char signature[sizeof kPackageSignature] = {};
  std::int64_t size = package.Size();
  package.Seek(0);
  // A file shorter than 11 bytes cannot hold the signature and the length, so it fails before
  // anything is read.
  if (size < static_cast<std::int64_t>(kPackageHeaderSize) ||
      package.Read(signature, sizeof signature) != sizeof signature ||
      !std::equal(std::begin(signature), std::end(signature), std::begin(kPackageSignature))) {
    throw Error(name + " is not a package: it does not begin with the package signature");
  }
  std::int32_t info_length = platform::ReadInt32(package);
  // For a 100-byte file, a length of up to 89 is accepted and 90 throws; a negative length throws
  // too.
  if (info_length < 0 || static_cast<std::int64_t>(kPackageHeaderSize) + info_length > size) {
    throw Error(name + " is damaged: its description length " + std::to_string(info_length) +
                " does not fit the file");
  }
  package.Seek(static_cast<std::int64_t>(kPackageHeaderSize) + info_length);
  return info_length;
}

}  // namespace qs::quillstone
