#pragma once
// verify: checks a package or a volume set through without a database.

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace qs::cli {

void AddVerifyCommands(CLI::App& app, const GlobalOptions& options, int& exit_code);

}  // namespace qs::cli
