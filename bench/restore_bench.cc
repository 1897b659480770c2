// Restoring a large table with TQuillstone beside the database's own tools,
// in the same run, on the same data: on SQLite beside replaying the
// `sqlite3 .dump` of the table into a new database, on PostgreSQL beside
// `pg_restore` of a `pg_dump -Fc` of it into a database without the table.
// Prints wall time, rows/s and peak memory of each restore (each in a fresh
// process; for PostgreSQL the client's memory, not the server's) and the
// ratios ours / theirs.
//
// Ours restores a package that TQuillstone::Backup made of the same rows,
// with AutoDel, into the table after its rows were deleted (the deletion is
// not timed); theirs creates the table, loads the rows and builds the key.
//
//   restore_bench [ROWS]        (default 1000000)
// PostgreSQL uses the server in QUILLSTONE_TEST_PG when it is set, otherwise
// a throwaway one from scripts/pg-test-server.sh, stopped at the end.
// pg_dump and pg_restore are taken from /usr/lib/postgresql/15/bin, or PATH.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "components/Quillstone/quillstone.h"
#include "dataaccess/connection.h"
#include "dataaccess/connection_string.h"
#include "dataaccess/dataset.h"
#include "platform/error.h"
#include "platform/terminal_interaction.h"

namespace {

using qs::bench::JobFigures;

// The demo table's three text columns, with an integer key and a numeric and
// a date column beside them.
constexpr const char* kTable = "restore_bench";
constexpr const char* kColumns =
    "(Seq integer PRIMARY KEY, ID varchar(10), Name varchar(50), Content varchar(100), Amount numeric(12,2), "
    "Created date)";
constexpr const char* kPostgresTools = "/usr/lib/postgresql/15/bin/";

void Execute(const std::string& connection_string, const std::string& sql) {
  qs::data::Connection connection(connection_string);
  qs::bench::Run(connection, sql);
}

// Enough of the table's content to tell two restores apart.
std::string Fingerprint(const std::string& connection_string) {
  qs::data::Connection connection(connection_string);
  qs::data::DataSet sums(connection);
  sums.SetCommandText(std::string("SELECT count(*), sum(Seq), sum(length(Content)), sum(Amount), count(Created) FROM ") +
                      kTable);
  sums.Open();
  std::string text;
  for (std::size_t k = 0; k < sums.FieldCount(); ++k) text += sums.Fields(k).AsString() + " ";
  return text;
}

// Backs the table up into `folder`; returns the package's path.
std::string BackUp(const std::string& connection_string, const std::string& folder) {
  std::string package = folder + "restore_bench.dat";
  JobFigures backup = qs::bench::MeasureInChild("backup", [&] {
    qs::data::Connection connection(connection_string);
    qs::platform::TerminalInteraction ui(false);
    qs::quillstone::TQuillstone component(ui);
    component.ADOConnection = &connection;
    component.IsDevide = false;
    component.BackUpFileName = "restore_bench.dat";
    qs::platform::StringList statements = {std::string("Select * from ") + kTable};
    component.SetSQLStrings(&statements);
    if (!component.Backup(folder)) throw qs::Error("the backup reported a failure");
    return std::int64_t{0};
  });
  if (!backup.ok) throw qs::Error("Cannot back the benchmark table up");
  return package;
}

JobFigures RestoreWithComponent(const std::string& connection_string, const std::string& package) {
  return qs::bench::MeasureInChild("TQuillstone::Restore", [&] {
    qs::data::Connection connection(connection_string);
    qs::platform::TerminalInteraction ui(false);
    qs::quillstone::TQuillstone component(ui);
    component.ADOConnection = &connection;
    component.AutoDel = true;
    if (!component.Restore(package)) throw qs::Error("the restore reported a failure");
    if (component.LastRestore().records_discarded != 0) throw qs::Error("the restore discarded records");
    return component.LastRestore().records_put_back;
  });
}

void PrintHeader() {
  std::printf("%-10s %-28s %9s %9s %11s %9s\n", "database", "restore", "rows", "seconds", "rows/s", "peak MB");
}

void PrintFigures(const std::string& database, const std::string& label, const JobFigures& figures) {
  if (!figures.ok) {
    std::printf("%-10s %-28s failed\n", database.c_str(), label.c_str());
    return;
  }
  std::printf("%-10s %-28s %9lld %9.2f %11.0f %9.1f\n", database.c_str(), label.c_str(),
              static_cast<long long>(figures.rows), figures.seconds,
              static_cast<double>(figures.rows) / figures.seconds, figures.peak_megabytes);
}

void PrintComparison(const std::string& database, const JobFigures& ours, const std::string& tool,
                     const JobFigures& theirs, bool same_content) {
  PrintFigures(database, "TQuillstone::Restore", ours);
  PrintFigures(database, tool, theirs);
  if (ours.ok && theirs.ok) {
    std::printf("%-10s %-28s %9s %8.2fx %10.2fx %8.2fx\n", database.c_str(), "ours / theirs", "",
                ours.seconds / theirs.seconds, theirs.seconds / ours.seconds,
                ours.peak_megabytes / theirs.peak_megabytes);
    if (!same_content) std::printf("%-10s the two restores do not hold the same rows\n", database.c_str());
  }
  std::fflush(stdout);
}

void BenchSqlite(std::int64_t rows, const std::string& folder) {
  std::string source = folder + "source.db";
  std::string replayed = folder + "replayed.db";
  std::string dump = folder + "dump.sql";
  std::string connection_string = "Provider=SQLite;Data Source=" + source;
  std::FILE* created = std::fopen(source.c_str(), "w");
  if (created != nullptr) std::fclose(created);
  Execute(connection_string, std::string("CREATE TABLE ") + kTable + " " + kColumns + ";" +
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                 std::to_string(rows) + ") INSERT INTO " + kTable +
                                 " SELECT i, printf('%07d', i), 'name ' || i, '测试内容 content ' || i, "
                                 "(i % 100000) * 0.25, date('2000-01-01', '+' || (i % 9000) || ' days') FROM n");
  std::string package = BackUp(connection_string, folder);
  if (!qs::bench::MeasureProgram({"sqlite3", source, ".dump " + std::string(kTable)}, {}, dump).ok) {
    throw qs::Error("sqlite3 cannot dump the benchmark table");
  }

  JobFigures theirs = qs::bench::MeasureProgram({"sqlite3", replayed}, dump);
  theirs.rows = rows;
  Execute(connection_string, std::string("DELETE FROM ") + kTable);
  JobFigures ours = RestoreWithComponent(connection_string, package);
  bool same = Fingerprint(connection_string) == Fingerprint("Provider=SQLite;Data Source=" + replayed);
  PrintComparison("sqlite", ours, "sqlite3 new.db < .dump", theirs, same);
  for (const std::string& file : {source, replayed, dump, package}) std::remove(file.c_str());
}

// The libpq settings of the connection string for the server's own tools:
// the database goes on the command line, everything else (the password
// included) into their environment, so nothing secret is printed or listed.
struct ToolConnection {
  std::string database;
  std::vector<std::string> environment;
};

ToolConnection ToolConnectionFor(const std::string& connection_string) {
  static const std::map<std::string, std::string> kVariables = {
      {"host", "PGHOST"},       {"port", "PGPORT"},   {"user", "PGUSER"}, {"password", "PGPASSWORD"},
      {"sslmode", "PGSSLMODE"}, {"connect_timeout", "PGCONNECT_TIMEOUT"}};
  ToolConnection tool;
  for (const auto& [keyword, value] : qs::data::ParseConnectionString(connection_string).postgres_keywords) {
    if (keyword == "dbname") {
      tool.database = value;
    } else if (auto variable = kVariables.find(keyword); variable != kVariables.end()) {
      tool.environment.push_back(variable->second + "=" + value);
    }
  }
  return tool;
}

std::string PostgresTool(const std::string& name) {
  std::string installed = kPostgresTools + name;
  return access(installed.c_str(), X_OK) == 0 ? installed : name;
}

void BenchPostgres(std::int64_t rows, const std::string& connection_string, const std::string& folder) {
  std::string dump = folder + "dump.fc";
  ToolConnection tool = ToolConnectionFor(connection_string);
  Execute(connection_string, std::string("DROP TABLE IF EXISTS ") + kTable + "; CREATE TABLE " + kTable + " " +
                                 kColumns + "; INSERT INTO " + kTable +
                                 " SELECT i, lpad(i::text, 7, '0'), 'name ' || i, '测试内容 content ' || i, "
                                 "(i % 100000) * 0.25, date '2000-01-01' + i % 9000 FROM generate_series(1, " +
                                 std::to_string(rows) + ") i");
  std::string package = BackUp(connection_string, folder);
  if (!qs::bench::MeasureProgram({PostgresTool("pg_dump"), "-Fc", "--no-owner", "-t", kTable, "-f", dump,
                                  "--dbname=" + tool.database},
                                 {}, {}, tool.environment)
           .ok) {
    throw qs::Error("pg_dump cannot dump the benchmark table");
  }

  Execute(connection_string, std::string("DROP TABLE ") + kTable);
  JobFigures theirs = qs::bench::MeasureProgram(
      {PostgresTool("pg_restore"), "--no-owner", "--exit-on-error", "--dbname=" + tool.database, dump}, {}, {},
      tool.environment);
  theirs.rows = rows;
  std::string their_content = Fingerprint(connection_string);
  Execute(connection_string, std::string("TRUNCATE ") + kTable);
  JobFigures ours = RestoreWithComponent(connection_string, package);
  bool same = Fingerprint(connection_string) == their_content;
  PrintComparison("postgres", ours, "pg_restore of pg_dump -Fc", theirs, same);
  Execute(connection_string, std::string("DROP TABLE ") + kTable);
  for (const std::string& file : {dump, package}) std::remove(file.c_str());
}

// A throwaway server from the test script: its export lines go into this
// process's environment; returns the server's folder for the stop.
std::string StartTestServer() {
  std::FILE* script = popen(QUILLSTONE_PG_TEST_SERVER " start", "r");
  if (script == nullptr) return {};
  char line[1024];
  while (std::fgets(line, sizeof line, script) != nullptr) {
    std::string text(line);
    auto equals = text.find('=');
    if (text.rfind("export ", 0) != 0 || equals == std::string::npos) continue;
    std::string value = text.substr(equals + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\'')) value.pop_back();
    if (!value.empty() && value.front() == '\'') value.erase(0, 1);
    setenv(text.substr(7, equals - 7).c_str(), value.c_str(), 1);
  }
  if (pclose(script) != 0) return {};
  const char* dir = std::getenv("QUILLSTONE_TEST_PG_DIR");
  return dir == nullptr ? std::string() : dir;
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (rows < 1) return 2;
  // Started before TMPDIR changes: the server's folder must stay reachable
  // for the server's own system user.
  std::string started_server;
  if (std::getenv("QUILLSTONE_TEST_PG") == nullptr) started_server = StartTestServer();
  std::string folder = qs::bench::MakeBenchFolder("qs-restore-bench");
  if (folder.empty()) return 2;
  // The component's working folders (and its job lock) stay inside this run.
  setenv("TMPDIR", folder.c_str(), 1);
  int status = 0;
  try {
    PrintHeader();
    BenchSqlite(rows, folder);
    const char* postgres = std::getenv("QUILLSTONE_TEST_PG");
    if (postgres == nullptr) throw qs::Error("Cannot start a PostgreSQL server with " QUILLSTONE_PG_TEST_SERVER);
    BenchPostgres(rows, postgres, folder);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "restore_bench: %s\n", error.what());
    status = 1;
  }
  if (!started_server.empty()) qs::bench::MeasureProgram({"bash", QUILLSTONE_PG_TEST_SERVER, "stop", started_server});
  std::filesystem::remove_all(folder);
  return status;
}
