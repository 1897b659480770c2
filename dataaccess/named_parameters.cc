/*
 * Splits SQL at ":name" markers into the text pieces between them and the names in order, so there
 * is always one more piece than names. Text in quotes, in quoted identifiers and in comments is
 * copied unchanged, and "::" casts are kept as they are.
 */
#include "dataaccess/named_parameters.h"

namespace qs::data {
namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The index just past the quoted text or comment that starts at `i`, or `i`
// when none starts there.
std::size_t SkipQuotedOrComment(const std::string& sql, std::size_t i) {
  char c = sql[i];
  if (c == '\'' || c == '"') {
    std::size_t close = sql.find(c, i + 1);
    // An unclosed quote or comment takes the rest of the text.
    return close == std::string::npos ? sql.size() : close + 1;  // a doubled quote reads as two runs
  }
  if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
    std::size_t end = sql.find('\n', i);
    return end == std::string::npos ? sql.size() : end + 1;
  }
  if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
    std::size_t end = sql.find("*/", i + 2);
    return end == std::string::npos ? sql.size() : end + 2;
  }
  return i;
}

}  // namespace

NamedParameterSql SplitNamedParameters(const std::string& sql) {
  NamedParameterSql result;
  std::string piece;
  std::size_t i = 0;
  while (i < sql.size()) {
    std::size_t skipped = SkipQuotedOrComment(sql, i);
    if (skipped != i) {
      piece.append(sql, i, skipped - i);
      i = skipped;
    } else if (sql[i] == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      piece += "::";
      i += 2;
    } else if (sql[i] == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
      std::size_t end = i + 1;
      while (end < sql.size() && IsNameChar(sql[end])) ++end;
      // "a = :id AND b = :id" gives the pieces "a = ", " AND b = " and "", and the names id and
      // id.
      result.pieces.push_back(std::move(piece));
      piece.clear();
      result.names.push_back(sql.substr(i + 1, end - i - 1));
      i = end;
    } else {
      piece += sql[i++];
    }
  }
  result.pieces.push_back(std::move(piece));
  return result;
}

}  // namespace qs::data
