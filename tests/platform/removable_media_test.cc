/*
 * Checks how paths that name drive A: are recognised and rewritten onto a local folder. The
 * fixture points QUILLSTONE_FLOPPY at a fresh temporary folder, so IsOnDriveA and MapDriveA treat
 * that folder as the drive. The last test unsets the variable to reach the fallback mount point.
 */
#include "platform/removable_media.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qs::platform {
namespace {

class RemovableMediaTest : public ::testing::Test {
 protected:
  testing::TempDir media_;
  std::string floppy_ = media_.path() + "floppy";
  // Declared after floppy_, so the value it sets is already built, since members initialise in
  // declaration order.
  testing::ScopedEnv env_{"QUILLSTONE_FLOPPY", floppy_};
};

TEST_F(RemovableMediaTest, KnowsDriveAByItsLetterAndColonOrItsFolder) {
  struct Case {
    std::string path;
    bool on_drive_a;
  };
  const Case cases[] = {
      {"A:\\backup", true},  {"a:/backup", true},  {"A:", true},
      {"a", false},          {"abc/Save.dat", false}, {"a.dat", false},
      {"B:\\backup", false}, {"", false},          {"/tmp/Save.dat", false},
  };
  // A drive letter needs its colon: a bare "a" or "a.dat" is an ordinary relative name, and B: is
  // not drive A.
  for (const Case& c : cases) EXPECT_EQ(IsOnDriveA(c.path), c.on_drive_a) << c.path;
  EXPECT_TRUE(IsOnDriveA(floppy_));
  EXPECT_TRUE(IsOnDriveA(floppy_ + "/"));
  EXPECT_TRUE(IsOnDriveA(floppy_ + "/sub/Save2.dat"));
  EXPECT_FALSE(IsOnDriveA(floppy_ + "x/Save.dat")) << "a sibling folder that shares the prefix";
  // Climbing out of the folder with .. must not count as being on the drive.
  EXPECT_FALSE(IsOnDriveA(floppy_ + "/../Save.dat"));
}

TEST_F(RemovableMediaTest, MapsDriveAOntoTheFolder) {
  struct Case {
    std::string path;
    std::string mapped;
  };
  const Case cases[] = {
      {"A:\\backup", floppy_ + "/backup"},
      {"A:/backup", floppy_ + "/backup"},
      {"a:\\sets\\Save.dat", floppy_ + "/sets/Save.dat"},
      {"A:\\", floppy_ + "/"},
      {"A:", floppy_ + "/"},
      {"a.dat", "a.dat"},
      {"/srv/backup/", "/srv/backup/"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDriveA(c.path), c.mapped) << c.path;
}

TEST_F(RemovableMediaTest, DefaultsToDebiansFloppyMountPoint) {
  // Passing no value removes the variable for this test, so the built-in folder is used.
  env_.Set(std::nullopt);
  EXPECT_EQ(RemovableMediaFolder(), "/media/floppy");
  EXPECT_EQ(MapDriveA("A:\\backup"), "/media/floppy/backup");
  EXPECT_TRUE(IsOnDriveA("/media/floppy/Save.dat"));
}

}  // namespace
}  // namespace qs::platform
