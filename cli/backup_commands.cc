/*
 * Adds the backup subcommand, which exports a database's query results into a package through
 * TQuillstone. RunBackup opens a connection from --db, then sets the component's splitting, file
 * name, SELECT statements and description lines before calling Backup with a progress bar. Without
 * --sql every table is exported, without --info the single fixed description line is used, and
 * without --name the package is named after today's date. On success each file the component
 * reports writing is printed on its own line.
 */
#include "cli/backup_commands.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

#include "cli/database_option.h"
#include "cli/progress_bar.h"
#include "components/Quillstone/quillstone.h"
#include "components/Quillstone/quillstone_helpers.h"
#include "dataaccess/connection.h"
#include "platform/terminal_interaction.h"

namespace qs::cli {

namespace {

// The description the backup dialog gives a backup of every table.
constexpr const char* kAllDataInfo = "* 所有数据";

// pack_size is 64-bit so that RunBackup can range-check it before narrowing it to the component's
// int32 PackSize.
struct BackupArgs {
  std::string db;
  std::string dest;
  std::string name;
  std::vector<std::string> info;
  std::vector<std::string> sql;
  bool split = false;
  std::int64_t pack_size = 0;
};

// Local date as yyyy-mm-dd.dat, 14 characters, which fits the 32-byte buffer.
std::string TodaysPackageName() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[32];
  std::strftime(name, sizeof name, "%Y-%m-%d.dat", &local);
  return name;
}

// One statement per table and view, in the reverse of the connection's order,
// as the backup dialog builds them.
std::vector<std::string> AllTablesStatements(data::Connection& connection) {
  std::vector<std::string> statements;
  auto names = connection.GetTableNames();
  // Walks the names from last to first, so a connection order of A, B, C yields statements for C,
  // B, A.
  for (auto it = names.rbegin(); it != names.rend(); ++it) statements.push_back(quillstone::SelectAllStatement(*it));
  return statements;
}

int RunBackup(const BackupArgs& args, const GlobalOptions& options) {
  // Rejects negatives and values past int32 before the static_cast below, so the narrowing cannot
  // wrap.
  if (args.pack_size < 0 || args.pack_size > std::numeric_limits<std::int32_t>::max()) {
    throw UsageError("--pack-size takes a number of bytes up to 2147483647");
  }
  data::Connection connection(ConnectionStringFor(args.db));
  platform::TerminalInteraction ui(options.yes);
  quillstone::TQuillstone component(ui);
  component.ADOConnection = &connection;
  // Either --split or a positive --pack-size turns splitting on; with --split alone, PackSize
  // keeps the component's own default.
  component.IsDevide = args.split || args.pack_size > 0;
  if (args.pack_size > 0) component.PackSize = static_cast<std::int32_t>(args.pack_size);
  component.BackUpFileName = args.name.empty() ? TodaysPackageName() : args.name;
  // The component receives pointers to these two vectors, so they are locals that stay alive until
  // after Backup returns.
  std::vector<std::string> statements = args.sql.empty() ? AllTablesStatements(connection) : args.sql;
  std::vector<std::string> info = args.info.empty() ? std::vector<std::string>{kAllDataInfo} : args.info;
  component.SetSQLStrings(&statements);
  component.SetInfo(&info);
  ProgressBar bar(options.quiet);
  // The component's ratio is passed to the bar as its percentage, labelled "exporting".
  component.Procession = [&bar](quillstone::TQuillstone&, int ratio) { bar.Update(ratio, "exporting"); };
  bool done = component.Backup(args.dest);
  bar.Finish();
  if (!done) {
    // The component reports its own error through the interaction object, so only a pointer to
    // that message is printed here.
    std::fprintf(stderr, "quillstone: the backup failed; see the message above\n");
    return kExitFailed;
  }
  for (const auto& path : component.WrittenFiles()) std::printf("%s\n", path.c_str());
  return kExitOk;
}

}  // namespace

// As with the archive commands, the args sit in a shared_ptr so that they outlive this function
// for parsing and the callback.
void AddBackupCommands(CLI::App& app, const GlobalOptions& options, int& exit_code) {
  auto args = std::make_shared<BackupArgs>();
  auto* backup = app.add_subcommand("backup", "Back a database up into a package file");
  backup->add_option("--db", args->db, "Connection string, or the path of a SQLite file")->required();
  backup->add_option("--dest", args->dest, "Destination folder (A:\\... for removable disks)")->required();
  backup->add_option("--name", args->name, "Package file name (default: today's date, yyyy-mm-dd.dat)");
  backup->add_option("--info", args->info, "A line of the package's description (repeatable)");
  backup->add_option("--sql", args->sql, "A SELECT statement to back up (repeatable; default: every table)");
  backup->add_flag("--split", args->split, "Cut the package into volumes");
  backup->add_option("--pack-size", args->pack_size, "Volume size in bytes, header included (implies --split)");
  backup->callback([args, &options, &exit_code] { exit_code = RunBackup(*args, options); });
}

}  // namespace qs::cli
