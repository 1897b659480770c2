/*
 * Sets a Column's type and size fields from an SQLite declaration. The text is uppercased and
 * split at its first "(" into a trimmed base name and up to two numbers. The base name is looked
 * up among exact names first, then matched by substring in SQLite's affinity order.
 */
#include "dataaccess/declared_type.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace qs::data {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The numbers in "(12, 2)"; missing ones stay 0.
void ReadArguments(const std::string& arguments, long long& first, long long& second) {
  const char* pos = arguments.c_str();
  const char* end = pos + arguments.size();
  long long* targets[] = {&first, &second};
  for (long long* target : targets) {
    while (pos < end && (*pos < '0' || *pos > '9')) ++pos;
    auto result = std::from_chars(pos, end, *target);
    // A failed read, such as a number too large for long long, leaves that number and the
    // following one at 0.
    if (result.ec != std::errc()) return;
    pos = result.ptr;
  }
}

}  // namespace

void ApplyDeclaredType(const std::string& declared, Column& column) {
  std::string upper = Upper(declared);
  std::size_t paren = upper.find('(');
  // Without "(", substr(0, npos) takes the whole text as the base name.
  std::string base = Trim(upper.substr(0, paren));
  long long first = 0, second = 0;
  if (paren != std::string::npos) ReadArguments(upper.substr(paren), first, second);

  static const std::map<std::string, DataType> kExactNames = {
      {"BOOLEAN", DataType::kBoolean},
      {"BOOL", DataType::kBoolean},
      {"DATE", DataType::kDate},
      {"TIME", DataType::kTime},
      {"DATETIME", DataType::kTimestamp},
      {"TIMESTAMP", DataType::kTimestamp},
      {"TIMESTAMP WITHOUT TIME ZONE", DataType::kTimestamp},
      {"TIMESTAMPTZ", DataType::kTimestampTz},
      {"TIMESTAMP WITH TIME ZONE", DataType::kTimestampTz},
      {"UUID", DataType::kUuid},
  };
  // Exact names win before the substring rules. "DATETIME" holds none of the substrings below, so
  // without this entry it would fall through to decimal.
  if (auto exact = kExactNames.find(base); exact != kExactNames.end()) {
    column.type = exact->second;
    return;
  }
  // SQLite's affinity rules, in its order. Every INTEGER column holds 64 bits.
  if (Contains(base, "INT")) {
    column.type = DataType::kInt64;
  } else if (Contains(base, "CHAR") || Contains(base, "CLOB") || Contains(base, "TEXT")) {
    column.type = DataType::kText;
    column.max_length = first;
  } else if (Contains(base, "BLOB")) {
    column.type = DataType::kBinary;
    column.max_length = first;
  } else if (Contains(base, "REAL") || Contains(base, "FLOA") || Contains(base, "DOUB")) {
    column.type = DataType::kFloat64;
  } else {
    // Anything else, an empty declaration included, becomes decimal: "DECIMAL(12,2)" gives
    // precision 12 and scale 2, and "NUMERIC" gives 0 and 0.
    column.type = DataType::kDecimal;
    column.precision = static_cast<int>(first);
    column.scale = static_cast<int>(second);
  }
}

}  // namespace qs::data
