// Saving and loading large tables through the data-access layer, on SQLite
// and on PostgreSQL: rows/s, MB/s and the peak memory of each job. Each job
// runs in a fresh child process, so its peak resident memory is its own; the
// figures for 100,000 and 1,000,000 rows show whether memory grows with the
// rows.
//
//   data_bench [ROWS...]        (default 100000 1000000)
// PostgreSQL runs when QUILLSTONE_TEST_PG holds a connection string
// (scripts/pg-test-server.sh start prints one).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "platform/file_system.h"

namespace {

using qs::bench::Run;
using qs::data::Connection;

// Runs `job` in a fresh process and prints its figures; `job` returns the
// rows it handled, and the size of `file` gives the MB/s.
void Measure(const std::string& label, const std::string& file, const std::function<std::int64_t()>& job) {
  qs::bench::JobFigures figures = qs::bench::MeasureInChild(label, job);
  if (!figures.ok) return;
  double megabytes = static_cast<double>(qs::platform::FileSize(file)) / 1e6;
  std::printf("%-28s %9lld rows %7.2f s %10.0f rows/s %7.1f MB/s  peak %6.1f MB\n", label.c_str(),
              static_cast<long long>(figures.rows), figures.seconds,
              static_cast<double>(figures.rows) / figures.seconds, megabytes / figures.seconds,
              figures.peak_megabytes);
  std::fflush(stdout);
}

void SaveAndLoad(const std::string& backend, const std::string& connection_string, const std::string& table,
                 std::int64_t rows, const std::string& folder) {
  std::string file = folder + backend + "-" + std::to_string(rows) + ".xml";
  std::string count = std::to_string(rows);
  Measure(backend + " save " + count, file, [&] {
    Connection connection(connection_string);
    qs::data::DataSet source(connection);
    source.SetCommandText("select * from " + table);
    source.Open();
    return source.SaveToFile(file);
  });
  Measure(backend + " load " + count, file, [&] {
    Connection connection(connection_string);
    qs::data::DataSet loaded(connection);
    loaded.LoadFromFile(file);
    std::int64_t read = 0;
    for (; !loaded.Eof(); loaded.Next()) read += loaded.Fields(0).IsNull() ? 0 : 1;
    return read;
  });
  Measure(backend + " load+count " + count, file, [&] {
    Connection connection(connection_string);
    qs::data::DataSet loaded(connection);
    loaded.LoadFromFile(file);
    return loaded.RecordCount();
  });
  std::remove(file.c_str());
}

void BenchSqlite(std::int64_t rows, const std::string& folder) {
  std::string path = folder + "bench-" + std::to_string(rows) + ".db";
  std::ofstream(path).close();
  std::string connection_string = "Provider=SQLite;Data Source=" + path;
  {
    Connection connection(connection_string);
    Run(connection,
        "CREATE TABLE bench (ID INTEGER, Name TEXT, Content TEXT, Amount DECIMAL(12,2), Stamp TIMESTAMP);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO bench SELECT i, 'name ' || i, '测试内容 content ' || i, i * 0.25, "
        "datetime(1700000000 + i, 'unixepoch') FROM n");
  }
  SaveAndLoad("sqlite", connection_string, "bench", rows, folder);
  std::remove(path.c_str());
}

void BenchPostgres(std::int64_t rows, const std::string& connection_string, const std::string& folder) {
  std::string table = "qs_bench.bench_" + std::to_string(rows);
  Connection connection(connection_string);
  Run(connection, "CREATE SCHEMA IF NOT EXISTS qs_bench; DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table +
                      " (ID integer, Name text, Content text, Amount numeric(12,2), Stamp timestamp);"
                      "INSERT INTO " + table + " SELECT i, 'name ' || i, '测试内容 content ' || i, i * 0.25, "
                      "timestamp '2024-01-01' + i * interval '1 second' FROM generate_series(1, " +
                      std::to_string(rows) + ") i");
  SaveAndLoad("postgres", connection_string, table, rows, folder);
  Run(connection, "DROP TABLE " + table);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  std::string folder = qs::bench::MakeBenchFolder("qs-data-bench");
  if (folder.empty()) return 1;
  const char* postgres = std::getenv("QUILLSTONE_TEST_PG");
  for (std::int64_t rows : sizes) {
    BenchSqlite(rows, folder);
    if (postgres != nullptr) {
      BenchPostgres(rows, postgres, folder);
    } else {
      std::printf("postgres: skipped (QUILLSTONE_TEST_PG is not set)\n");
    }
  }
  rmdir(folder.c_str());
  return 0;
}
