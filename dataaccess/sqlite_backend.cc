// SQLite through its C API. Rows are read by stepping a prepared statement,
// one at a time, so a result set never sits in memory.

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "dataaccess/backend.h"
#include "dataaccess/declared_type.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace qs::data {
namespace {

// Lets Statement finalize the prepared statement when it goes out of scope; unique_ptr does not
// call the deleter for a null pointer.
struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// sqlite3_close_v2 is used by Database when the handle goes out of scope.
struct DatabaseDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

// Appends SQLite's message for the latest error on this connection.
[[noreturn]] void ThrowSqlite(sqlite3* db, const std::string& what) {
  throw Error(what + ": " + sqlite3_errmsg(db));
}

// Prepares the first statement of `sql`; `tail` receives the rest.
Statement Prepare(sqlite3* db, const std::string& sql, const char** tail = nullptr) {
  sqlite3_stmt* raw = nullptr;
  // The length is passed, so the text is read only up to sql.size(). SQL that holds only
  // whitespace or comments yields a null statement, which callers must check.
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, tail) != SQLITE_OK) {
    ThrowSqlite(db, "SQLite cannot run the statement");
  }
  return Statement(raw);
}

// Integers and booleans bind as 64-bit integers (a boolean as 0 or 1) and floats as doubles. Every
// other type, such as decimal, date or uuid, binds as its canonical text. SQLITE_TRANSIENT makes
// SQLite copy the bytes, which is needed because `text` is a local string.
void Bind(sqlite3* db, sqlite3_stmt* statement, int index, const Variant& value) {
  int rc = SQLITE_OK;
  if (value.IsNull()) {
    rc = sqlite3_bind_null(statement, index);
  } else {
    switch (value.type()) {
      case DataType::kInt16:
      case DataType::kInt32:
      case DataType::kInt64:
      case DataType::kBoolean: rc = sqlite3_bind_int64(statement, index, value.AsInt()); break;
      case DataType::kFloat32:
      case DataType::kFloat64: rc = sqlite3_bind_double(statement, index, value.AsDouble()); break;
      case DataType::kBinary:
        rc = sqlite3_bind_blob64(statement, index, value.Bytes().data(), value.Bytes().size(), SQLITE_TRANSIENT);
        break;
      default: {
        std::string text = value.Text();
        // SQLite's own date functions write timestamps with a space.
        if (value.type() == DataType::kTimestamp) text[10] = ' ';
        rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      }
    }
  }
  if (rc != SQLITE_OK) ThrowSqlite(db, "SQLite cannot take parameter " + std::to_string(index));
}

void BindAll(sqlite3* db, sqlite3_stmt* statement, const std::vector<Variant>& params) {
  int wanted = sqlite3_bind_parameter_count(statement);
  // Fewer values than parameters is an error. Extra values are ignored, because only the first
  // `wanted` values are bound.
  if (static_cast<std::size_t>(wanted) > params.size()) {
    throw Error("The statement has " + std::to_string(wanted) + " parameters but " +
                std::to_string(params.size()) + " values were given");
  }
  // SQLite numbers its parameters from 1.
  for (int i = 0; i < wanted; ++i) Bind(db, statement, i + 1, params[static_cast<std::size_t>(i)]);
}

// Steps once; true for a row, false when done.
bool Step(sqlite3* db, sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any result other than a row or done, such as busy or a constraint failure, throws with
  // SQLite's message.
  ThrowSqlite(db, "SQLite failed while running the statement");
}

// Gives a type to a column that has no declared type, taken from the storage class of its value in
// the first row.
DataType StorageClassType(int storage_class) {
  switch (storage_class) {
    case SQLITE_INTEGER: return DataType::kInt64;
    case SQLITE_FLOAT: return DataType::kFloat64;
    case SQLITE_BLOB: return DataType::kBinary;
    default: return DataType::kText;
  }
}

// A null keeps the column's type. A zero-length blob or text can come back as a null pointer, so
// "" stands in with a length of 0. The pointer is read before its byte count, the order SQLite
// expects.
Variant StoredValue(sqlite3_stmt* statement, int index, DataType null_type) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL: return Variant::Null(null_type);
    case SQLITE_INTEGER: return Variant::FromInt(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT: return Variant::FromDouble(sqlite3_column_double(statement, index));
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, index));
      return Variant::FromBytes(std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, index))));
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      return Variant::FromText(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, index))));
    }
  }
}

class SqliteRowSource final : public RowSource {
 public:
  // Steps once before describing the columns, so a column with no declared type can take its type
  // from the first row. That row is kept pending for the first Fetch.
  SqliteRowSource(sqlite3* db, std::string sql, std::vector<Variant> params)
      : db_(db), sql_(std::move(sql)), params_(std::move(params)), statement_(Start()) {
    has_pending_row_ = Step(db_, statement_.get());
    DescribeColumns();
  }

