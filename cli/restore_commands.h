#pragma once
// restore: a database from a package or a volume set.

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace qs::cli {

void AddRestoreCommands(CLI::App& app, const GlobalOptions& options, int& exit_code);

}  // namespace qs::cli
