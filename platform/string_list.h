#pragma once
// String lists as text files: one item per line, each line ended by CR LF.

#include <string>
#include <vector>

namespace qs::platform {

using StringList = std::vector<std::string>;

// The items, each followed by CR LF.
std::string JoinLines(const StringList& lines);
// Lines ended by CR LF, LF or CR; a last line without an end counts too.
StringList SplitLines(const std::string& text);
// Replaces `path` with the lines; throws Error when it cannot.
void SaveLinesToFile(const StringList& lines, const std::string& path);
// Throws Error naming the file when it cannot be read.
StringList LoadLinesFromFile(const std::string& path);

}  // namespace qs::platform
