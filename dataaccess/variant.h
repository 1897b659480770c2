#pragma once
// A database value that carries its type and its null. Every value has a
// canonical text form (Text()), which is also its form in saved result sets:
// integers and exact decimals in plain decimal notation, floats in the
// shortest form that reads back to the same bits, booleans True/False, binary
// as lowercase hex, dates yyyy-mm-dd, times hh:mm:ss[.ffffff], timestamps
// yyyy-mm-ddThh:mm:ss[.ffffff], timestamps with a zone with +hh:mm or Z, uuids
// lowercase with hyphens. Exact decimals are kept as text, never as double.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qs::data {

enum class DataType {
  kText,
  kInt16,
  kInt32,
  kInt64,
  kFloat32,
  kFloat64,
  kDecimal,
  kBoolean,
  kBinary,
  kDate,
  kTime,
  kTimestamp,
  kTimestampTz,
  kUuid,
};

// A short English name of the type for messages ("integer", "date", ...).
std::string_view TypeName(DataType type);

class Variant {
 public:
  // A null text value.
  Variant() = default;

  static Variant Null(DataType type);
  static Variant FromText(std::string text);
  static Variant FromInt(std::int64_t value, DataType type = DataType::kInt64);
  static Variant FromDouble(double value, DataType type = DataType::kFloat64);
  static Variant FromBool(bool value);
  static Variant FromBytes(std::string bytes);
  // Reads the canonical text form of `type` (and the common variants that
  // other writers use); throws Error when `text` is not a value of the type.
  static Variant Parse(DataType type, std::string_view text);

  DataType type() const { return type_; }
  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

  // Canonical text; empty for null.
  std::string Text() const;
  // The stored forms; each throws Error when the value holds another kind.
  std::int64_t AsInt() const;     // integer types and booleans
  double AsDouble() const;        // floats
  bool AsBool() const;            // booleans
  const std::string& Bytes() const;  // text, binary and every text-kept type

  // The same value as `target`, or Error when it does not fit (out of range,
  // fraction into an integer, text that is not a value of the type). Null
  // stays null. Text and binary convert as raw bytes (text must be UTF-8).
  Variant ConvertTo(DataType target) const;

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  Variant(DataType type, std::variant<std::monostate, std::int64_t, double, bool, std::string> value)
      : type_(type), value_(std::move(value)) {}

  DataType type_ = DataType::kText;
  std::variant<std::monostate, std::int64_t, double, bool, std::string> value_;
};

// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace qs::data
