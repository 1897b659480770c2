/*
 * Builds the demo SQLite file. It first reserves the path with an exclusive create, then, in one
 * transaction, runs kSchema and inserts numbered rows into Test and one row per AllTypesRows entry
 * into AllTypes through a reused parameterised Query. Any failure after the path has been reserved
 * deletes the file.
 */
#include "cli/demo_database.h"

#include <cerrno>
#include <cstdio>

#include "dataaccess/connection.h"
#include "dataaccess/query.h"
#include "platform/error.h"

namespace qs::cli {
namespace {

using data::DataType;
using data::Variant;

// Two CREATE statements in one text, separated by ';', which Fill runs with a single Command
// Execute.
constexpr const char* kSchema =
    "CREATE TABLE Test (ID VARCHAR(50), Name VARCHAR(50), Content VARCHAR(100));"
    "CREATE TABLE AllTypes (c_integer INTEGER, c_real REAL, c_decimal DECIMAL(12,2), c_boolean BOOLEAN,"
    " c_text TEXT, c_blob BLOB, c_date DATE, c_time TIME, c_timestamp TIMESTAMP, c_timestamptz TIMESTAMPTZ,"
    " c_uuid UUID)";

// Ordinary values with Chinese text, a row of nulls, and edge values (empty
// text and binary, limits of the ranges).
std::vector<std::vector<Variant>> AllTypesRows() {
  auto parse = [](DataType type, const char* text) { return Variant::Parse(type, text); };
  std::vector<Variant> nulls;
  // Eleven types in the same order as the AllTypes columns, so the row of nulls is typed column by
  // column.
  for (DataType type : {DataType::kInt64, DataType::kFloat64, DataType::kDecimal, DataType::kBoolean, DataType::kText,
                        DataType::kBinary, DataType::kDate, DataType::kTime, DataType::kTimestamp,
                        DataType::kTimestampTz, DataType::kUuid}) {
    nulls.push_back(Variant::Null(type));
  }
  // Three rows, each with eleven values ordered like the parameters :a to :k, which Fill binds by
  // position.
  return {
      {Variant::FromInt(42), Variant::FromDouble(3.14159), parse(DataType::kDecimal, "1234.5"), Variant::FromBool(true),
       Variant::FromText("数据库备份与恢复"), Variant::FromBytes(std::string("\x00\x01\xfe\xff", 4)),
       parse(DataType::kDate, "2024-02-29"), parse(DataType::kTime, "08:15:27"),
       parse(DataType::kTimestamp, "2024-02-29T08:15:27.5"), parse(DataType::kTimestampTz, "2024-02-29T08:15:27+08:00"),
       parse(DataType::kUuid, "8ac68d3d-8a09-4403-8860-d0e494bbe894")},
      nulls,
      {Variant::FromInt(-9223372036854775807LL - 1), Variant::FromDouble(-1e-300), parse(DataType::kDecimal, "-0.01"),
       Variant::FromBool(false), Variant::FromText(""), Variant::FromBytes(""), parse(DataType::kDate, "0001-01-01"),
       parse(DataType::kTime, "23:59:59.999999"), parse(DataType::kTimestamp, "9999-12-31T23:59:59"),
       parse(DataType::kTimestampTz, "1970-01-01T00:00:00Z"), parse(DataType::kUuid, "00000000-0000-0000-0000-000000000000")},
  };
}

void Fill(data::Connection& connection, int rows) {
  data::Command create(connection);
  create.SetCommandText(kSchema);
  create.Execute();
  data::Query insert(connection);
  insert.SetSQL("INSERT INTO Test (ID, Name, Content) VALUES (:ID, :Name, :Content)");
  for (int i = 1; i <= rows; ++i) {
    char id[16];
    // %.3d pads to at least three digits: 7 gives "007" and 1234 gives "1234"; 16 bytes hold any
    // int.
    std::snprintf(id, sizeof id, "%.3d", i);
    insert.Parameters().ParamByName("ID").value = Variant::FromText(id);
    insert.Parameters().ParamByName("Name").value = Variant::FromText("测试添加");
    insert.Parameters().ParamByName("Content").value = Variant::FromText("添加测试数据");
    insert.ExecSQL();
  }
  insert.SetSQL("INSERT INTO AllTypes VALUES (:a, :b, :c, :d, :e, :f, :g, :h, :i, :j, :k)");
  for (const auto& row : AllTypesRows()) {
    // Parameters are set by index, so row[i] goes to the i-th parameter in the INSERT text.
    for (std::size_t i = 0; i < row.size(); ++i) insert.Parameters()[i].value = row[i];
    insert.ExecSQL();
  }
}

}  // namespace

void CreateDemoDatabase(const std::string& path, int rows) {
  // "x": the file is created here or not at all, never overwritten.
  std::FILE* file = std::fopen(path.c_str(), "wx");
  // The errno from fopen is read before any other call can change it; an existing file gets its
  // own message and is never touched.
  if (file == nullptr) {
    if (errno == EEXIST) throw Error(path + " already exists: choose another name or remove it first");
    ThrowSystemError("Cannot create " + path, errno);
  }
  // The handle only reserves the path; the empty file is closed so that SQLite can open it.
  std::fclose(file);
  try {
    data::Connection connection("Provider=SQLite;Data Source=\"" + path + "\"");
    connection.BeginTransaction();
    Fill(connection, rows);
    connection.Commit();
  } catch (...) {
    std::remove(path.c_str());
    throw;
  }
}

}  // namespace qs::cli