  const std::vector<Column>& Columns() const override { return columns_; }

  bool Fetch(std::vector<Variant>& row) override {
    if (has_pending_row_) {
      has_pending_row_ = false;
    } else if (done_ || !Step(db_, statement_.get())) {
      // A finished statement would start again if stepped once more.
      done_ = true;
      return false;
    }
    // Counts from 1 and is used only in conversion error messages.
    ++row_number_;
    // Reuses the caller's vector, resized to the column count.
    row.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) row[i] = ReadValue(static_cast<int>(i));
    return true;
  }

  // A second run of the same statement, stepped without reading values: it
  // works for every statement that returns rows, and it counts the rows as
  // they stand when counted.
  std::int64_t CountRows() override {
    // A separate statement, so counting does not disturb the position of statement_. It counts
    // rows as they stand now, which can differ from what Fetch returns.
    Statement counter = Start();
    std::int64_t count = 0;
    while (Step(db_, counter.get())) ++count;
    return count;
  }

 private:
  Statement Start() {
    Statement statement = Prepare(db_, sql_);
    // A null statement here means the text held no SQL, only whitespace or comments.
    if (!statement) throw Error("The SQL text holds no statement");
    BindAll(db_, statement.get(), params_);
    return statement;
  }

  void DescribeColumns() {
    sqlite3_stmt* statement = statement_.get();
    int count = sqlite3_column_count(statement);
    // A statement such as INSERT has no result columns. The constructor has already stepped it
    // once before this check.
    if (count == 0) throw Error("The statement returns no result set: " + sql_);
    for (int i = 0; i < count; ++i) {
      Column column;
      column.name = sqlite3_column_name(statement, i);
      const char* declared = sqlite3_column_decltype(statement, i);
      if (declared != nullptr && *declared != '\0') {
        ApplyDeclaredType(declared, column);
      } else {
        column.dynamic_type = true;
        // With no rows, a column with no declared type falls back to text.
        column.type = has_pending_row_ ? StorageClassType(sqlite3_column_type(statement, i)) : DataType::kText;
      }
      DescribeOrigin(i, column);
      columns_.push_back(std::move(column));
    }
  }

  void DescribeOrigin(int index, Column& column) {
    const char* table = sqlite3_column_table_name(statement_.get(), index);
    const char* origin = sqlite3_column_origin_name(statement_.get(), index);
    const char* database = sqlite3_column_database_name(statement_.get(), index);
    // Expressions and computed columns have no origin, so they keep the default metadata.
    if (table == nullptr || origin == nullptr || database == nullptr) return;
    column.base_table = table;
    column.base_column = origin;
    // A schema is recorded only for attached databases, not for "main".
    if (std::string(database) != "main") column.base_schema = database;
    int not_null = 0, primary_key = 0, autoincrement = 0;
    // If the metadata lookup fails, nullable, key and autoincrement keep their defaults.
    if (sqlite3_table_column_metadata(db_, database, table, origin, nullptr, nullptr, &not_null, &primary_key,
                                      &autoincrement) == SQLITE_OK) {
      column.nullable = not_null == 0;
      column.key_column = primary_key != 0;
      column.autoincrement = autoincrement != 0;
    }
  }

  Variant ReadValue(int index) {
    const Column& column = columns_[static_cast<std::size_t>(index)];
    Variant value = StoredValue(statement_.get(), index, column.type);
    // Nulls take the column's type in StoredValue, so they always return here without conversion.
    if (value.type() == column.type) return value;
    try {
      // SQLite's dynamic typing can store, for example, text in an INTEGER column. ConvertTo then
      // parses it, and a value that does not parse fails the Fetch with the row and column named.
      return value.ConvertTo(column.type);
    } catch (const Error& error) {
      throw Error("Row " + std::to_string(row_number_) + ", column \"" + column.name + "\" (" +
                  std::string(TypeName(column.type)) + "): the stored value does not fit the column's type: " +
                  error.what());
    }
  }

  sqlite3* db_;
  std::string sql_;
  std::vector<Variant> params_;
  Statement statement_;
  std::vector<Column> columns_;
  bool has_pending_row_ = false;
  bool done_ = false;
  std::int64_t row_number_ = 0;
};

