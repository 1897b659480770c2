// PostgreSQL through libpq. A result set is read through a server-side cursor
// in batches, so the client holds at most one batch whatever the size of the
// result, and the connection stays free for other statements between batches
// (a table's dataset can be open while rows are posted into it).

#include <libpq-fe.h>

#include <algorithm>
#include <map>
#include <memory>

#include "dataaccess/backend.h"
#include "dataaccess/connection.h"
#include "platform/error.h"

namespace qs::data {
namespace {

constexpr int kBatchRows = 2000;
// The protocol numbers a statement's parameters in 16 bits.
constexpr std::size_t kMaxParameters = 65535;

// Type object ids of the built-in types (pg_type.dat).
enum : Oid {
  kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26,
  kFloat4Oid = 700, kFloat8Oid = 701, kBpcharOid = 1042, kVarcharOid = 1043, kDateOid = 1082,
  kTimeOid = 1083, kTimestampOid = 1114, kTimestampTzOid = 1184, kNumericOid = 1700, kUuidOid = 2950,
};

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void IgnoreNotice(void*, const char*) {}

// The password inside a libpq URI (postgresql://user:password@host/db).
std::string PasswordInUri(const std::string& uri) {
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), nullptr);
  std::string password;
  for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr; ++option) {
    if (std::string(option->keyword) == "password" && option->val != nullptr) password = option->val;
  }
  PQconninfoFree(options);
  return password;
}

// The query is wrapped in a cursor and a count, where a final ";" would end
// the statement early.
std::string WithoutFinalSemicolons(std::string sql) {
  while (!sql.empty() && (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back())))) sql.pop_back();
  return sql;
}

// Parameter values go as text in the server's input syntax; the server infers
// their types from where they stand.
class ParamTexts {
 public:
  explicit ParamTexts(const std::vector<Variant>& params) {
    texts_.reserve(params.size());
    for (const Variant& param : params) {
      if (param.IsNull()) {
        texts_.emplace_back();
      } else if (param.type() == DataType::kBinary) {
        texts_.push_back("\\x" + param.Text());
      } else if (param.type() == DataType::kBoolean) {
        texts_.emplace_back(param.AsBool() ? "true" : "false");
      } else {
        texts_.push_back(param.Text());
        // Values travel as C strings and the server's text holds no zero
        // byte: refuse such a value rather than send it cut short.
        if (texts_.back().find('\0') != std::string::npos) {
          throw Error("PostgreSQL cannot store a text holding a zero byte; the value was not written");
        }
      }
      nulls_.push_back(param.IsNull());
    }
    for (std::size_t i = 0; i < texts_.size(); ++i) pointers_.push_back(nulls_[i] ? nullptr : texts_[i].c_str());
  }
  int count() const { return static_cast<int>(pointers_.size()); }
  const char* const* values() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<bool> nulls_;
  std::vector<const char*> pointers_;
};

Result Check(PGconn* conn, PGresult* raw, const std::string& what) {
  Result result(raw);
  ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::string message = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn);
    throw Error(what + ": " + TrimEnd(message));
  }
  return result;
}

Result Run(PGconn* conn, const std::string& sql, const std::vector<Variant>& params, const std::string& what) {
  ParamTexts texts(params);
  return Check(conn, PQexecParams(conn, sql.c_str(), texts.count(), nullptr, texts.values(), nullptr, nullptr, 0), what);
}

