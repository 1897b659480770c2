// The quillstone command line: one subcommand per job, for users and scripts.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "cli/archive_commands.h"
#include "cli/backup_commands.h"
#include "cli/data_commands.h"
#include "cli/info_commands.h"
#include "cli/options.h"
#include "cli/restore_commands.h"
#include "cli/verify_commands.h"
#include "platform/error.h"

namespace {

// The text that --version prints.
constexpr const char* kVersion = "0.1.0";

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Quillstone: backs up and restores databases into compressed packages"};
  // Exactly one subcommand must be given; none, or more than one, ends in a CLI11 parse error.
  app.require_subcommand(1);
  app.set_version_flag("--version", kVersion);
  qs::cli::GlobalOptions options;
  // Global flags are accepted before or after the subcommand name.
  app.add_flag("-y,--yes", options.yes, "Answer every question with OK/Yes")->configurable(false);
  app.add_flag("-q,--quiet", options.quiet, "Show no progress");
  // Lets a subcommand pass options it does not know up to the app, so -y and -q are also accepted
  // after the subcommand name.
  app.fallthrough();

  // Each registered subcommand's callback runs during parse and stores its result here, so a job
  // that does run decides the value returned at the end.
  int exit_code = qs::cli::kExitOk;
  qs::cli::AddArchiveCommands(app, options, exit_code);
  qs::cli::AddDataCommands(app, options, exit_code);
  qs::cli::AddBackupCommands(app, options, exit_code);
  qs::cli::AddRestoreCommands(app, options, exit_code);
  qs::cli::AddInfoCommands(app, options, exit_code);
  qs::cli::AddVerifyCommands(app, options, exit_code);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the parse error and returns CLI11's code: 0 (for
    // --help or --version) maps to kExitOk, anything else to kExitUsage.
    return app.exit(error) == 0 ? qs::cli::kExitOk : qs::cli::kExitUsage;
  } catch (const qs::cli::UsageError& error) {
    std::fprintf(stderr, "quillstone: %s\nRun with --help for more information.\n", error.what());
    return qs::cli::kExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quillstone: %s\n", error.what());
    return qs::cli::kExitFailed;
  }
  return exit_code;
}
