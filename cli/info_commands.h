#pragma once
// info: what a package or a volume holds, without a database.

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace qs::cli {

void AddInfoCommands(CLI::App& app, const GlobalOptions& options, int& exit_code);

}  // namespace qs::cli