void DescribeType(Oid type, int modifier, Column& column) {
  switch (type) {
    case kBoolOid: column.type = DataType::kBoolean; break;
    case kByteaOid: column.type = DataType::kBinary; break;
    case kInt2Oid: column.type = DataType::kInt16; break;
    case kInt4Oid: column.type = DataType::kInt32; break;
    case kInt8Oid:
    case kOidOid: column.type = DataType::kInt64; break;
    case kFloat4Oid: column.type = DataType::kFloat32; break;
    case kFloat8Oid: column.type = DataType::kFloat64; break;
    case kNumericOid:
      column.type = DataType::kDecimal;
      if (modifier >= 4) {
        column.precision = ((modifier - 4) >> 16) & 0xffff;
        column.scale = (modifier - 4) & 0xffff;
      }
      break;
    case kDateOid: column.type = DataType::kDate; break;
    case kTimeOid: column.type = DataType::kTime; break;
    case kTimestampOid: column.type = DataType::kTimestamp; break;
    case kTimestampTzOid: column.type = DataType::kTimestampTz; break;
    case kUuidOid: column.type = DataType::kUuid; break;
    case kBpcharOid:
    case kVarcharOid:
      column.type = DataType::kText;
      if (modifier >= 4) column.max_length = modifier - 4;
      break;
    // Every other type (json, intervals, arrays, ...) travels as its text.
    default: column.type = DataType::kText;
  }
}

class PostgresRowSource final : public RowSource {
 public:
  PostgresRowSource(PGconn* conn, std::string cursor, const std::string& sql, const std::vector<Variant>& params)
      : conn_(conn), cursor_(std::move(cursor)), sql_(WithoutFinalSemicolons(sql)), params_(params) {
    // WITH HOLD lets the cursor live outside a transaction and past a commit.
    Run(conn_, "DECLARE " + cursor_ + " NO SCROLL CURSOR WITH HOLD FOR " + sql_, params_,
        "PostgreSQL cannot run the query");
    declared_ = true;
    FetchBatch();
    DescribeColumns();
  }

  ~PostgresRowSource() override {
    // Closing can only fail when the transaction that made the cursor is
    // gone, and then the cursor is gone with it.
    if (declared_) PQclear(PQexec(conn_, ("CLOSE " + cursor_).c_str()));
  }

  const std::vector<Column>& Columns() const override { return columns_; }

  bool Fetch(std::vector<Variant>& row) override {
    if (batch_row_ >= PQntuples(batch_.get())) {
      if (PQntuples(batch_.get()) < kBatchRows) return false;
      FetchBatch();
      if (PQntuples(batch_.get()) == 0) return false;
    }
    ++row_number_;
    row.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) row[i] = ReadValue(static_cast<int>(i));
    ++batch_row_;
    return true;
  }

  // A separate count of the same query; the server counts, no row travels.
  std::int64_t CountRows() override {
    Result result = Run(conn_, "SELECT count(*) FROM (" + sql_ + ") AS qs_counted", params_,
                        "PostgreSQL cannot count the rows of the query");
    return std::stoll(PQgetvalue(result.get(), 0, 0));
  }

 private:
  void FetchBatch() {
    batch_ = Check(conn_, PQexec(conn_, ("FETCH FORWARD " + std::to_string(kBatchRows) + " FROM " + cursor_).c_str()),
                   "PostgreSQL cannot read the rows of the query");
    batch_row_ = 0;
  }

  void DescribeColumns() {
    PGresult* result = batch_.get();
    std::map<Oid, std::map<int, Column>> tables;
    for (int i = 0; i < PQnfields(result); ++i) {
      Column column;
      column.name = PQfname(result, i);
      DescribeType(PQftype(result, i), PQfmod(result, i), column);
      columns_.push_back(std::move(column));
    }
    for (int i = 0; i < PQnfields(result); ++i) {
      Oid table = PQftable(result, i);
      if (table == InvalidOid) continue;
      if (tables.find(table) == tables.end()) tables[table] = TableColumns(table);
      auto origin = tables[table].find(PQftablecol(result, i));
      if (origin == tables[table].end()) continue;
      Column& column = columns_[static_cast<std::size_t>(i)];
      column.base_schema = origin->second.base_schema;
      column.base_table = origin->second.base_table;
      column.base_column = origin->second.base_column;
      column.nullable = origin->second.nullable;
      column.key_column = origin->second.key_column;
      column.autoincrement = origin->second.autoincrement;
    }
  }

  // The columns of table `table`, by column number.
  std::map<int, Column> TableColumns(Oid table) {
    Result result = Run(conn_,
                        "SELECT a.attnum, n.nspname, c.relname, a.attname, a.attnotnull, "
                        "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary "
                        "AND a.attnum = ANY (i.indkey)), a.attidentity <> '' "
                        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "JOIN pg_attribute a ON a.attrelid = c.oid WHERE c.oid = $1 AND a.attnum > 0",
                        {Variant::FromInt(table)}, "PostgreSQL cannot describe the query's table");
    std::map<int, Column> columns;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      Column& column = columns[std::stoi(PQgetvalue(result.get(), row, 0))];
      column.base_schema = PQgetvalue(result.get(), row, 1);
      column.base_table = PQgetvalue(result.get(), row, 2);
      column.base_column = PQgetvalue(result.get(), row, 3);
      column.nullable = PQgetvalue(result.get(), row, 4)[0] != 't';
      column.key_column = PQgetvalue(result.get(), row, 5)[0] == 't';
      column.autoincrement = PQgetvalue(result.get(), row, 6)[0] == 't';
    }
    return columns;
  }

  Variant ReadValue(int index) {
    const Column& column = columns_[static_cast<std::size_t>(index)];
    if (PQgetisnull(batch_.get(), batch_row_, index)) return Variant::Null(column.type);
    std::string_view text(PQgetvalue(batch_.get(), batch_row_, index),
                          static_cast<std::size_t>(PQgetlength(batch_.get(), batch_row_, index)));
    // bytea comes in the server's hex output form, \x followed by the digits.
    if (column.type == DataType::kBinary && text.substr(0, 2) == "\\x") text.remove_prefix(2);
    try {
      return Variant::Parse(column.type, text);
    } catch (const Error& error) {
      throw Error("Row " + std::to_string(row_number_) + ", column \"" + column.name +
                  "\": the server's value cannot be read: " + error.what());
    }
  }

  PGconn* conn_;
  std::string cursor_;
  std::string sql_;
  std::vector<Variant> params_;
  bool declared_ = false;
  Result batch_;
  int batch_row_ = 0;
  std::int64_t row_number_ = 0;
  std::vector<Column> columns_;
};

