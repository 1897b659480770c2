#pragma once
// What a result set tells about one of its columns.

#include <cstdint>
#include <string>

#include "dataaccess/variant.h"

namespace qs::data {

struct Column {
  std::string name;
  DataType type = DataType::kText;
  std::int64_t max_length = 0;  // declared length of text or binary; 0 when none
  int precision = 0;            // exact decimals: digits in all, 0 when not declared
  int scale = 0;                // exact decimals: digits after the point
  bool nullable = true;
  bool key_column = false;
  bool autoincrement = false;
  // Values keep the type they come with (SQLite columns declared without a
  // type); `type` is then only the type of the first value.
  bool dynamic_type = false;
  // The table column the values come from; empty for computed columns.
  std::string base_schema;
  std::string base_table;
  std::string base_column;
};

}  // namespace qs::data
