#pragma once
// The one exception type of the project: every failure of the system, the C
// libraries or the database clients becomes an Error with a message that says
// what failed, at the edge where it happens.

#include <stdexcept>
#include <string>

namespace qs {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws Error with `what` followed by the text of errno `err`.
[[noreturn]] void ThrowSystemError(const std::string& what, int err);

}  // namespace qs
