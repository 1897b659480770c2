#pragma once
// What every subcommand shares: the global flags and the way a job ends.

#include <memory>

#include "platform/terminal_interaction.h"

namespace qs::cli {

struct GlobalOptions {
  bool yes = false;    // answer every question with OK/Yes
  bool quiet = false;  // no progress output
};

// A usage error: exit code 2, like CLI11's own parse errors.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Exit codes: 0 success, 1 the job failed (message on standard error), 2 usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

}  // namespace qs::cli
