#include "dataaccess/rowset_xml_format.h"

#include <map>

namespace qs::data::rowset_xml {

WrittenType WrittenTypeOf(DataType type) {
  switch (type) {
    case DataType::kText: return {"string", "", 0};
    case DataType::kInt16: return {"i2", "", 2};
    case DataType::kInt32: return {"int", "", 4};
    case DataType::kInt64: return {"i8", "", 8};
    case DataType::kFloat32: return {"r4", "", 4};
    case DataType::kFloat64: return {"float", "", 8};
    case DataType::kDecimal: return {"number", "numeric", 19};
    case DataType::kBoolean: return {"boolean", "", 2};
    case DataType::kBinary: return {"bin.hex", "", 0};
    case DataType::kDate: return {"date", "", 6};
    case DataType::kTime: return {"time", "", 6};
    case DataType::kTimestamp: return {"dateTime", "timestamp", 16};
    case DataType::kTimestampTz: return {"dateTime.tz", "", 16};
    case DataType::kUuid: return {"uuid", "", 16};
  }
  return {"string", "", 0};
}

std::optional<DataType> ReadType(std::string_view dt_type) {
  static const std::map<std::string_view, DataType> kTypes = {
      {"string", DataType::kText},        {"char", DataType::kText},
      {"i1", DataType::kInt16},           {"ui1", DataType::kInt16},
      {"i2", DataType::kInt16},           {"ui2", DataType::kInt32},
      {"int", DataType::kInt32},          {"i4", DataType::kInt32},
      {"ui4", DataType::kInt64},          {"i8", DataType::kInt64},
      {"ui8", DataType::kDecimal},        {"r4", DataType::kFloat32},
      {"float", DataType::kFloat64},      {"r8", DataType::kFloat64},
      {"number", DataType::kDecimal},     {"fixed.14.4", DataType::kDecimal},
      {"boolean", DataType::kBoolean},    {"bin.hex", DataType::kBinary},
      {"date", DataType::kDate},          {"time", DataType::kTime},
      {"dateTime", DataType::kTimestamp}, {"dateTime.tz", DataType::kTimestampTz},
      {"uuid", DataType::kUuid},
  };
  if (dt_type.empty()) return DataType::kText;
  auto found = kTypes.find(dt_type);
  if (found == kTypes.end()) return std::nullopt;
  return found->second;
}

bool IsPlainXmlName(std::string_view name) {
  if (name.empty()) return false;
  auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!is_letter(name.front())) return false;
  for (char c : name) {
    if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace qs::data::rowset_xml
