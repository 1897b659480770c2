#pragma once
// A dataset: the rows of a query, or of a saved result file, read forward as a
// stream so that memory does not grow with the number of rows.
//
// Cursor: Open stands on the first row. Next reads the next row; Eof() is true
// past the last row and on an empty result (Eof, not EOF, which <cstdio>
// takes). First starts the stream again (the query runs again, the file is
// read again) unless the cursor already stands on the first row. Last reads
// through to the last row and stands there.
//
// RecordCount: a separate count that keeps no rows and leaves the cursor
// where it is: on SQLite a second run of the statement, stepped without
// reading values; on PostgreSQL "SELECT count(*)" over the query; for a file,
// a second reading of the file. It is taken once per Open and kept.
//
// New rows: Append starts a row on a dataset opened on a table (every column
// comes from one table), Fields(i).SetAsVariant fills it, Post inserts it with
// bound parameters into the quoted table, each value converted to its
// column's type first; Cancel drops it. PostRows inserts many rows at once,
// each value converted as Post converts it, in far fewer steps (on
// PostgreSQL, one statement per few hundred rows, not one per row). A dataset
// loaded from a file takes no new rows: its table names come from the file,
// not from the connection.
//
// On PostgreSQL an open dataset is a server cursor that outlives transactions;
// close datasets before a commit, or the server copies the rest of their
// results at the commit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataaccess/column.h"
#include "dataaccess/variant.h"

namespace qs::data {

class Backend;
class Connection;
class DataSet;
class RowSource;

class Field {
 public:
  const std::string& FieldName() const;
  const Column& column() const;
  // The current row's value; null when there is no row.
  const Variant& AsVariant() const;
  // Only while a new row is being filled (after Append).
  void SetAsVariant(const Variant& value);
  // The value's text; empty text when there is no row or it is null.
  std::string AsString() const;
  bool IsNull() const { return AsVariant().IsNull(); }

 private:
  friend class DataSet;
  Field(DataSet& owner, std::size_t index) : owner_(&owner), index_(index) {}

  DataSet* owner_;
  std::size_t index_;
};

class DataSet {
 public:
  // The connection is referenced, not owned; it must outlive the dataset.
  explicit DataSet(Connection& connection);
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const std::string& CommandText() const { return command_text_; }
  void SetCommandText(std::string sql) { command_text_ = std::move(sql); }

  // Runs the command text; the cursor stands on the first row.
  void Open();
  void Close();
  bool Active() const { return source_ != nullptr; }
  // Runs the query (or reads the file) again; the cursor is on the first row.
  void Requery();

  std::int64_t RecordCount();
  void First();
  void Last();
  void Next();
  bool Eof() const { return eof_; }

  std::size_t FieldCount() const { return fields_.size(); }
  // Columns in select-list (or saved) order; Error when out of range.
  Field& Fields(std::size_t index);
  // Compared without regard to case; Error when there is no such field.
  Field& FieldByName(const std::string& name);

  void Append();
  void Post();
  void Cancel();
  // Inserts `rows`: value k of each row goes into field `fields[k]`; a field
  // named twice takes the later value, as SetAsVariant would leave it; the
  // other columns take their defaults. Not while a new row is being filled.
  // An Error stops it and may leave some rows in the table (SQLite) or the
  // transaction aborted (PostgreSQL): to go on after a failure, run it inside
  // a savepoint and roll back to it.
  void PostRows(const std::vector<std::size_t>& fields, const std::vector<std::vector<Variant>>& rows);

  // Replaces `path` by every row of the open result, from the first, in the
  // rowset XML format; afterwards the cursor stands past the last row.
  // Returns the number of rows written.
  std::int64_t SaveToFile(const std::string& path);
  // Reopens the dataset on a file written by SaveToFile (or by another
  // writer of the format); columns in saved order.
  void LoadFromFile(const std::string& path);

 protected:
  struct Statement {
    std::string sql;
    std::vector<Variant> params;
  };
  // The statement Open runs, with its parameters in `backend`'s placeholders.
  virtual Statement BuildStatement(Backend& backend);
  Connection& connection() { return connection_; }

 private:
  friend class Field;

  void OpenWith(std::function<std::unique_ptr<RowSource>()> open_source);
  void RequireActive() const;
  void RequireBrowsing() const;
  void Restart();
  void FetchNext();
  void RequireTableRows() const;
  const Column& TableColumn() const;
  Variant ConvertForColumn(std::size_t index, const Variant& value) const;
  std::string InsertStatement(std::vector<Variant>& params) const;
  std::string SourceName() const;

  Connection& connection_;
  std::string command_text_;
  std::function<std::unique_ptr<RowSource>()> open_source_;
  std::unique_ptr<RowSource> source_;
  bool from_file_ = false;
  std::vector<Field> fields_;
  std::vector<Variant> row_;
  std::int64_t position_ = 0;  // rows read from the stream, the current included
  bool eof_ = true;
  std::int64_t record_count_ = -1;
  bool inserting_ = false;
  std::vector<Variant> new_row_;
  std::vector<bool> assigned_;
};

}  // namespace qs::data
