/*
 * Holds the helpers both jobs share: free temporary names ("Dat" plus five base-32 digits),
 * clearing a folder's plain files, finding a keyword without regard to case, and splitting select
 * statements into table name and where clause. Name picking uses one clock-seeded generator for
 * the whole process. ParseSQLList builds on FindKeyword's 1-based positions, where 0 means the
 * keyword is absent.
 */
#include "components/Quillstone/quillstone_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>

#include "platform/error.h"
#include "platform/file_system.h"

namespace qs::quillstone {

namespace {

// 2^25 candidates, exactly what five 5-bit digits can hold, so each candidate encodes to a
// distinct name.
constexpr std::uint32_t kNameSpace = 1u << 25;

// Seeded once per process from the clock; the names only need to be free.
std::mt19937& Generator() {
  static std::mt19937 generator(
      static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return generator;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

}  // namespace

std::string EncodeBase32(std::uint32_t value) {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string digits(5, '0');
  // Fills the digits from the right, five bits at a time: 33 gives "1", then "1", then zeros, so
  // the result is "00011".
  for (int i = 4; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = kAlphabet[value & 31];
    value >>= 5;
  }
  return digits;
}

std::string MakeTempName(const std::string& folder) {
  std::uniform_int_distribution<std::uint32_t> pick(0, kNameSpace - 1);
  std::uint32_t start = pick(Generator());
  std::uint32_t candidate = start;
  for (;;) {
    // Walks forward from a random start and wraps from 2^25 - 1 to 0; coming back round to the
    // start ends the search.
    candidate = candidate + 1 == kNameSpace ? 0 : candidate + 1;
    if (candidate == start) throw Error("建立临时文件失败");
    std::string name = "Dat" + EncodeBase32(candidate);
    // access with F_OK fails when no file of that name exists, so the name is free at this moment;
    // nothing reserves it.
    if (::access((folder + name).c_str(), F_OK) != 0) return name;
  }
}

void ClearFolder(const std::string& folder) {
  for (const auto& entry : platform::ListDirectory(folder)) {
    if (entry.is_directory || entry.hidden) continue;
    ::unlink((folder + entry.name).c_str());
  }
  ::rmdir(folder.c_str());
}

int FindKeyword(const std::string& keyword, const std::string& text) {
  std::string marked = text;
  auto at = Lower(text).find(Lower(keyword));
  // Lowercasing keeps the length, so the position maps back onto the original text. The match
  // becomes a single "^" and the first "^" is then searched for. Example: "from" in "Select * FROM
  // t" sits at index 9, so the result is 10.
  if (at != std::string::npos) marked.replace(at, keyword.size(), "^");
  auto caret = marked.find('^');
  return caret == std::string::npos ? 0 : static_cast<int>(caret) + 1;
}

std::string SelectAllStatement(const std::string& table) {
  bool plain = !table.empty() && std::all_of(table.begin(), table.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above pass, which lets multibyte names through; a space or any punctuation
    // other than "_" makes the name non-plain.
    return byte >= 0x80 || std::isalnum(byte) != 0 || byte == '_';
  });
  if (!plain) {
    throw Error("The table \"" + table +
                "\" cannot be backed up by name: only letters, digits and \"_\" are safe in a backup statement. "
                "Rename the table, or back the others up with statements of your own (quillstone backup --sql).");
  }
  return "Select * from " + table;
}

std::vector<std::string> ParseSQLList(const std::vector<std::string>& statements, SqlPart selector) {
  std::vector<std::string> result;
  for (const auto& statement : statements) {
    int from = FindKeyword("from", statement);
    if (from == 0) continue;
    // Position plus 4 skips the keyword and the space after it: in "Select * from T where x=1"
    // "from" is at 10, so rest is "T where x=1".
    std::string rest = statement.substr(std::min(statement.size(), static_cast<std::size_t>(from) + 4));
    auto space = rest.find(' ');
    std::string name = space == std::string::npos ? std::string() : rest.substr(0, space);
    std::string where;
    int where_at = FindKeyword("Where", rest);
    // With no where clause, all of rest becomes the name ("Select * from T" gives "T"). Otherwise
    // the text after "Where" is kept; in the example above the clause is "Where x=1".
    if (where_at == 0) {
      name = rest;
    } else {
      where = "Where " + rest.substr(std::min(rest.size(), static_cast<std::size_t>(where_at) + 5));
    }
    result.push_back(selector == SqlPart::kTableNames ? name : where);
  }
  return result;
}

}  // namespace qs::quillstone
