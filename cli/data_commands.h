#pragma once
// export, import and demo-db: the data-access layer on the command line.

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace qs::cli {

void AddDataCommands(CLI::App& app, const GlobalOptions& options, int& exit_code);

}  // namespace qs::cli
