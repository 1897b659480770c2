#pragma once
// Names of the rowset XML persistence format that the writer and the reader
// share: namespaces and the mapping between data types and dt:type names.
// The format is described in docs/rowset-xml.md.

#include <optional>
#include <string>
#include <string_view>

#include "dataaccess/variant.h"

namespace qs::data::rowset_xml {

inline constexpr std::string_view kSchemaNamespace = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
inline constexpr std::string_view kDatatypeNamespace = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
inline constexpr std::string_view kRowsetNamespace = "urn:schemas-microsoft-com:rowset";
inline constexpr std::string_view kRowNamespace = "#RowsetSchema";

// How a type is declared in s:datatype.
struct WrittenType {
  std::string_view dt_type;
  std::string_view dbtype;     // rs:dbtype, empty when none
  long long fixed_length = 0;  // dt:maxLength of fixed-size types, else 0
};
WrittenType WrittenTypeOf(DataType type);

// The type that a dt:type name (and rs:dbtype) stands for; nullopt when the
// name is unknown. An absent dt:type means text.
std::optional<DataType> ReadType(std::string_view dt_type);

// True for names that can stand as a z:row attribute as they are.
bool IsPlainXmlName(std::string_view name);

}  // namespace qs::data::rowset_xml
