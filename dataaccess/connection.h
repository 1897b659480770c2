#pragma once
// The database connection that datasets and commands are handed. It opens on
// first use, never prompts for a login, and is shared: datasets, commands and
// the backup component hold references to it and never own it, so it must
// outlive them. One thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs::data {

class Backend;

class Connection {
 public:
  // See connection_string.h for the accepted forms.
  explicit Connection(std::string connection_string = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& ConnectionString() const { return connection_string_; }
  // Closes the connection if open; the next use opens the new one.
  void SetConnectionString(std::string connection_string);

  void Open();
  void Close();
  bool Connected() const { return backend_ != nullptr; }

  // Tables and views, no system tables, in creation order (SQLite: its schema
  // table's order; PostgreSQL: the search path's, by object id).
  std::vector<std::string> GetTableNames();
  // The connection's own spelling of table or view `name`, compared without
  // regard to case; nullopt when there is no such table.
  std::optional<std::string> FindTable(const std::string& name);

  // Transactions; savepoints nest inside one. Savepoint names are quoted.
  void BeginTransaction();
  void Commit();
  void Rollback();
  void Savepoint(const std::string& name);
  void ReleaseSavepoint(const std::string& name);
  void RollbackToSavepoint(const std::string& name);

  // Moves the sequences that number `table`'s columns past its largest
  // values (PostgreSQL); after rows with their ids were put back.
  void MoveSequencesPastRows(const std::string& table);

  // The open client, opened here on first use; for the layer's own classes.
  Backend& backend();

 private:
  void Run(const std::string& sql);

  std::string connection_string_;
  std::unique_ptr<Backend> backend_;
};

// Table and column names match without regard to (ASCII) case.
bool SameSqlName(const std::string& a, const std::string& b);

// `name` as an SQL identifier in double quotes, inner quotes doubled; a name
// holding a NUL byte is refused.
std::string QuoteIdentifier(const std::string& name);
// Each part quoted and joined with "."; an empty schema is left out.
std::string QuoteQualifiedName(const std::string& schema, const std::string& name);

}  // namespace qs::data
