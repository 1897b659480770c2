/*
 * Opens (and if needed creates, owner-only) the lock file in the given folder, then polls a
 * non-blocking exclusive flock every 100 ms until it is held or the wait runs out; the descriptor
 * stays open for the object's life, and closing it releases the lock.
 */
#include "platform/job_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/error.h"

namespace qs::platform {
namespace {

constexpr const char* kLockFileName = "job.lock";
constexpr std::chrono::milliseconds kRetryInterval{100};

}  // namespace

JobLock::JobLock(const std::string& folder, std::chrono::milliseconds wait) {
  std::string path = folder + kLockFileName;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) ThrowSystemError("Cannot open the job lock file " + path, errno);
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    // A signal interrupting flock retries at once, without sleeping and without checking the
    // deadline.
    if (err == EINTR) continue;
    // A wait of zero still tries once before giving up.
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      if (err != EWOULDBLOCK) ThrowSystemError("Cannot lock the job lock file " + path, err);
      throw Error("Another Quillstone job is running; try again when it has ended");
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

JobLock::~JobLock() { ::close(fd_); }

}  // namespace qs::platform
