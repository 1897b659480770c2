#pragma once
// Connection strings in the ADO form: key=value pairs separated by ";", keys
// compared without regard to case, values optionally in double or single
// quotes. "Provider=SQLite;Data Source=test.db" or
// "Provider=PostgreSQL;Host=...;Port=...;Database=...;User ID=...;Password=...";
// a libpq URI (postgresql://...) is taken as it is.

#include <string>
#include <utility>
#include <vector>

namespace qs::data {

struct ConnectionTarget {
  enum class Kind { kSqlite, kPostgres };
  Kind kind = Kind::kSqlite;
  std::string sqlite_path;
  // libpq keyword/value pairs; the password travels only here.
  std::vector<std::pair<std::string, std::string>> postgres_keywords;
};

// Throws Error for an unknown provider, the Jet provider, a missing data
// source or a malformed pair. Messages never repeat the string's values.
ConnectionTarget ParseConnectionString(const std::string& connection_string);

}  // namespace qs::data
