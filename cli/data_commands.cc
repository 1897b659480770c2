/*
 * Adds export, import and demo-db. export runs one SELECT and saves its result set to a file.
 * import loads such a file, matches its columns to a table's by name, and appends each row inside
 * one transaction with a savepoint per record, so a failing row is undone and skipped while the
 * others are kept. demo-db delegates to CreateDemoDatabase.
 */
#include "cli/data_commands.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "cli/database_option.h"
#include "cli/demo_database.h"
#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "platform/error.h"

namespace qs::cli {
namespace {

struct ExportArgs {
  std::string db;
  std::string sql;
  std::string file;
};

struct ImportArgs {
  std::string db;
  std::string table;
  std::string file;
};

// rows is limited by the parser to 0..100000000.
struct DemoArgs {
  int rows = 5;
  std::string path;
};

int RunExport(const ExportArgs& args, const GlobalOptions& options) {
  data::Connection connection(ConnectionStringFor(args.db));
  data::DataSet result(connection);
  result.SetCommandText(args.sql);
  result.Open();
  // SaveToFile returns the number of rows written, which the summary line shows.
  std::int64_t rows = result.SaveToFile(args.file);
  if (!options.quiet) std::printf("Saved %" PRId64 " rows to %s\n", rows, args.file.c_str());
  return kExitOk;
}

// For each column of the file, the table's column of the same name (without
// regard to case): rows never land in columns they did not come from.
std::vector<std::size_t> MatchColumns(data::DataSet& file, data::DataSet& table, const std::string& file_name) {
  // targets[i] is the table column index for file column i, found by a linear, case-insensitive
  // search. For example, file columns (name, id) against table columns (ID, Name, Content) give
  // {1, 0}. The first file column with no match throws, so nothing is imported; table columns
  // absent from the file are simply never set.
  std::vector<std::size_t> targets;
  for (std::size_t i = 0; i < file.FieldCount(); ++i) {
    std::size_t k = 0;
    while (k < table.FieldCount() && !data::SameSqlName(table.Fields(k).FieldName(), file.Fields(i).FieldName())) ++k;
    if (k == table.FieldCount()) {
      throw Error("Column \"" + file.Fields(i).FieldName() + "\" of " + file_name + " is not a column of the table");
    }
    targets.push_back(k);
  }
  return targets;
}

int RunImport(const ImportArgs& args, const GlobalOptions& options) {
  data::Connection connection(ConnectionStringFor(args.db));
  // The name returned is the one used for quoting and in the summary; when no table matches, the
  // import stops before the file is read.
  std::optional<std::string> table_name = connection.FindTable(args.table);
  if (!table_name) throw Error("\"" + args.table + "\" is not a table of the database");
  data::DataSet file(connection);
  // The file is loaded before the transaction begins, so a bad file leaves the database untouched.
  file.LoadFromFile(args.file);
  std::int64_t total = 0, imported = 0;
  // One transaction around all rows: either every row that was not skipped is committed, or none
  // is.
  connection.BeginTransaction();
  try {
    data::DataSet table(connection);
    table.SetCommandText("select * from " + data::QuoteIdentifier(*table_name));
    table.Open();
    std::vector<std::size_t> targets = MatchColumns(file, table, args.file);
    for (; !file.Eof(); file.Next()) {
      ++total;
      // The same savepoint name is reused for each record; it is released after each row, on
      // either path, so savepoints never pile up.
      connection.Savepoint("record");
      try {
        table.Append();
        for (std::size_t i = 0; i < targets.size(); ++i) table.Fields(targets[i]).SetAsVariant(file.Fields(i).AsVariant());
        table.Post();
        connection.ReleaseSavepoint("record");
        ++imported;
      } catch (const Error& error) {
        table.Cancel();
        connection.RollbackToSavepoint("record");
        connection.ReleaseSavepoint("record");
        std::fprintf(stderr, "quillstone: record %" PRId64 " skipped: %s\n", total, error.what());
      }
    }
    table.Close();
    connection.Commit();
  } catch (...) {
    connection.Rollback();
    throw;
  }
  if (!options.quiet) {
    std::printf("Imported %" PRId64 " of %" PRId64 " records into %s (%" PRId64 " skipped)\n", imported, total,
                table_name->c_str(), total - imported);
  }
  return kExitOk;
}

}  // namespace

void AddDataCommands(CLI::App& app, const GlobalOptions& options, int& exit_code) {
  auto export_args = std::make_shared<ExportArgs>();
  auto* export_command = app.add_subcommand("export", "Save a statement's result set as rowset XML");
  export_command->add_option("--db", export_args->db, "Connection string, or the path of a SQLite file")->required();
  export_command->add_option("--sql", export_args->sql, "The SELECT statement")->required();
  export_command->add_option("FILE", export_args->file, "File to write (replaced)")->required();
  export_command->callback([export_args, &options, &exit_code] { exit_code = RunExport(*export_args, options); });

  auto import_args = std::make_shared<ImportArgs>();
  auto* import_command = app.add_subcommand("import", "Append the rows of a saved result set to a table");
  import_command->add_option("--db", import_args->db, "Connection string, or the path of a SQLite file")->required();
  import_command->add_option("--table", import_args->table, "Table that receives the rows")->required();
  import_command->add_option("FILE", import_args->file, "Saved result set (rowset XML)")->required();
  import_command->callback([import_args, &options, &exit_code] { exit_code = RunImport(*import_args, options); });

  auto demo_args = std::make_shared<DemoArgs>();
  auto* demo = app.add_subcommand("demo-db", "Create the demo SQLite database");
  demo->add_option("--rows", demo_args->rows, "Rows of the table Test (default 5)")->check(CLI::Range(0, 100000000));
  demo->add_option("PATH", demo_args->path, "Database file to create; an existing file is kept")->required();
  // exit_code is set only after CreateDemoDatabase returns; when the file exists it throws and no
  // "Created" line is printed.
  demo->callback([demo_args, &options, &exit_code] {
    CreateDemoDatabase(demo_args->path, demo_args->rows);
    if (!options.quiet) std::printf("Created %s\n", demo_args->path.c_str());
    exit_code = kExitOk;
  });
}

}  // namespace qs::cli
