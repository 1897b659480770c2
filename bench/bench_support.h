#pragma once
// What the benchmarks share: every measured job runs in a fresh child
// process, so its wall time and its peak resident memory are its own and the
// peaks of a large and a small job cannot mix.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs::data {
class Connection;
}

namespace qs::bench {

struct JobFigures {
  std::int64_t rows = 0;
  double seconds = 0;
  double peak_megabytes = 0;  // the child's peak resident set
  bool ok = false;            // the job finished without an error
};

// Runs `job` in a forked child; `job` returns the rows it handled. A failure
// is printed under `label` and leaves `ok` false.
JobFigures MeasureInChild(const std::string& label, const std::function<std::int64_t()>& job);

// Runs a program in a child, with standard input read from `input_path` and
// standard output written to `output_path` when they are not empty, and
// `environment` ("NAME=value") added to the child's own. `ok` when it exits
// with 0. The arguments are never printed.
JobFigures MeasureProgram(const std::vector<std::string>& arguments, const std::string& input_path = {},
                          const std::string& output_path = {}, const std::vector<std::string>& environment = {});

// Runs `sql` (one or more statements) on the connection.
void Run(data::Connection& connection, const std::string& sql);

// A fresh folder under /tmp, ending in "/"; empty when it cannot be made.
std::string MakeBenchFolder(const std::string& stem);

}  // namespace qs::bench
