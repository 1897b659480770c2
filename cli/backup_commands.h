#pragma once
// backup: a database into a package, or a set of volumes.

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace qs::cli {

void AddBackupCommands(CLI::App& app, const GlobalOptions& options, int& exit_code);

}  // namespace qs::cli