class PostgresBackend final : public Backend {
 public:
  explicit PostgresBackend(const std::vector<std::pair<std::string, std::string>>& keywords) {
    std::vector<const char*> names, values;
    std::string password;
    for (const auto& [name, value] : keywords) {
      names.push_back(name.c_str());
      values.push_back(value.c_str());
      if (name == "password") password = value;
      if (name == "dbname" && password.empty()) password = PasswordInUri(value);
    }
    for (const char* fixed : {"client_encoding", "fallback_application_name"}) names.push_back(fixed);
    values.push_back("UTF8");
    values.push_back("quillstone");
    names.push_back(nullptr);
    values.push_back(nullptr);
    conn_.reset(PQconnectdbParams(names.data(), values.data(), 1));
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
      std::string message = conn_ ? TrimEnd(PQerrorMessage(conn_.get())) : "out of memory";
      throw Error("Cannot connect to the PostgreSQL server: " + HidePassword(message, password));
    }
    PQsetNoticeProcessor(conn_.get(), IgnoreNotice, nullptr);
    // Fixed output forms that the value readers expect.
    Check(conn_.get(), PQexec(conn_.get(), "SET DateStyle = ISO, YMD; SET extra_float_digits = 3; SET bytea_output = hex"),
          "PostgreSQL cannot set up the session");
  }

  std::unique_ptr<RowSource> Query(const std::string& sql, const std::vector<Variant>& params) override {
    return std::make_unique<PostgresRowSource>(conn_.get(), "qs_cursor_" + std::to_string(++cursors_), sql, params);
  }

  void Execute(const std::string& sql, const std::vector<Variant>& params) override {
    if (params.empty()) {
      // Without parameters a text may hold several statements.
      Check(conn_.get(), PQexec(conn_.get(), sql.c_str()), "PostgreSQL cannot run the statement");
      return;
    }
    // Posting rows runs one statement many times: keep the last one prepared.
    if (prepared_sql_ != sql) {
      if (!prepared_sql_.empty()) PQclear(PQexec(conn_.get(), "DEALLOCATE qs_statement"));
      prepared_sql_.clear();
      Check(conn_.get(), PQprepare(conn_.get(), "qs_statement", sql.c_str(), 0, nullptr),
            "PostgreSQL cannot run the statement");
      prepared_sql_ = sql;
    }
    ParamTexts texts(params);
    Check(conn_.get(),
          PQexecPrepared(conn_.get(), "qs_statement", texts.count(), texts.values(), nullptr, nullptr, 0),
          "PostgreSQL cannot run the statement");
  }

  // One INSERT carries as many rows as its parameters allow: a round trip to
  // the server per statement, not per row, and the rows still go through
  // INSERT (rules, views and defaults behave as for single rows).
  void InsertRows(const std::string& quoted_table, const std::vector<std::string>& quoted_columns,
                  const std::vector<std::vector<Variant>>& rows) override {
    std::string names;
    for (const std::string& column : quoted_columns) names += (names.empty() ? "" : ", ") + column;
    const std::size_t rows_per_statement = std::max<std::size_t>(1, kMaxParameters / quoted_columns.size());
    for (std::size_t first = 0; first < rows.size(); first += rows_per_statement) {
      std::size_t count = std::min(rows_per_statement, rows.size() - first);
      std::string sql = "INSERT INTO " + quoted_table + " (" + names + ") VALUES ";
      std::vector<Variant> params;
      params.reserve(count * quoted_columns.size());
      for (std::size_t r = first; r < first + count; ++r) {
        sql += r == first ? "(" : ", (";
        for (std::size_t k = 0; k < quoted_columns.size(); ++k) {
          sql += (k == 0 ? "" : ", ") + Placeholder(params.size());
          params.push_back(rows[r][k]);
        }
        sql += ")";
      }
      Execute(sql, params);
    }
  }

  std::vector<std::string> TableNames() override {
    Result result = Run(conn_.get(),
                        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND NOT c.relispartition "
                        "AND n.nspname = ANY (current_schemas(false)) ORDER BY c.oid",
                        {}, "PostgreSQL cannot list the tables");
    std::vector<std::string> names;
    for (int row = 0; row < PQntuples(result.get()); ++row) names.emplace_back(PQgetvalue(result.get(), row, 0));
    return names;
  }

  void MoveSequencesPastRows(const std::string& quoted_table) override {
    auto owned = Query(
        "SELECT a.attname, pg_get_serial_sequence($1, a.attname) FROM pg_attribute a "
        "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
        "AND pg_get_serial_sequence($1, a.attname) IS NOT NULL",
        {Variant::FromText(quoted_table)});
    std::vector<std::pair<std::string, std::string>> sequences;
    for (std::vector<Variant> row; owned->Fetch(row);) sequences.emplace_back(row[0].Text(), row[1].Text());
    owned.reset();
    for (const auto& [column, sequence] : sequences) {
      Execute("SELECT setval($1::regclass, COALESCE((SELECT max(" + QuoteIdentifier(column) + ") FROM " +
                  quoted_table + "), 0) + 1, false)",
              {Variant::FromText(sequence)});
    }
  }

  std::string Placeholder(std::size_t index) const override { return "$" + std::to_string(index + 1); }

 private:
  // Server messages do not repeat passwords, but a message is shown to users,
  // so make sure.
  static std::string HidePassword(std::string message, const std::string& password) {
    if (password.empty()) return message;
    for (std::size_t pos; (pos = message.find(password)) != std::string::npos;) message.replace(pos, password.size(), "***");
    return message;
  }

  Conn conn_;
  std::uint64_t cursors_ = 0;
  std::string prepared_sql_;
};

}  // namespace

std::unique_ptr<Backend> OpenPostgresBackend(const std::vector<std::pair<std::string, std::string>>& keywords) {
  return std::make_unique<PostgresBackend>(keywords);
}

}  // namespace qs::data
