// quillstone verify on real packages and volume sets made by the binary
// itself, and on the damage a package meets: flipped bytes, a cut-off end, a
// lost volume, a file that is no package. Nothing temporary is left behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"
#include "tests/cli/run_quillstone.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qs::cli {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Builds the packages once for the whole suite and gives each test its own empty folder for spoilt
// copies and for verify's temporary files.
class VerifyTest : public ::testing::Test {
 protected:
  // A 2000-row demo database is backed up twice: as the single package P.dat, and with --pack-size
  // 3000 as the volume set S.dat, S2.dat and so on. Every test reads these files and none writes
  // to them.
  static void SetUpTestSuite() {
    // Kept on the heap behind a static pointer so the folder outlives each test and is removed
    // only in TearDownTestSuite.
    made_ = new testing::TempDir;
    std::string db = Quote(*made_ / "demo.db");
    ASSERT_EQ(Quillstone("demo-db --rows 2000 " + db).exit_code, 0);
    ASSERT_EQ(Quillstone("backup --quiet --db " + db + " --dest " + Quote(*made_ / "package") + " --name P.dat").exit_code, 0);
    ASSERT_EQ(Quillstone("backup --quiet --db " + db + " --dest " + Quote(*made_ / "set") +
                         " --name S.dat --pack-size 3000")
                  .exit_code,
              0);
  }
  static void TearDownTestSuite() { delete made_; }

  // Runs verify with its temporary files in a folder of the test's own.
  CommandRun Verify(const std::string& path) {
    // The folder has to exist before TMPDIR points at it.
    platform::ForceDirectories(dir / "tmp");
    // The shell that popen starts, and so the binary, inherits this TMPDIR while the guard is in
    // scope.
    testing::ScopedEnv tmpdir("TMPDIR", dir / "tmp");
    CommandRun run = Quillstone("verify " + Quote(path));
    // Anything still in verify's per-user folder is reported as a failure. The run is still
    // returned, so the caller's own checks also report.
    for (const auto& entry : platform::ListDirectory(dir / "tmp/quillstone-" + std::to_string(::getuid()))) {
      ADD_FAILURE() << "left behind: " << entry.name;
    }
    return run;
  }

  // A copy of the made file `name` under `target`, changed by `spoil`.
  template <typename Spoil>
  std::string Spoilt(const std::string& name, const std::string& target, Spoil spoil) {
    // The original under made_ is never changed: the spoilt bytes go only to this test's folder,
    // and that path is returned.
    std::string bytes = ReadFile(*made_ / name);
    spoil(bytes);
    WriteFile(dir / target, bytes);
    return dir / target;
  }

  // Shared by every test in the suite; `dir` below is new for each test.
  static testing::TempDir* made_;
  testing::TempDir dir;
};

testing::TempDir* VerifyTest::made_ = nullptr;

TEST_F(VerifyTest, SoundPackageAndVolumeSetPass) {
  CommandRun package = Verify(*made_ / "package/P.dat");
  ASSERT_EQ(package.exit_code, 0) << package.output;
  for (const char* checked : {"package signature", "every block inflates and its Adler-32 checks",
                              "2 statements, each with \"from\"", "2000 rows of 3 columns", "P.dat is sound"}) {
    EXPECT_NE(package.output.find(checked), std::string::npos) << checked << "\n" << package.output;
  }
  // S3.dat exists only if the 3000-byte pack size split the backup into at least three volumes, so
  // the set check covers more than one hand-over.
  ASSERT_TRUE(platform::FileExists(*made_ / "set/S3.dat")) << "the set has several volumes";
  CommandRun set = Verify(*made_ / "set/S.dat");
  ASSERT_EQ(set.exit_code, 0) << set.output;
  EXPECT_NE(set.output.find("volume set S.dat of "), std::string::npos) << set.output;
  EXPECT_NE(set.output.find("2000 rows of 3 columns"), std::string::npos) << set.output;
}

TEST_F(VerifyTest, NamesTheFirstFault) {
  // Only the first and third volumes are copied, so verifying lost/S.dat reaches volume 2 and
  // cannot find it.
  for (const char* name : {"S.dat", "S3.dat"}) {  // S2.dat is lost
    WriteFile(dir / (std::string("lost/") + name), ReadFile(*made_ / (std::string("set/") + name)));
  }
  // Read once so that the truncation case can keep two thirds of the real size.
  std::int64_t package_size = platform::FileSize(*made_ / "package/P.dat");
  struct Case {
    const char* fault;
    std::string path;
    const char* says;
  };
  // Each case pairs a damaged input with a phrase that verify must print for it.
  const Case cases[] = {
      {"bytes flipped in a block",
       Spoilt("package/P.dat", "flipped.dat",
              [](std::string& b) {
                // Inverts eight bytes from the middle of the file; for a 9000-byte package that is
                // bytes 4500 to 4507.
                for (std::size_t i = b.size() / 2; i < b.size() / 2 + 8; ++i) b[i] = static_cast<char>(~b[i]);
              }),
       "Compression error"},
      {"a truncated package",
       Spoilt("package/P.dat", "cut.dat", [&](std::string& b) { b.resize(static_cast<std::size_t>(package_size) * 2 / 3); }),
       "cut.dat"},
      {"a missing volume", dir / "lost/S.dat", "Volume 2 of the set"},
      {"a later volume given", *made_ / "set/S2.dat", "give the first volume"},
      {"a file that is no package", Spoilt("demo.db", "demo.dat", [](std::string&) {}), "is not a package"},
      {"a description running past the end",
       Spoilt("package/P.dat", "long.dat", [](std::string& b) { b[10] = 0x7f; }), "does not fit the file"},
  };
  // Each fault must exit with 1, name its phrase and never report "is sound", so a run that finds
  // the wrong fault or accepts the file fails here.
  for (const Case& c : cases) {
    CommandRun run = Verify(c.path);
    EXPECT_EQ(run.exit_code, 1) << c.fault << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.fault << "\n" << run.output;
    EXPECT_EQ(run.output.find("is sound"), std::string::npos) << c.fault;
  }
}

}  // namespace
}  // namespace qs::cli

namespace qs::cli {
namespace {

// info reads the same files verify checks.
TEST_F(VerifyTest, InfoShowsHeaderDescriptionAndContents) {
  CommandRun package = Quillstone("info " + Quote(*made_ / "package/P.dat"));
  ASSERT_EQ(package.exit_code, 0) << package.output;
  for (const char* part : {"Description:\n  * 所有数据\n", "_SQL.Txt", "_TblMap.txt", "Select * from Test",
                           "Select * from AllTypes"}) {
    EXPECT_NE(package.output.find(part), std::string::npos) << part << "\n" << package.output;
  }
  CommandRun first = Quillstone("info " + Quote(*made_ / "set/S.dat"));
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_NE(first.output.find("Volume 1 of "), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("Select * from Test"), std::string::npos) << first.output;
  // A later volume on its own is still readable by info, and info points to volume 1, S.dat, for
  // the contents.
  CommandRun later = Quillstone("info " + Quote(*made_ / "set/S2.dat"));
  ASSERT_EQ(later.exit_code, 0) << later.output;
  EXPECT_NE(later.output.find("Volume 2 of "), std::string::npos);
  EXPECT_NE(later.output.find("are in volume 1, S.dat"), std::string::npos) << later.output;
  CommandRun none = Quillstone("info " + Quote(*made_ / "demo.db"));
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.output.find("neither a package nor a volume"), std::string::npos) << none.output;
}

}  // namespace
}  // namespace qs::cli
