#pragma once
// Real databases for the data-access tests: a fresh SQLite file per test, and
// a private schema per test on the PostgreSQL server that scripts/test.sh
// starts (its connection string comes in QUILLSTONE_TEST_PG).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dataaccess/connection.h"
#include "tests/support/temp_dir.h"

namespace qs::testing {

// A connection to a new, empty SQLite database in its own folder.
class SqliteDatabase {
 public:
  SqliteDatabase();
  data::Connection& connection() { return *connection_; }
  const TempDir& dir() const { return dir_; }
  std::string path() const { return dir_ / "test.db"; }

 private:
  TempDir dir_;
  std::unique_ptr<data::Connection> connection_;
};

// The connection string of the test server; empty when there is none, which
// fails the test under CI (CI=true) and skips it elsewhere.
std::string PostgresConnectionString();

// A connection whose search path is a schema of its own, dropped afterwards,
// so tests running side by side do not see each other's tables.
class PostgresDatabase {
 public:
  explicit PostgresDatabase(const std::string& connection_string);
  ~PostgresDatabase();
  data::Connection& connection() { return *connection_; }

 private:
  std::string schema_;
  std::unique_ptr<data::Connection> connection_;
};

// Runs `sql` on `connection`.
void Exec(data::Connection& connection, const std::string& sql);

}  // namespace qs::testing

// Opens the test server's database in `db` (a std::unique_ptr<PostgresDatabase>),
// or fails / skips the test when there is no server.
#define QS_OPEN_POSTGRES(db)                                                                   \
  do {                                                                                         \
    std::string qs_pg = ::qs::testing::PostgresConnectionString();                             \
    if (qs_pg.empty()) {                                                                       \
      const char* qs_ci = std::getenv("CI");                                                   \
      if (qs_ci != nullptr && std::string(qs_ci) == "true") {                                  \
        FAIL() << "QUILLSTONE_TEST_PG is not set: run the tests through scripts/test.sh";      \
      }                                                                                        \
      GTEST_SKIP() << "No PostgreSQL test server: QUILLSTONE_TEST_PG is not set (scripts/test.sh starts one)"; \
    }                                                                                          \
    db = std::make_unique<::qs::testing::PostgresDatabase>(qs_pg);                             \
  } while (false)
