/*
 * Holds a typed value and converts between a type's canonical text and its stored form. Parse
 * checks text against a DataType and stores it as an int64, double, bool or string: binary as raw
 * bytes decoded from hex, and decimal, date, time, timestamp and uuid as normalized text. Text
 * renders the stored form back, so a Parse of a Text gives the same value. ConvertTo handles a few
 * direct cases and otherwise converts through Text and then Parse, so every conversion meets the
 * same checks. A null holds a monostate but keeps its type; errors name the type through TypeName
 * and quote the input.
 */
#include "dataaccess/variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/error.h"

namespace qs::data {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII only; other bytes are compared unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Messages quote the offending text, cut so one bad value cannot flood them.
std::string Quoted(std::string_view text) {
  // Example: a 61-character value shows its first 60 characters followed by "...".
  constexpr std::size_t kMaxShown = 60;
  if (text.size() <= kMaxShown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kMaxShown)) + "...'";
}

[[noreturn]] void ThrowNotA(DataType type, std::string_view text) {
  throw Error(Quoted(text) + " is not a valid " + std::string(TypeName(type)));
}

bool IsIntegerType(DataType type) {
  return type == DataType::kInt16 || type == DataType::kInt32 || type == DataType::kInt64;
}

bool IsFloatType(DataType type) { return type == DataType::kFloat32 || type == DataType::kFloat64; }

// kInt64 keeps the full int64 range, so only the 16-bit and 32-bit types are narrowed.
void CheckIntRange(DataType type, std::int64_t value, std::string_view text) {
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
  if (type == DataType::kInt16) {
    low = std::numeric_limits<std::int16_t>::min();
    high = std::numeric_limits<std::int16_t>::max();
  } else if (type == DataType::kInt32) {
    low = std::numeric_limits<std::int32_t>::min();
    high = std::numeric_limits<std::int32_t>::max();
  }
  if (value < low || value > high) {
    throw Error(Quoted(text) + " is out of range for a " + std::string(TypeName(type)));
  }
}

// std::from_chars takes a '-' but not a '+', so one leading '+' is removed first. Whitespace,
// trailing characters and empty text are refused. Example: "+40000" as kInt16 parses to 40000,
// above 32767, and is reported as out of range.
std::int64_t ParseInt(DataType type, std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A value beyond int64 is reported as out of range rather than as malformed.
  if (error == std::errc::result_out_of_range) {
    throw Error(Quoted(text) + " is out of range for a " + std::string(TypeName(type)));
  }
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    ThrowNotA(type, text);
  }
  CheckIntRange(type, value, text);
  return value;
}

// NaN and infinity are read case-insensitively with an optional sign; for NaN the sign is dropped.
double ParseFloat(DataType type, std::string_view text) {
  std::string_view body = text;
  bool negative = !body.empty() && body.front() == '-';
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) body.remove_prefix(1);
  if (EqualsNoCase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (EqualsNoCase(body, "inf") || EqualsNoCase(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // A 4-byte float is parsed as a float, so it rounds as such a column would, then widens exactly
  // to double. Text beyond the float range fails here as not a valid value.
  if (type == DataType::kFloat32) {
    float value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || text.empty()) ThrowNotA(type, text);
    return value;
  }
  double value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || text.empty()) ThrowNotA(type, text);
  return value;
}

// "NaN", "INF" and "-INF" are spellings that ParseFloat reads back. to_chars gives the shortest
// text that parses back to the same value; a 4-byte value is printed as a float, so 0.1f shows as
// "0.1".
std::string FormatFloat(DataType type, double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  auto result = type == DataType::kFloat32
                    ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                    : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Plain decimal notation: optional "-", digits, optional "." and digits. An
// exponent is applied by moving the point, so "1.5E+3" reads as "1500".
std::string ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  std::string sign;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = "-";
    ++i;
  }
  std::string whole, fraction;
  while (i < text.size() && IsDigit(text[i])) whole += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) fraction += text[i++];
  }
  // Requires at least one digit; "." or "-" alone is refused.
  if (whole.empty() && fraction.empty()) ThrowNotA(DataType::kDecimal, text);
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::string_view rest = text.substr(i + 1);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
    if (error != std::errc() || end != rest.data() + rest.size() || rest.empty() ||
        std::labs(exponent) > 1000) {
      ThrowNotA(DataType::kDecimal, text);
    }
    i = text.size();
  }
  if (i != text.size()) ThrowNotA(DataType::kDecimal, text);
  std::string digits = whole + fraction;
  long point = static_cast<long>(whole.size()) + exponent;
  if (point < 0) {
    // Example: "1E-2" has digits "1" and point -1. One zero is prepended, giving "01" with point
    // 0, and the result is "0.01".
    digits.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  // Example: "1.5E+3" has digits "15" and point 4. Two zeros are appended, giving "1500" with no
  // fraction.
  if (point > static_cast<long>(digits.size())) digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
  std::string int_part = digits.substr(0, static_cast<std::size_t>(point));
  std::string frac_part = digits.substr(static_cast<std::size_t>(point));
  std::size_t nonzero = int_part.find_first_not_of('0');
  // Leading zeros are dropped from the integer part, but trailing fraction zeros stay. Example:
  // "0012.50" becomes "12.50", and ".5" becomes "0.5".
  int_part = nonzero == std::string::npos ? "0" : int_part.substr(nonzero);
  std::string result = int_part;
  if (!frac_part.empty()) result += "." + frac_part;
  // A zero result carries no sign, so "-0.00" becomes "0.00".
  bool is_zero = result.find_first_not_of("0.") == std::string::npos;
  return (is_zero ? "" : sign) + result;
}

