/*
 * Reads rows forward from a RowSource made by a stored factory, which either runs a backend query
 * built by BuildStatement or reads a rowset XML file. Keeping the factory lets First, Last,
 * SaveToFile and Requery start the stream again. Each Field keeps its owner and column index and
 * reads the owner's current row, or the new row while one is being filled. Append, SetAsVariant
 * and Post build one insert with bound parameters, and PostRows sends many converted rows through
 * the backend's InsertRows. Both need every column to come from one table, which TableColumn
 * checks.
 */
#include "dataaccess/dataset.h"

#include <algorithm>

#include "dataaccess/backend.h"
#include "dataaccess/connection.h"
#include "dataaccess/rowset_xml_reader.h"
#include "dataaccess/rowset_xml_writer.h"
#include "platform/error.h"

namespace qs::data {
namespace {

// A static null lets AsVariant return a reference even when there is no row.
const Variant& NoValue() {
  static const Variant kNull;
  return kNull;
}

std::string InsertDefaults(const std::string& target) { return "INSERT INTO " + target + " DEFAULT VALUES"; }

}  // namespace

const std::string& Field::FieldName() const { return column().name; }

const Column& Field::column() const { return owner_->source_->Columns()[index_]; }

const Variant& Field::AsVariant() const {
  // While a new row is being filled, fields show its values, even if the cursor stands past the
  // end.
  if (owner_->inserting_) return owner_->new_row_[index_];
  if (owner_->eof_) return NoValue();
  return owner_->row_[index_];
}

void Field::SetAsVariant(const Variant& value) {
  if (!owner_->inserting_) throw Error("Field \"" + FieldName() + "\" can only be set on a new row: call Append first");
  owner_->new_row_[index_] = value;
  owner_->assigned_[index_] = true;
}

std::string Field::AsString() const { return AsVariant().Text(); }

DataSet::DataSet(Connection& connection) : connection_(connection) {}

DataSet::~DataSet() = default;

// The base runs the command text with no parameters.
DataSet::Statement DataSet::BuildStatement(Backend&) { return {command_text_, {}}; }

void DataSet::Open() {
  if (Active()) return;
  from_file_ = false;
  OpenWith([this] {
    // The factory asks the connection for its backend each time it runs, so a restart also opens a
    // closed connection.
    Backend& backend = connection_.backend();
    Statement statement = BuildStatement(backend);
    return backend.Query(statement.sql, statement.params);
  });
}

void DataSet::LoadFromFile(const std::string& path) {
  Close();
  from_file_ = true;
  // The path is captured by value because the factory is kept and run again after LoadFromFile
  // returns.
  OpenWith([path] { return std::make_unique<RowsetXmlReader>(path); });
}

void DataSet::OpenWith(std::function<std::unique_ptr<RowSource>()> open_source) {
  // Close first drops the old source, fields and cached count, so nothing from the previous result
  // survives.
  Close();
  open_source_ = std::move(open_source);
  source_ = open_source_();
  // One Field is made per column on each open; each keeps its column index i.
  for (std::size_t i = 0; i < source_->Columns().size(); ++i) fields_.push_back(Field(*this, i));
  // FetchNext then makes position_ 1 on a result with rows. An empty result leaves 0 with Eof
  // true.
  position_ = 0;
  FetchNext();
}

void DataSet::Close() {
  source_.reset();
  fields_.clear();
  row_.clear();
  eof_ = true;
  position_ = 0;
  record_count_ = -1;
  inserting_ = false;
}

void DataSet::Requery() {
  RequireActive();
  // A copy is passed, so OpenWith's parameter is a separate object from the member it assigns.
  auto open_source = open_source_;
  OpenWith(std::move(open_source));
}

void DataSet::RequireActive() const {
  if (!Active()) throw Error("The dataset is not open");
}

void DataSet::RequireBrowsing() const {
  RequireActive();
  if (inserting_) throw Error("A new row is being filled: Post or Cancel it first");
}

void DataSet::Restart() {
  // A fresh source from the factory runs the query or reads the file again. The cached record
  // count is kept.
  source_ = open_source_();
  position_ = 0;
  FetchNext();
}

void DataSet::FetchNext() {
  if (source_->Fetch(row_)) {
    ++position_;
    eof_ = false;
  } else {
    eof_ = true;
  }
}

std::int64_t DataSet::RecordCount() {
  RequireActive();
  if (record_count_ < 0) record_count_ = source_->CountRows();
  return record_count_;
}

void DataSet::First() {
  RequireBrowsing();
  // After Open, position_ is 1 and eof_ is false, so nothing runs again. After one Next, position_
  // is 2 and the stream restarts.
  if (position_ != 1 || eof_) Restart();
}

void DataSet::Last() {
  RequireBrowsing();
  // Past the end, row_ no longer holds a row, so the stream starts over. Reading into `next` and
  // swapping leaves row_ on the last row when Fetch finally fails. An empty result stays at Eof.
  if (eof_ && position_ > 0) Restart();
  std::vector<Variant> next;
  while (source_->Fetch(next)) {
    row_.swap(next);
    ++position_;
    eof_ = false;
  }
}

void DataSet::Next() {
  RequireBrowsing();
  // At the end, Next does nothing and Eof stays true.
  if (!eof_) FetchNext();
}

Field& DataSet::Fields(std::size_t index) {
  RequireActive();
  if (index >= fields_.size()) {
    throw Error("Field index " + std::to_string(index) + " is out of range: the dataset has " +
                std::to_string(fields_.size()) + " fields");
  }
  return fields_[index];
}

Field& DataSet::FieldByName(const std::string& name) {
  RequireActive();
  for (Field& field : fields_) {
    if (SameSqlName(field.FieldName(), name)) return field;
  }
  throw Error("Field \"" + name + "\" not found");
}

void DataSet::RequireTableRows() const {
  RequireBrowsing();
  if (from_file_) throw Error("A dataset loaded from a file takes no new rows: open the target table to add rows");
}

void DataSet::Append() {
  RequireTableRows();
  new_row_.clear();
  // The new row starts as typed nulls, one per column, and no column counts as assigned.
  for (const Column& column : source_->Columns()) new_row_.push_back(Variant::Null(column.type));
  assigned_.assign(new_row_.size(), false);
  inserting_ = true;
}

void DataSet::Cancel() {
  inserting_ = false;
  new_row_.clear();
}

void DataSet::Post() {
  RequireActive();
  if (!inserting_) throw Error("There is no new row to post: call Append first");
  std::vector<Variant> params;
  std::string sql = InsertStatement(params);
  connection_.backend().Execute(sql, params);
  inserting_ = false;
  record_count_ = -1;
}

void DataSet::PostRows(const std::vector<std::size_t>& fields, const std::vector<std::vector<Variant>>& rows) {
  RequireTableRows();
  const Column& table = TableColumn();
  std::string target = QuoteQualifiedName(table.base_schema, table.base_table);
  // value_of maps each field index to a position in every row, with fields.size() meaning unset.
  // For fields {2, 0, 2} over three fields, value_of is {1, 3, 2}, so field 2 takes value 2, the
  // later one.
  std::vector<std::size_t> value_of(FieldCount(), fields.size());  // fields.size(): not set
  for (std::size_t k = 0; k < fields.size(); ++k) {
    Fields(fields[k]);  // refuses an index out of range
    value_of[fields[k]] = k;
  }
  std::vector<std::size_t> set_fields;
  std::vector<std::string> names;
  // Columns are named in field order, not in the order of `fields`.
  for (std::size_t i = 0; i < value_of.size(); ++i) {
    if (value_of[i] == fields.size()) continue;
    set_fields.push_back(i);
    names.push_back(QuoteIdentifier(source_->Columns()[i].base_column));
  }
  Backend& backend = connection_.backend();
  // The count is reset before any insert, since some rows may already be in when an Error stops
  // the call.
  record_count_ = -1;
  if (names.empty()) {
    // With no field named, each row becomes a default-values insert and its values are not read.
    for (std::size_t r = 0; r < rows.size(); ++r) backend.Execute(InsertDefaults(target), {});
    return;
  }
  std::vector<std::vector<Variant>> converted;
  converted.reserve(rows.size());
  for (const std::vector<Variant>& row : rows) {
    // Every row is checked and converted before InsertRows runs, so a wrong value count or a
    // failed conversion stops the call before any of these rows is sent.
    if (row.size() != fields.size()) {
      throw Error("Cannot post the rows: a row has " + std::to_string(row.size()) + " values for " +
                  std::to_string(fields.size()) + " fields");
    }
    std::vector<Variant>& values = converted.emplace_back();
    values.reserve(set_fields.size());
    for (std::size_t i : set_fields) values.push_back(ConvertForColumn(i, row[value_of[i]]));
  }
  backend.InsertRows(target, names, converted);
}

// The first column, which names the table; Error unless every column comes
// from that one table.
const Column& DataSet::TableColumn() const {
  const std::vector<Column>& columns = source_->Columns();
  for (const Column& column : columns) {
    if (column.base_table.empty()) {
      throw Error("Cannot post the row: column \"" + column.name + "\" is not a column of a table");
    }
    // Every column is compared with the first column's table and schema.
    if (column.base_table != columns.front().base_table || column.base_schema != columns.front().base_schema) {
      throw Error("Cannot post the row: its columns come from more than one table");
    }
  }
  if (columns.empty()) throw Error("Cannot post the row: the dataset has no columns");
  return columns.front();
}

Variant DataSet::ConvertForColumn(std::size_t index, const Variant& value) const {
  const Column& column = source_->Columns()[index];
  // Columns without a declared type take the value as it is.
  if (column.dynamic_type) return value;
  try {
    return value.ConvertTo(column.type);
  } catch (const Error& error) {
    // The conversion error is repeated with the table and column names added.
    throw Error("Cannot post the row into " + column.base_table + ": column \"" + column.name + "\": " +
                error.what());
  }
}

// Only the columns that were set go into the statement, so the table's
// defaults fill the others, as they would for any insert.
std::string DataSet::InsertStatement(std::vector<Variant>& params) const {
  const Column& table = TableColumn();
  std::string target = QuoteQualifiedName(table.base_schema, table.base_table);
  Backend& backend = connection_.backend();
  std::string names, placeholders;
  for (std::size_t i = 0; i < new_row_.size(); ++i) {
    // Only assigned columns go in. Each placeholder takes its parameter's zero-based position, so
    // the second assigned column gets Placeholder(1).
    if (!assigned_[i]) continue;
    params.push_back(ConvertForColumn(i, new_row_[i]));
    names += (names.empty() ? "" : ", ") + QuoteIdentifier(source_->Columns()[i].base_column);
    placeholders += (placeholders.empty() ? "" : ", ") + backend.Placeholder(params.size() - 1);
  }
  if (names.empty()) return InsertDefaults(target);
  return "INSERT INTO " + target + " (" + names + ") VALUES (" + placeholders + ")";
}

std::string DataSet::SourceName() const {
  const std::vector<Column>& columns = source_->Columns();
  // The writer is given the table name when the first column has one, or else the command text.
  if (!columns.empty() && !columns.front().base_table.empty()) return "table " + columns.front().base_table;
  return "the result of \"" + command_text_ + "\"";
}

std::int64_t DataSet::SaveToFile(const std::string& path) {
  RequireBrowsing();
  // The stream is rewound as First rewinds it, so the file gets every row from the first.
  if (position_ != 1 || eof_) Restart();
  RowsetXmlWriter writer(path, source_->Columns(), SourceName());
  std::int64_t rows = 0;
  // The current row is written and then the next one fetched, until Eof; rows counts the writes.
  for (; !eof_; ++rows) {
    writer.WriteRow(row_);
    FetchNext();
  }
  writer.Finish();
  return rows;
}

}  // namespace qs::data
