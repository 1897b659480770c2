/*
 * Registers the restore subcommand and runs it. Parsed arguments land in a shared RestoreArgs; the
 * callback, run by CLI11 once parsing is done, opens a connection from --db and points the restore
 * component at it. The component reports progress through a ProgressBar. On success the callback
 * prints each restored table and the record counts; on failure it prints a short note to standard
 * error and returns kExitFailed.
 */
#include "cli/restore_commands.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "cli/database_option.h"
#include "cli/progress_bar.h"
#include "components/Quillstone/quillstone.h"
#include "dataaccess/connection.h"
#include "platform/terminal_interaction.h"

namespace qs::cli {

namespace {

struct RestoreArgs {
  std::string db;
  bool keep_rows = false;
  std::vector<std::string> del_sql;
  std::string package;
};

int RunRestore(const RestoreArgs& args, const GlobalOptions& options) {
  data::Connection connection(ConnectionStringFor(args.db));
  platform::TerminalInteraction ui(options.yes);
  quillstone::TQuillstone component(ui);
  component.ADOConnection = &connection;
  // AutoDel is off only when --keep-rows is given; the --del-sql statements are handed to the
  // component either way.
  component.AutoDel = !args.keep_rows;
  component.SetDelSQLStrings(&args.del_sql);
  ProgressBar bar(options.quiet);
  component.Procession = [&bar](quillstone::TQuillstone&, int ratio) { bar.Update(ratio, "restoring"); };
  bool done = component.Restore(args.package);
  // Ends the bar's line before anything else is printed, so messages and the summary start on a
  // fresh line.
  bar.Finish();
  if (!done) {
    std::fprintf(stderr, "quillstone: nothing was restored from %s; see the message above\n", args.package.c_str());
    return kExitFailed;
  }
  const auto& summary = component.LastRestore();
  for (const auto& table : summary.tables) std::printf("Restored table %s\n", table.c_str());
  std::printf("%zu tables, %" PRId64 " records put back, %" PRId64 " discarded\n", summary.tables.size(),
              summary.records_put_back, summary.records_discarded);
  return kExitOk;
}

}  // namespace

void AddRestoreCommands(CLI::App& app, const GlobalOptions& options, int& exit_code) {
  // Held by a shared pointer, so the options' targets stay valid after this function returns, when
  // the callback runs during parse.
  auto args = std::make_shared<RestoreArgs>();
  auto* restore = app.add_subcommand("restore", "Restore a database from a package or a volume set");
  restore->add_option("--db", args->db, "Connection string, or the path of a SQLite file")->required();
  restore->add_flag("--keep-rows", args->keep_rows,
                    "Keep the tables' rows; run the --del-sql statements instead of emptying the tables");
  restore->add_option("--del-sql", args->del_sql, "A statement run before the rows go back (with --keep-rows)");
  restore->add_option("PACKAGE", args->package, "Package file, or the first volume of a set")->required();
  // options and exit_code are captured by reference; both live in main for the whole parse.
  restore->callback([args, &options, &exit_code] { exit_code = RunRestore(*args, options); });
}

}  // namespace qs::cli
