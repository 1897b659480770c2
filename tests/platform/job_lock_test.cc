/*
 * Checks the per-folder lock that lets one job run at a time. A second taker with no wait fails
 * with a clear message, and the lock is free once its holder is destroyed. A taker with a timeout
 * waits for release, and a folder that cannot hold the lock throws.
 */
#include "platform/job_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/error.h"
#include "tests/support/temp_dir.h"

namespace qs::platform {
namespace {

using std::chrono::milliseconds;

TEST(JobLock, ASecondJobFailsClearlyWhileTheFirstRuns) {
  testing::TempDir folder;
  JobLock first(folder.path());
  try {
    // A zero timeout fails at once instead of waiting.
    JobLock second(folder.path(), milliseconds{0});
    FAIL() << "two jobs held the lock";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Another Quillstone job is running; try again when it has ended");
  }
}

TEST(JobLock, TheLockIsFreeAgainWhenTheJobEnds) {
  testing::TempDir folder;
  { JobLock first(folder.path()); }
  EXPECT_NO_THROW(JobLock(folder.path(), milliseconds{0}));
}

TEST(JobLock, AWaitingJobStartsWhenTheFirstEnds) {
  testing::TempDir folder;
  std::optional<JobLock> first;
  first.emplace(folder.path());
  std::thread finish([&first] {
    std::this_thread::sleep_for(milliseconds{200});
    first.reset();
  });
  // The holder lets go after about 200 ms, well inside the 30 s wait.
  EXPECT_NO_THROW(JobLock(folder.path(), std::chrono::seconds{30}));
  finish.join();
}

TEST(JobLock, AFolderThatCannotHoldTheLockIsAnError) {
  testing::TempDir folder;
  EXPECT_THROW(JobLock(folder.path() + "missing/"), Error);
}

}  // namespace
}  // namespace qs::platform