class SqliteBackend final : public Backend {
 public:
  explicit SqliteBackend(const std::string& path) {
    // A missing file is an error: opening must never create an empty database.
    if (!platform::FileExists(path)) {
      throw Error("The SQLite database " + path + " does not exist");
    }
    sqlite3* raw = nullptr;
    // Opened read-write without SQLITE_OPEN_CREATE, which keeps the rule above even if the file
    // vanishes after the check.
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Taken into db_ before rc is checked, so a handle returned with a failure is still closed.
    db_.reset(raw);
    if (rc != SQLITE_OK) {
      throw Error("Cannot open the SQLite database " + path + ": " +
                  (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    // Waits up to 5000 ms on a locked database before failing with busy.
    sqlite3_busy_timeout(db_.get(), 5000);
    sqlite3_extended_result_codes(db_.get(), 1);
  }

  std::unique_ptr<RowSource> Query(const std::string& sql, const std::vector<Variant>& params) override {
    return std::make_unique<SqliteRowSource>(db_.get(), sql, params);
  }

  void Execute(const std::string& sql, const std::vector<Variant>& params) override {
    // Statements without values (savepoints around the rows) would evict
    // the insert from the cache below.
    if (params.empty()) {
      RunScript(sql, params);
      return;
    }
    // Posting rows runs one statement many times: keep the last one prepared.
    if (cached_sql_ != sql) {
      // The old cached statement is dropped before the new SQL is prepared, so a failed prepare
      // leaves no stale cache behind.
      cached_.reset();
      cached_sql_.clear();
      const char* tail = nullptr;
      Statement statement = Prepare(db_.get(), sql, &tail);
      // Only single-statement text is cached, that is, text whose tail after the first statement
      // is empty or only whitespace. Text with several statements runs through RunScript each time
      // and is never cached.
      if (tail == nullptr || std::all_of(tail, sql.c_str() + sql.size(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); })) {
        cached_ = std::move(statement);
        cached_sql_ = sql;
      } else {
        RunScript(sql, params);
        return;
      }
    }
    sqlite3_reset(cached_.get());
    // Reset first, then clear the old bindings, so values from the previous call do not carry
    // over.
    sqlite3_clear_bindings(cached_.get());
    RunPrepared(cached_.get(), params);
    // Reset again after the run, so the cached statement is not left active between calls.
    sqlite3_reset(cached_.get());
  }

  // Builds one INSERT with numbered placeholders, for example "(a, b) VALUES (?1, ?2)". It is
  // prepared once and run for each row, with a reset between runs.
  void InsertRows(const std::string& quoted_table, const std::vector<std::string>& quoted_columns,
                  const std::vector<std::vector<Variant>>& rows) override {
    std::string names, placeholders;
    for (std::size_t k = 0; k < quoted_columns.size(); ++k) {
      names += (k == 0 ? "" : ", ") + quoted_columns[k];
      placeholders += (k == 0 ? "" : ", ") + Placeholder(k);
    }
    Statement insert =
        Prepare(db_.get(), "INSERT INTO " + quoted_table + " (" + names + ") VALUES (" + placeholders + ")");
    for (const std::vector<Variant>& row : rows) {
      RunPrepared(insert.get(), row);
      sqlite3_reset(insert.get());
    }
  }

  std::vector<std::string> TableNames() override {
    // User tables and views in rowid order of the schema table. The escaped underscore makes LIKE
    // treat it literally, so only names starting with "sqlite_" are left out.
    Statement statement = Prepare(db_.get(),
                                  "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    std::vector<std::string> names;
    while (Step(db_.get(), statement.get())) {
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
    }
    return names;
  }

  // Example: index 0 gives "?1", matching SQLite's 1-based parameters.
  std::string Placeholder(std::size_t index) const override { return "?" + std::to_string(index + 1); }

 private:
  // Steps until done and discards any rows.
  void RunPrepared(sqlite3_stmt* statement, const std::vector<Variant>& params) {
    BindAll(db_.get(), statement, params);
    while (Step(db_.get(), statement)) {
    }
  }

  // Several statements in one text run one after another.
  void RunScript(const std::string& sql, const std::vector<Variant>& params) {
    // Every statement in the text is bound with the same `params`. Trailing whitespace or comments
    // give a null statement, which is skipped.
    const char* rest = sql.c_str();
    while (*rest != '\0') {
      const char* tail = nullptr;
      sqlite3_stmt* raw = nullptr;
      if (sqlite3_prepare_v2(db_.get(), rest, -1, &raw, &tail) != SQLITE_OK) {
        ThrowSqlite(db_.get(), "SQLite cannot run the statement");
      }
      Statement statement(raw);
      rest = tail;
      if (statement) RunPrepared(statement.get(), params);
    }
  }

  Database db_;
  Statement cached_;
  std::string cached_sql_;
};

}  // namespace

std::unique_ptr<Backend> OpenSqliteBackend(const std::string& path) {
  return std::make_unique<SqliteBackend>(path);
}

}  // namespace qs::data
