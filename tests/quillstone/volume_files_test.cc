/*
 * Tests the file side of volume sets: a 300,000-byte random package in the spool folder is
 * planned, split into volume files that each start with a 136-byte header, and joined back.
 * Split() runs the three steps in the order they depend on each other: PlanVolumes sizes the set,
 * MakeVolumeTable makes one header per volume, and SplitPackage writes the files and returns their
 * paths. The cases check the round trip, refusal of spoilt sets without leaving a partial output,
 * a split that stops at a volume it cannot create, a package of the wrong size, and names without
 * a dot.
 */
#include "components/Quillstone/volume_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "platform/error.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace qs::quillstone {
namespace {

using testing::ReadFile;
using testing::WriteFile;

constexpr std::int64_t kPackSize = 50'000;
constexpr double kStamp = 45366.75;

// A fixed seed of 42 gives the same bytes on every run, and each draw keeps only its low byte.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(42);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class VolumeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    package_ = RandomBytes(300'000);
    WriteFile(dir_ / "spool/Save.dat", package_);
    std::filesystem::create_directories(dir_ / "volumes");
  }

  std::vector<std::string> Split() {
    auto plan = PlanVolumes(static_cast<std::int64_t>(package_.size()), kPackSize);
    return SplitPackage(dir_ / "spool/Save.dat", MakeVolumeTable(plan, kStamp, "Save.dat"),
                        dir_ / "volumes/");
  }

  testing::TempDir dir_;
  std::string package_;
};

TEST_F(VolumeFilesTest, JoinedBodiesGiveBackThePackage) {
  std::vector<std::string> volumes = Split();
  ASSERT_EQ(volumes.size(), 7u);  // 6 × 49,864 bytes and 816 left
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    EXPECT_EQ(volumes[i], dir_ / "volumes/" + VolumeFileName("Save.dat", static_cast<std::int64_t>(i + 1)));
    VolumeHeader header = ReadVolumeHeader(volumes[i]);
    EXPECT_EQ(header.VolumeNumber, static_cast<std::int16_t>(i + 1));
    EXPECT_EQ(platform::FileSize(volumes[i]), header.VolumeSize);
  }
  // The last volume holds the 816 left-over bytes plus its 136-byte header, 952 in all.
  EXPECT_EQ(platform::FileSize(volumes.back()), 816 + 136);
  EXPECT_EQ(ReadFile(volumes[0]).substr(136, 100), package_.substr(0, 100))
      << "the package starts right behind the first header";

  // Volumes are joined in list order, and the next test shows that a wrong order is refused.
  JoinVolumes(volumes, kStamp, dir_ / "joined.dat");
  EXPECT_TRUE(ReadFile(dir_ / "joined.dat") == package_);
}

TEST_F(VolumeFilesTest, JoinRefusesVolumesThatDoNotMakeTheSet) {
  std::vector<std::string> volumes = Split();
  std::string second = ReadFile(volumes[1]);
  struct Case {
    const char* fault;
    std::function<void(std::vector<std::string>&)> spoil;
  };
  const Case cases[] = {
      {"out of order", [](auto& v) { std::swap(v[1], v[2]); }},
      {"one missing", [](auto& v) { v.erase(v.begin() + 3); }},
      {"an incomplete copy",
       [&](auto& v) { WriteFile(v[1], second.substr(0, second.size() - 1)); }},
      {"a longer copy", [&](auto& v) { WriteFile(v[1], second + "x"); }},
      {"another set", [&](auto& v) {
         std::string other = second;
         other[8] ^= 1;  // the last bit of the stamp
         WriteFile(v[1], other);
       }},
      {"no volume", [&](auto& v) { WriteFile(v[1], "PK" + second.substr(2)); }},
      {"shorter than a header", [&](auto& v) { WriteFile(v[1], "JSFB"); }},
      {"not there", [&](auto& v) { v[1] = dir_ / "volumes/none.dat"; }},
  };
  for (const Case& c : cases) {
    // Each case spoils its own copy of the path list, so changes to the list do not carry over to
    // the next case.
    std::vector<std::string> spoilt = volumes;
    c.spoil(spoilt);
    EXPECT_THROW(JoinVolumes(spoilt, kStamp, dir_ / "joined.dat"), Error) << c.fault;
    EXPECT_FALSE(platform::FileExists(dir_ / "joined.dat")) << c.fault << ": a partial package stayed";
    // Some cases rewrite volume 2 on disk, so it is put back here before the next case runs.
    WriteFile(volumes[1], second);
  }
  // The volumes are unchanged, but the expected stamp is one off, so they are not the set that was
  // asked for.
  EXPECT_THROW(JoinVolumes(volumes, kStamp + 1, dir_ / "joined.dat"), Error) << "stamp of another set";
  EXPECT_THROW(JoinVolumes({}, kStamp, dir_ / "joined.dat"), Error);
}

TEST_F(VolumeFilesTest, AVolumeThatCannotBeCreatedStopsTheSplit) {
  // A folder standing under the name of volume 3 makes creating that file fail.
  std::filesystem::create_directories(dir_ / "volumes/Save3.dat");
  EXPECT_THROW(Split(), Error);
  // Volumes are written in order, so 1 and 2 exist before the failure and 4 is never started.
  EXPECT_TRUE(platform::FileExists(dir_ / "volumes/Save.dat"));
  EXPECT_TRUE(platform::FileExists(dir_ / "volumes/Save2.dat"));
  EXPECT_FALSE(platform::FileExists(dir_ / "volumes/Save4.dat"));
}

TEST_F(VolumeFilesTest, APackageThatIsNotThePlannedSizeIsRefused) {
  auto plan = PlanVolumes(static_cast<std::int64_t>(package_.size()), kPackSize);
  auto table = MakeVolumeTable(plan, kStamp, "Save.dat");
  // The table was planned for 300,000 bytes, and both four bytes more and, below, one byte fewer
  // are refused.
  WriteFile(dir_ / "spool/Save.dat", package_ + "more");
  EXPECT_THROW(SplitPackage(dir_ / "spool/Save.dat", table, dir_ / "volumes/"), Error);
  WriteFile(dir_ / "spool/Save.dat", package_.substr(1));
  EXPECT_THROW(SplitPackage(dir_ / "spool/Save.dat", table, dir_ / "volumes/"), Error);
}

TEST_F(VolumeFilesTest, ANameWithoutDotNumbersItsVolumesAtTheEnd) {
  WriteFile(dir_ / "spool/Save", package_);
  auto plan = PlanVolumes(static_cast<std::int64_t>(package_.size()), kPackSize);
  auto volumes = SplitPackage(dir_ / "spool/Save", MakeVolumeTable(plan, kStamp, "Save"), dir_ / "volumes/");
  ASSERT_EQ(volumes.size(), 7u);
  // With no dot in the name, the number goes at the end, so volume 7 is Save7.
  EXPECT_EQ(volumes[6], dir_ / "volumes/Save7");
  JoinVolumes(volumes, kStamp, dir_ / "joined");
  EXPECT_TRUE(ReadFile(dir_ / "joined") == package_);
}

}  // namespace
}  // namespace qs::quillstone
