/*
 * Holds a fixed list of column cases, each with a SQLite and a PostgreSQL declaration, the type
 * each backend reads back, and one value per row. The helpers build a table from that list, work
 * out the rows each backend should return, and move rows through a DataSet by posting, reading,
 * saving and loading files. A round trip creates the table, posts ExpectedRows(kPostgres) or
 * imports a file, reads back with ReadRows or ReadFile, and compares the result with ExpectedRows
 * of that backend. All helpers match values to fields by index, so row order follows column order.
 */
#include "tests/dataaccess/all_types.h"

#include <limits>

#include "dataaccess/dataset.h"
#include "dataaccess/query.h"
#include "platform/error.h"
#include "tests/dataaccess/database_fixture.h"

namespace qs::testing {

using data::DataType;
using data::Variant;

namespace {

// Short builders that keep the case table below readable.
Variant Null(DataType type) { return Variant::Null(type); }
Variant Int(std::int64_t value, DataType type) { return Variant::FromInt(value, type); }
Variant Float(double value, DataType type) { return Variant::FromDouble(value, type); }
Variant Of(DataType type, const char* text) { return Variant::Parse(type, text); }

// Reads from the current cursor position to Eof without calling First, so callers pass a dataset
// that has just been opened or loaded. Each row holds FieldCount variants in field order.
std::vector<std::vector<Variant>> ReadAll(data::DataSet& source) {
  std::vector<std::vector<Variant>> rows;
  for (; !source.Eof(); source.Next()) {
    rows.emplace_back();
    for (std::size_t i = 0; i < source.FieldCount(); ++i) rows.back().push_back(source.Fields(i).AsVariant());
  }
  return rows;
}

}  // namespace

// The function-local static is built once, on the first call, and every later call returns the
// same vector. CreateAllTypesTable relies on that when it compares addresses.
const std::vector<TypeCase>& AllTypeCases() {
  constexpr auto kInf = std::numeric_limits<double>::infinity();
  constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
  constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
  // Each case's four values run in this order: an ordinary value, a null, then an empty value or a
  // range limit, then another limit. On SQLite an INTEGER column reads back as kInt64, so c_int2's
  // -32768 is expected as an Int64.
  static const std::vector<TypeCase> cases = {
      {"c_int2", "INTEGER", DataType::kInt64, "smallint", DataType::kInt16,
       {Int(-32768, DataType::kInt16), Null(DataType::kInt16), Int(0, DataType::kInt16), Int(32767, DataType::kInt16)}},
      {"c_int4", "INTEGER", DataType::kInt64, "integer", DataType::kInt32,
       {Int(123456, DataType::kInt32), Null(DataType::kInt32), Int(-2147483648LL, DataType::kInt32),
        Int(2147483647, DataType::kInt32)}},
      {"c_int8", "BIGINT", DataType::kInt64, "bigint", DataType::kInt64,
       {Int(1, DataType::kInt64), Null(DataType::kInt64), Int(kInt64Min, DataType::kInt64), Int(kInt64Max, DataType::kInt64)}},
      {"c_float4", "REAL", DataType::kFloat64, "real", DataType::kFloat32,
       {Float(1.5, DataType::kFloat32), Null(DataType::kFloat32), Float(-0.1, DataType::kFloat32),
        Float(3.4028235e38, DataType::kFloat32)}},
      {"c_float8", "DOUBLE PRECISION", DataType::kFloat64, "double precision", DataType::kFloat64,
       {Float(0.1, DataType::kFloat64), Null(DataType::kFloat64), Float(-1.7976931348623157e308, DataType::kFloat64),
        Float(kInf, DataType::kFloat64)}},
      {"c_decimal", "DECIMAL(20,6)", DataType::kDecimal, "numeric", DataType::kDecimal,
       {Of(DataType::kDecimal, "-12345.678"), Null(DataType::kDecimal), Of(DataType::kDecimal, "0"),
        Of(DataType::kDecimal, "98765432109.5")}},
      {"c_bool", "BOOLEAN", DataType::kBoolean, "boolean", DataType::kBoolean,
       {Variant::FromBool(true), Null(DataType::kBoolean), Variant::FromBool(false), Variant::FromBool(true)}},
      {"c_text", "TEXT", DataType::kText, "text", DataType::kText,
       {Variant::FromText("中文 and ASCII"), Null(DataType::kText), Variant::FromText(""),
        Variant::FromText("quote ' \" & < > tab\t lf\n cr\r end")}},
      {"c_varchar", "VARCHAR(50)", DataType::kText, "varchar(50)", DataType::kText,
       {Variant::FromText("名称"), Null(DataType::kText), Variant::FromText(""), Variant::FromText("x")}},
      {"c_binary", "BLOB", DataType::kBinary, "bytea", DataType::kBinary,
       {Variant::FromBytes(std::string("\x00\x01\xfe\xff", 4)), Null(DataType::kBinary), Variant::FromBytes(""),
        Variant::FromBytes("text-like bytes")}},
      {"c_date", "DATE", DataType::kDate, "date", DataType::kDate,
       {Of(DataType::kDate, "2024-02-29"), Null(DataType::kDate), Of(DataType::kDate, "0001-01-01"),
        Of(DataType::kDate, "9999-12-31")}},
      {"c_time", "TIME", DataType::kTime, "time", DataType::kTime,
       {Of(DataType::kTime, "23:59:59.123456"), Null(DataType::kTime), Of(DataType::kTime, "00:00:00"),
        Of(DataType::kTime, "12:00:00")}},
      {"c_timestamp", "TIMESTAMP", DataType::kTimestamp, "timestamp", DataType::kTimestamp,
       {Of(DataType::kTimestamp, "2024-02-29T12:34:56.123456"), Null(DataType::kTimestamp),
        Of(DataType::kTimestamp, "1970-01-01T00:00:00"), Of(DataType::kTimestamp, "2999-12-31T23:59:59")}},
      {"c_timestamptz", "TIMESTAMPTZ", DataType::kTimestampTz, "timestamptz", DataType::kTimestampTz,
       {Of(DataType::kTimestampTz, "2024-02-29T12:34:56+00:00"), Null(DataType::kTimestampTz),
        Of(DataType::kTimestampTz, "2000-01-01T00:00:00.5+00:00"), Of(DataType::kTimestampTz, "2038-01-19T03:14:08+00:00")}},
      {"c_uuid", "UUID", DataType::kUuid, "uuid", DataType::kUuid,
       {Of(DataType::kUuid, "8ac68d3d-8a09-4403-8860-d0e494bbe894"), Null(DataType::kUuid),
        Of(DataType::kUuid, "00000000-0000-0000-0000-000000000000"), Of(DataType::kUuid, "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}")}},
  };
  return cases;
}

// Four, taken from the first case; ExpectedRows indexes values[row] in every case up to this
// count.
std::size_t AllTypesRowCount() { return AllTypeCases().front().values.size(); }

void CreateAllTypesTable(data::Connection& connection, BackendKind kind, const std::string& table) {
  std::string sql = "CREATE TABLE " + data::QuoteIdentifier(table) + " (";
  for (const TypeCase& type_case : AllTypeCases()) {
    // A comma goes before every column except the first, which gives for example (c_int2 INTEGER,
    // c_int4 INTEGER, ...) on SQLite.
    if (&type_case != &AllTypeCases().front()) sql += ", ";
    sql += type_case.column + " " +
           (kind == BackendKind::kSqlite ? type_case.sqlite_declaration : type_case.postgres_declaration);
  }
  Exec(connection, sql + ")");
}

// Turns the per-column cases into rows, converting each value to the type the backend returns. On
// SQLite, c_float4's 1.5 as kFloat32 becomes kFloat64, and c_int4's values become kInt64.
std::vector<std::vector<Variant>> ExpectedRows(BackendKind kind) {
  std::vector<std::vector<Variant>> rows(AllTypesRowCount());
  for (const TypeCase& type_case : AllTypeCases()) {
    DataType type = kind == BackendKind::kSqlite ? type_case.sqlite_type : type_case.postgres_type;
    for (std::size_t row = 0; row < rows.size(); ++row) rows[row].push_back(type_case.values[row].ConvertTo(type));
  }
  return rows;
}

// Opening "select * from" the table yields an editable dataset whose fields are the table's
// columns. Value i of each row goes into field i, one Append and Post per row.
void PostRows(data::Connection& connection, const std::string& table, const std::vector<std::vector<Variant>>& rows) {
  data::DataSet target(connection);
  target.SetCommandText("select * from " + data::QuoteIdentifier(table));
  target.Open();
  for (const auto& row : rows) {
    target.Append();
    for (std::size_t i = 0; i < row.size(); ++i) target.Fields(i).SetAsVariant(row[i]);
    target.Post();
  }
}

std::vector<std::vector<Variant>> ReadRows(data::Connection& connection, const std::string& sql) {
  data::DataSet source(connection);
  source.SetCommandText(sql);
  source.Open();
  return ReadAll(source);
}

void ImportFile(data::Connection& connection, const std::string& path, const std::string& table) {
  data::DataSet source(connection);
  source.LoadFromFile(path);
  data::DataSet target(connection);
  target.SetCommandText("select * from " + data::QuoteIdentifier(table));
  target.Open();
  // First is called explicitly before the loop. Only the target's FieldCount fields are copied, by
  // index, so the file needs at least that many fields in the table's order.
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    for (std::size_t i = 0; i < target.FieldCount(); ++i) target.Fields(i).SetAsVariant(source.Fields(i).AsVariant());
    target.Post();
  }
}

