#include "components/Quillstone/package_format.h"

#include "platform/code_page.h"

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

}  // namespace qs::quillstone
