#pragma once
// One job at a time per user. Two jobs on the same working folders (two
// windows, or the desktop app and a scheduled command) would empty each
// other's staging files, so a job holds this lock for its whole run.

#include <chrono>
#include <string>

namespace qs::platform {

// How long a second job waits for the first before it gives up.
inline constexpr std::chrono::milliseconds kJobLockWait{5000};

// An exclusive flock on `folder` + "job.lock" (the folder ends in "/"; the
// private temporary folder in production), released when the object dies,
// and by the system should the process end without unwinding.
class JobLock {
 public:
  // Waits up to `wait` for a job that holds the lock, then throws Error
  // saying another job is running.
  explicit JobLock(const std::string& folder, std::chrono::milliseconds wait = kJobLockWait);
  ~JobLock();
  JobLock(const JobLock&) = delete;
  JobLock& operator=(const JobLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace qs::platform
