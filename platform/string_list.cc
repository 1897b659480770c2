/*
 * Converts string lists to and from CR LF text, and saves or loads them as whole files through
 * FileStream.
 */
#include "platform/string_list.h"

#include "platform/stream.h"

namespace qs::platform {

std::string JoinLines(const StringList& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

StringList SplitLines(const std::string& text) {
  StringList lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // CR LF is one line end; a lone CR or LF is one too, so "a\r\n\r\nb" gives "a", "", "b".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  // An unended last line is kept, so "a\r\n" gives only "a" and empty text gives no lines.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void SaveLinesToFile(const StringList& lines, const std::string& path) {
  FileStream file(path, FileStream::Mode::kCreate);
  std::string text = JoinLines(lines);
  file.Write(text.data(), text.size());
  // Closed explicitly so a failing close throws instead of passing quietly in the destructor.
  file.Close();
}

StringList LoadLinesFromFile(const std::string& path) {
  FileStream file(path, FileStream::Mode::kRead);
  // The size is taken once; if the file shrinks meanwhile, ReadExact throws.
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  ReadExact(file, text.data(), text.size());
  return SplitLines(text);
}

}  // namespace qs::platform