// Accepts true/false, t/f and 1/0 in any case, including the "True"/"False" that Text writes.
bool ParseBool(std::string_view text) {
  for (std::string_view yes : {"true", "1", "t"}) {
    if (EqualsNoCase(text, yes)) return true;
  }
  for (std::string_view no : {"false", "0", "f"}) {
    if (EqualsNoCase(text, no)) return false;
  }
  ThrowNotA(DataType::kBoolean, text);
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whitespace inside hex is skipped: some writers wrap long values.
std::string ParseHex(DataType type, std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    int digit = HexDigit(c);
    if (digit < 0) ThrowNotA(type, text);
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high * 16 + digit);
      high = -1;
    }
  }
  // An odd number of hex digits leaves a dangling half-byte and is refused.
  if (high >= 0) ThrowNotA(type, text);
  return bytes;
}

// Writes lowercase digits, two per byte, with no separators.
std::string FormatHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// Reads `count` digits at `pos` into `value`; false when they are not there.
bool ReadNumber(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!IsDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Requires exactly yyyy-mm-dd and a day that exists in that month; February gets 29 days in leap
// years.
bool IsDate(std::string_view text) {
  int year, month, day;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!ReadNumber(text, 0, 4, year) || !ReadNumber(text, 5, 2, month) || !ReadNumber(text, 8, 2, day)) {
    return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= days;
}

// Requires hh:mm:ss, optionally followed by '.' and 1 to 9 fraction digits.
bool IsTime(std::string_view text) {
  int hour, minute, second;
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
  if (!ReadNumber(text, 0, 2, hour) || !ReadNumber(text, 3, 2, minute) || !ReadNumber(text, 6, 2, second)) {
    return false;
  }
  // 24:00:00 is a valid end-of-day time in SQL.
  bool end_of_day = hour == 24 && minute == 0 && second == 0;
  if ((hour > 23 && !end_of_day) || minute > 59 || second > 59) return false;
  if (text.size() == 8) return true;
  std::string_view fraction = text.substr(9);
  // Nine characters means a '.' with no digits after it, so the empty fraction is refused here.
  if (text[8] != '.' || fraction.empty() || fraction.size() > 9) return false;
  for (char c : fraction) {
    if (!IsDigit(c)) return false;
  }
  // 24:00:00 takes a fraction only if every fraction digit is 0.
  return !end_of_day || fraction.find_first_not_of('0') == std::string_view::npos;
}

// Z, +hh, +hhmm or +hh:mm (or -) into "Z" or "+hh:mm"; empty when invalid.
std::string NormalizeZone(std::string_view zone) {
  if (zone == "Z" || zone == "z") return "Z";
  if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-')) return {};
  int hours, minutes = 0;
  if (!ReadNumber(zone, 1, 2, hours)) return {};
  std::string_view rest = zone.substr(3);
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  if (!rest.empty() && (rest.size() != 2 || !ReadNumber(rest, 0, 2, minutes))) return {};
  // Offsets run up to 15 hours. Example: "+0530" becomes "+05:30", and "-08" becomes "-08:00".
  if (hours > 15 || minutes > 59) return {};
  return std::string(zone.substr(0, 3)) + ":" + (minutes < 10 ? "0" : "") + std::to_string(minutes);
}

std::string ParseTimestamp(std::string_view text) {
  std::string_view body = text;
  // A trailing Z is dropped, so the stored form of this type carries no zone.
  if (!body.empty() && (body.back() == 'Z' || body.back() == 'z')) body.remove_suffix(1);
  // A date alone is taken as midnight.
  if (body.size() == 10 && IsDate(body)) return std::string(body) + "T00:00:00";
  if (body.size() < 19 || (body[10] != 'T' && body[10] != ' ') || !IsDate(body.substr(0, 10)) ||
      !IsTime(body.substr(11))) {
    ThrowNotA(DataType::kTimestamp, text);
  }
  std::string result(body);
  // A space separator is stored as 'T'.
  result[10] = 'T';
  return result;
}

std::string ParseTimestampTz(std::string_view text) {
  // The zone sign must come after the 19 characters of "yyyy-mm-ddThh:mm:ss", so the '-' signs of
  // the date cannot count as a zone. Text without a zone finds one of those '-' signs before
  // position 19 and is refused.
  std::size_t zone_start = text.find_last_of("Zz+-");
  if (zone_start == std::string_view::npos || zone_start < 19) ThrowNotA(DataType::kTimestampTz, text);
  std::string zone = NormalizeZone(text.substr(zone_start));
  std::string_view local = text.substr(0, zone_start);
  if (zone.empty() || (local[10] != 'T' && local[10] != ' ') || !IsDate(local.substr(0, 10)) ||
      !IsTime(local.substr(11))) {
    ThrowNotA(DataType::kTimestampTz, text);
  }
  std::string result(local);
  result[10] = 'T';
  return result + zone;
}

// Braces are optional and hyphens are ignored wherever they stand. Exactly 32 hex digits are
// required; they are lowercased and regrouped as 8-4-4-4-12.
std::string ParseUuid(std::string_view text) {
  std::string_view body = text;
  if (body.size() >= 2 && body.front() == '{' && body.back() == '}') body = body.substr(1, body.size() - 2);
  std::string hex;
  for (char c : body) {
    if (c == '-') continue;
    if (HexDigit(c) < 0) ThrowNotA(DataType::kUuid, text);
    hex += LowerAscii(c);
  }
  if (hex.size() != 32) ThrowNotA(DataType::kUuid, text);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
         "-" + hex.substr(20);
}

}  // namespace

