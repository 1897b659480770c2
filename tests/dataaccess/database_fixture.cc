/*
 * Builds the per-test databases: an empty SQLite file in its own temporary folder, and on
 * PostgreSQL a uniquely named schema that becomes the connection's search path, with UTC as its
 * time zone, and is dropped when the object is destroyed.
 */
#include "tests/dataaccess/database_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "dataaccess/query.h"

namespace qs::testing {

SqliteDatabase::SqliteDatabase() {
  // A file of length zero is an empty SQLite database.
  WriteFile(path(), "");
  connection_ = std::make_unique<data::Connection>("Provider=SQLite;Data Source=" + path());
}

std::string PostgresConnectionString() {
  const char* value = std::getenv("QUILLSTONE_TEST_PG");
  return value == nullptr ? std::string() : std::string(value);
}

PostgresDatabase::PostgresDatabase(const std::string& connection_string) {
  static std::atomic<int> counter{0};
  // The process id separates parallel test processes and the atomic counter separates databases
  // within one process, as in qs_test_4242_0, qs_test_4242_1.
  schema_ = "qs_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  connection_ = std::make_unique<data::Connection>(connection_string);
  // A schema of the same name left by an earlier run is dropped first.
  Exec(*connection_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_ +
                         "; SET search_path TO " + schema_ + "; SET TimeZone TO 'UTC'");
}

PostgresDatabase::~PostgresDatabase() {
  try {
    connection_->Close();
    // A new connection is opened for the drop because the test's own connection has just been
    // closed.
    data::Connection cleanup(connection_->ConnectionString());
    Exec(cleanup, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  } catch (const std::exception&) {
    // The server is thrown away after the run; a leftover schema harms nothing.
  }
}

void Exec(data::Connection& connection, const std::string& sql) {
  data::Command command(connection);
  command.SetCommandText(sql);
  command.Execute();
}

}  // namespace qs::testing
