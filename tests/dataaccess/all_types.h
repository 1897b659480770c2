#pragma once
// A table with a column of every supported type, the same on both backends,
// with rows of ordinary values, nulls, empty values and range limits; and the
// steps of a save/load round trip through the layer.

#include <string>
#include <vector>

#include "dataaccess/connection.h"
#include "dataaccess/variant.h"

namespace qs::testing {

enum class BackendKind { kSqlite, kPostgres };

struct TypeCase {
  std::string column;
  std::string sqlite_declaration;
  data::DataType sqlite_type;
  std::string postgres_declaration;
  data::DataType postgres_type;
  std::vector<data::Variant> values;  // one per row, in the PostgreSQL type
};

const std::vector<TypeCase>& AllTypeCases();
std::size_t AllTypesRowCount();

// Creates `table` with every case's column in `kind`'s declaration.
void CreateAllTypesTable(data::Connection& connection, BackendKind kind, const std::string& table);
// The rows as `kind` gives them back: each value in that backend's type.
std::vector<std::vector<data::Variant>> ExpectedRows(BackendKind kind);

// Posts `rows` into `table` through a dataset opened on the table.
void PostRows(data::Connection& connection, const std::string& table,
              const std::vector<std::vector<data::Variant>>& rows);
// Every row of `sql`, read through a dataset.
std::vector<std::vector<data::Variant>> ReadRows(data::Connection& connection, const std::string& sql);
// Loads `path` and posts its rows into `table`.
void ImportFile(data::Connection& connection, const std::string& path, const std::string& table);
// Saves the result of `sql` to `path`.
void ExportQuery(data::Connection& connection, const std::string& sql, const std::string& path);
// Every row of a saved file.
std::vector<std::vector<data::Variant>> ReadFile(data::Connection& connection, const std::string& path);

// Inserts ids 1, 2, 1, 3 into a new table (id, name) in one transaction, each
// in a savepoint; the duplicate is rolled back to its savepoint alone.
void PostWithSavepoints(data::Connection& connection, const std::string& table);

}  // namespace qs::testing