void ExportQuery(data::Connection& connection, const std::string& sql, const std::string& path) {
  data::DataSet source(connection);
  source.SetCommandText(sql);
  source.Open();
  source.SaveToFile(path);
}

std::vector<std::vector<Variant>> ReadFile(data::Connection& connection, const std::string& path) {
  data::DataSet source(connection);
  source.LoadFromFile(path);
  return ReadAll(source);
}

// The ids 1, 2, 1, 3 break the primary key on the second 1.
void PostWithSavepoints(data::Connection& connection, const std::string& table) {
  Exec(connection, "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, name TEXT)");
  connection.BeginTransaction();
  data::Query insert(connection);
  insert.SetSQL("INSERT INTO " + table + " (id, name) VALUES (:id, :name)");
  for (std::int64_t id : {1, 2, 1, 3}) {
    // A new savepoint for each row lets a failing insert be undone alone, without ending the
    // surrounding transaction.
    connection.Savepoint("record");
    insert.Parameters().ParamByName("id").value = Variant::FromInt(id);
    insert.Parameters().ParamByName("NAME").value = Variant::FromText("row " + std::to_string(id));
    try {
      insert.ExecSQL();
      connection.ReleaseSavepoint("record");
    } catch (const Error&) {
      // In SQL, ROLLBACK TO keeps the savepoint, so it is released afterwards as well. Otherwise
      // each failure would leave one more nested "record" savepoint open.
      connection.RollbackToSavepoint("record");
      connection.ReleaseSavepoint("record");
    }
  }
  // Commits ids 1, 2 and 3, named "row 1", "row 2" and "row 3"; the duplicate leaves nothing
  // behind.
  connection.Commit();
}

}  // namespace qs::testing
