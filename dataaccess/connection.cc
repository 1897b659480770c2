/*
 * Holds a connection string and opens a backend client from it lazily. backend() calls Open, which
 * parses the string and picks the SQLite or the PostgreSQL client, so every method that reaches
 * the backend opens the connection on first use. Close drops the client, and SetConnectionString
 * closes before it replaces the string, so the next use reopens with the new string. Transactions
 * and savepoints are plain SQL statements run through the backend, and the free helpers compare
 * and quote SQL names.
 */
#include "dataaccess/connection.h"

#include <algorithm>

#include "dataaccess/backend.h"
#include "dataaccess/connection_string.h"
#include "platform/error.h"

namespace qs::data {

Connection::Connection(std::string connection_string) : connection_string_(std::move(connection_string)) {}

Connection::~Connection() = default;

void Connection::SetConnectionString(std::string connection_string) {
  Close();
  connection_string_ = std::move(connection_string);
}

void Connection::Open() {
  // A client that is already open is kept, so calling Open again neither parses the string again
  // nor reconnects.
  if (backend_) return;
  ConnectionTarget target = ParseConnectionString(connection_string_);
  backend_ = target.kind == ConnectionTarget::Kind::kSqlite ? OpenSqliteBackend(target.sqlite_path)
                                                            : OpenPostgresBackend(target.postgres_keywords);
}

void Connection::Close() { backend_.reset(); }

Backend& Connection::backend() {
  Open();
  return *backend_;
}

std::vector<std::string> Connection::GetTableNames() { return backend().TableNames(); }

std::optional<std::string> Connection::FindTable(const std::string& name) {
  for (const std::string& table : GetTableNames()) {
    if (SameSqlName(table, name)) return table;
  }
  return std::nullopt;
}

void Connection::Run(const std::string& sql) { backend().Execute(sql, {}); }

void Connection::BeginTransaction() { Run("BEGIN"); }
void Connection::Commit() { Run("COMMIT"); }
void Connection::Rollback() { Run("ROLLBACK"); }
void Connection::Savepoint(const std::string& name) { Run("SAVEPOINT " + QuoteIdentifier(name)); }
void Connection::ReleaseSavepoint(const std::string& name) { Run("RELEASE SAVEPOINT " + QuoteIdentifier(name)); }
void Connection::RollbackToSavepoint(const std::string& name) {
  Run("ROLLBACK TO SAVEPOINT " + QuoteIdentifier(name));
}

// std::equal over both ranges also compares the lengths, so "Ab" matches "aB" but not "ab ".
bool SameSqlName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string QuoteIdentifier(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw Error("An SQL name cannot hold a NUL character");
  std::string quoted = "\"";
  // Each double quote is doubled, so a"b becomes "a""b" and cannot end the identifier early.
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string QuoteQualifiedName(const std::string& schema, const std::string& name) {
  return schema.empty() ? QuoteIdentifier(name) : QuoteIdentifier(schema) + "." + QuoteIdentifier(name);
}

void Connection::MoveSequencesPastRows(const std::string& table) {
  backend().MoveSequencesPastRows(QuoteIdentifier(table));
}

}  // namespace qs::data
