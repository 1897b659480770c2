#pragma once
// The inside of the layer: what one database client offers the connection and
// its datasets. Nothing here names a client library, so the public headers can
// include it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dataaccess/column.h"
#include "dataaccess/variant.h"

namespace qs::data {

// A forward-only stream of rows.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const std::vector<Column>& Columns() const = 0;
  // Fills `row` with the next row; false after the last one.
  virtual bool Fetch(std::vector<Variant>& row) = 0;
  // The number of rows of the whole result, found without keeping rows and
  // without moving this stream.
  virtual std::int64_t CountRows() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Runs a statement that returns rows; the stream reads them as it goes.
  // Parameters are written as `Placeholder(i)` in `sql`.
  virtual std::unique_ptr<RowSource> Query(const std::string& sql, const std::vector<Variant>& params) = 0;
  // Runs a statement and drops whatever rows it returns.
  virtual void Execute(const std::string& sql, const std::vector<Variant>& params) = 0;
  // Inserts `rows` into `quoted_table`, value k of each row into column
  // `quoted_columns[k]` (at least one), each value already of its column's
  // type. Far fewer steps than one Execute per row. An Error stops it; rows
  // before the failing one may be in the table, so callers that go on after
  // a failure run it inside a savepoint.
  virtual void InsertRows(const std::string& quoted_table, const std::vector<std::string>& quoted_columns,
                          const std::vector<std::vector<Variant>>& rows) = 0;
  // Tables and views, no system tables, in creation order.
  virtual std::vector<std::string> TableNames() = 0;
  // Moves every sequence owned by a column of `quoted_table` past the
  // column's largest value, so the next insert that draws on it does not
  // collide with restored rows. Nothing to do where ids follow the rows.
  virtual void MoveSequencesPastRows(const std::string& /*quoted_table*/) {}
  // The text that stands for parameter `index` (from 0) in this client's SQL.
  virtual std::string Placeholder(std::size_t index) const = 0;
};

// Opens the SQLite database file at `path`; a missing file is an error.
std::unique_ptr<Backend> OpenSqliteBackend(const std::string& path);
// Opens a PostgreSQL connection from libpq keyword/value pairs.
std::unique_ptr<Backend> OpenPostgresBackend(const std::vector<std::pair<std::string, std::string>>& keywords);

}  // namespace qs::data
