/*
 * Appends the strerror text of err and throws it as Error.
 */
#include "platform/error.h"

#include <cstring>

namespace qs {

void ThrowSystemError(const std::string& what, int err) {
  throw Error(what + ": " + std::strerror(err));
}

}  // namespace qs