// The names appear in error messages from this file and from callers.
std::string_view TypeName(DataType type) {
  switch (type) {
    case DataType::kText: return "text";
    case DataType::kInt16: return "16-bit integer";
    case DataType::kInt32: return "32-bit integer";
    case DataType::kInt64: return "64-bit integer";
    case DataType::kFloat32: return "4-byte float";
    case DataType::kFloat64: return "8-byte float";
    case DataType::kDecimal: return "decimal number";
    case DataType::kBoolean: return "boolean";
    case DataType::kBinary: return "hex binary";
    case DataType::kDate: return "date (yyyy-mm-dd)";
    case DataType::kTime: return "time (hh:mm:ss)";
    case DataType::kTimestamp: return "timestamp (yyyy-mm-ddThh:mm:ss)";
    case DataType::kTimestampTz: return "timestamp with time zone";
    case DataType::kUuid: return "uuid";
  }
  return "value";
}

Variant Variant::Null(DataType type) { return Variant(type, std::monostate{}); }

Variant Variant::FromText(std::string text) { return Variant(DataType::kText, std::move(text)); }

Variant Variant::FromInt(std::int64_t value, DataType type) {
  if (!IsIntegerType(type)) throw Error("FromInt needs an integer type");
  // Example: 70000 as kInt16 throws as out of range.
  CheckIntRange(type, value, std::to_string(value));
  return Variant(type, value);
}

Variant Variant::FromDouble(double value, DataType type) {
  if (!IsFloatType(type)) throw Error("FromDouble needs a float type");
  // A 4-byte value is rounded through float, so the stored double equals what such a column holds.
  return Variant(type, type == DataType::kFloat32 ? static_cast<double>(static_cast<float>(value)) : value);
}

Variant Variant::FromBool(bool value) { return Variant(DataType::kBoolean, value); }

Variant Variant::FromBytes(std::string bytes) { return Variant(DataType::kBinary, std::move(bytes)); }

