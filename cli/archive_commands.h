#pragma once
// pack, unpack and list: the archive engine on the command line.

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace qs::cli {

void AddArchiveCommands(CLI::App& app, const GlobalOptions& options, int& exit_code);

}  // namespace qs::cli
