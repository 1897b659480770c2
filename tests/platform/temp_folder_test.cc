/*
 * Checks the per-user temporary folder. It is created under TMPDIR as quillstone-<uid> with mode
 * 0700 and found again on a later call. It is refused with an Error when something already at that
 * path is open to others or is a symbolic link. The fixture redirects TMPDIR for each test and
 * puts the old value back afterwards.
 */
#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/error.h"
#include "tests/support/temp_dir.h"

namespace qs::platform {
namespace {

class PrivateTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    saved_ = old ? old : "";
    had_ = old != nullptr;
    ::setenv("TMPDIR", base_.path().c_str(), 1);
    expected_ = base_.path() + "quillstone-" + std::to_string(::getuid());
  }
  void TearDown() override {
    // Unsets the variable, rather than setting it empty, when there was no TMPDIR, so later tests
    // see the same environment.
    if (had_) ::setenv("TMPDIR", saved_.c_str(), 1); else ::unsetenv("TMPDIR");
  }
  testing::TempDir base_;
  std::string expected_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(PrivateTempFolderTest, CreatesAFolderOnlyTheUserCanEnter) {
  EXPECT_EQ(PrivateTempFolder(), expected_ + "/");
  struct stat st {};
  ASSERT_EQ(::lstat(expected_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(PrivateTempFolder(), expected_ + "/") << "a second call finds it";
}

TEST_F(PrivateTempFolderTest, RefusesAFolderOpenToOthers) {
  ::mkdir(expected_.c_str(), 0777);
  ::chmod(expected_.c_str(), 0777);
  // The chmod above forces 0777, which mkdir alone may not give under the umask.
  EXPECT_THROW(PrivateTempFolder(), Error);
}

TEST_F(PrivateTempFolderTest, RefusesAPlantedLink) {
  testing::TempDir elsewhere;
  ::chmod(elsewhere.path().c_str(), 0700);
  // The link targets a 0700 folder of this user, so the link itself is what makes the call refuse.
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), expected_.c_str()), 0);
  EXPECT_THROW(PrivateTempFolder(), Error);
}

}  // namespace
}  // namespace qs::platform