Variant Variant::Parse(DataType type, std::string_view text) {
  switch (type) {
    case DataType::kText: return Variant(type, std::string(text));
    case DataType::kInt16:
    case DataType::kInt32:
    case DataType::kInt64: return Variant(type, ParseInt(type, text));
    case DataType::kFloat32:
    case DataType::kFloat64: return Variant(type, ParseFloat(type, text));
    case DataType::kDecimal: return Variant(type, ParseDecimal(text));
    case DataType::kBoolean: return Variant(type, ParseBool(text));
    case DataType::kBinary: return Variant(type, ParseHex(type, text));
    case DataType::kDate:
      if (!IsDate(text)) ThrowNotA(type, text);
      return Variant(type, std::string(text));
    case DataType::kTime:
      if (!IsTime(text)) ThrowNotA(type, text);
      return Variant(type, std::string(text));
    case DataType::kTimestamp: return Variant(type, ParseTimestamp(text));
    case DataType::kTimestampTz: return Variant(type, ParseTimestampTz(text));
    case DataType::kUuid: return Variant(type, ParseUuid(text));
  }
  // Reached only for a value outside the listed enumerators.
  ThrowNotA(type, text);
}

// A null gives empty text, a boolean gives "True" or "False", and binary gives lowercase hex; any
// other string form is returned as stored.
std::string Variant::Text() const {
  if (IsNull()) return {};
  if (const auto* number = std::get_if<std::int64_t>(&value_)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(&value_)) return FormatFloat(type_, *real);
  if (const auto* flag = std::get_if<bool>(&value_)) return *flag ? "True" : "False";
  const auto& bytes = std::get<std::string>(value_);
  return type_ == DataType::kBinary ? FormatHex(bytes) : bytes;
}

std::int64_t Variant::AsInt() const {
  // Booleans read as 1 or 0, which is how Bind passes them to SQLite.
  if (const auto* flag = std::get_if<bool>(&value_)) return *flag ? 1 : 0;
  if (const auto* number = std::get_if<std::int64_t>(&value_)) return *number;
  throw Error("The " + std::string(TypeName(type_)) + " value is not an integer");
}

double Variant::AsDouble() const {
  if (const auto* real = std::get_if<double>(&value_)) return *real;
  throw Error("The " + std::string(TypeName(type_)) + " value is not a float");
}

bool Variant::AsBool() const {
  if (const auto* flag = std::get_if<bool>(&value_)) return *flag;
  throw Error("The " + std::string(TypeName(type_)) + " value is not a boolean");
}

// Returns any string-held value, not only binary: decimals, dates and uuids give their canonical
// text.
const std::string& Variant::Bytes() const {
  if (const auto* bytes = std::get_if<std::string>(&value_)) return *bytes;
  throw Error("The " + std::string(TypeName(type_)) + " value is not kept as text");
}

Variant Variant::ConvertTo(DataType target) const {
  if (type_ == target) return *this;
  if (IsNull()) return Null(target);
  // Text becomes binary byte for byte, without hex decoding; binary becomes text only when its
  // bytes are valid UTF-8.
  if (type_ == DataType::kText && target == DataType::kBinary) return FromBytes(Bytes());
  if (type_ == DataType::kBinary && target == DataType::kText) {
    if (!IsValidUtf8(Bytes())) throw Error("Binary data that is not UTF-8 text cannot go into a text column");
    return FromText(Bytes());
  }
  // A boolean goes through "1" or "0", so it becomes 1 as an integer or "1" as a decimal. To text,
  // it takes the general path and becomes "True" or "False".
  if (type_ == DataType::kBoolean && target != DataType::kText) return Parse(target, AsBool() ? "1" : "0");
  if (IsFloatType(type_) && IsFloatType(target)) {
    // Widening is exact; narrowing rounds as the target column would, but a
    // finite value beyond its range is refused rather than made infinite.
    double value = AsDouble();
    // Example: 1e39 converted to a 4-byte float throws, while INF and NaN pass through. The check
    // also runs when widening, where a stored 4-byte value is always within range.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
      throw Error("The value " + Text() + " is out of range for a " + std::string(TypeName(target)));
    }
    return FromDouble(value, target);
  }
  // Every other conversion goes through the canonical text, whose parsers
  // refuse whatever would change the value (fractions, range, format).
  try {
    // Example: the float 1.5 converted to a 32-bit integer gives Text "1.5", which ParseInt
    // refuses at the '.'.
    return Parse(target, Text());
  } catch (const Error& error) {
    throw Error("Cannot convert the " + std::string(TypeName(type_)) + " value to a " +
                std::string(TypeName(target)) + ": " + error.what());
  }
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 110xxxxx for 2 bytes, 1110xxxx for 3 and 11110xxx
    // for 4. Any other high byte gives 0 and is refused.
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3 and 0x07 for 4.
    std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and code points beyond U+10FFFF. Example: C0 80 decodes
    // to 0, below 0x80 for a two-byte sequence, so it is refused.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace qs::data
