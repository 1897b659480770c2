// The restore-file chooser on real files: what its strip and pane show for
// packages, volumes and other files, and what the chooser returns.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "components/Quillstone/package_format.h"
#include "components/Quillstone/quillstone.h"
#include "platform/scripted_interaction.h"
#include "platform/stream.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qs::quillstone {
namespace {

using platform::PreviewColour;
using platform::PreviewTarget;

// The two lines the pane shows for any file that is not read as a package.
const StringList kNotAPackage = {"无法识别的文件格式：", "  此文件不是备份文件"};

// A package header for info converted to ANSI, followed by filler.
std::string PackageBytes(const StringList& info) {
  platform::MemoryStream package;
  WritePackageHeader(package, ToAnsiLines(info));
  return package.data() + std::string(200, 'z');  // stands for the archive
}

// A volume header as the chooser would find it, with VolumeSize counting the header plus the slice
// after it.
std::string VolumeBytes(std::int16_t number, const std::string& slice) {
  VolumeHeader header;
  header.Magic = kVolumeMagic;
  header.SetStamp = 45000.5;
  header.VolumeCount = 2;
  header.VolumeNumber = number;
  header.VolumeSize = static_cast<std::int32_t>(kVolumeHeaderSize + slice.size());
  header.PackageName = "Save.dat";
  VolumeHeaderBytes bytes = Pack(header);
  return std::string(bytes.begin(), bytes.end()) + slice;
}

class PackagePreviewTest : public ::testing::Test {
 protected:
  PackagePreviewTest() : tmpdir_("TMPDIR", temp_.path()) {}

  // Queues a chooser turn that previews path and then returns no choice, and hands back the last
  // preview shown.
  PreviewTarget Preview(const std::string& path) {
    ui.Choose("", {path});
    component.ChooseRestoreFile();
    return ui.previews().back();
  }

  testing::TempDir temp_;
  testing::ScopedEnv tmpdir_;
  testing::TempDir dir;
  platform::ScriptedInteraction ui;
  TQuillstone component{ui};
};

TEST_F(PackagePreviewTest, ShowsTheDescriptionOfPackagesAndFirstVolumesOnly) {
  const StringList info = {"* 所有数据", "第二行 second line"};
  const std::string package = PackageBytes(info);
  // Only a package, or a first volume whose slice begins with one, shows the description in black.
  // The second volume, plain text, empty and short files all get the red format-error lines.
  struct Case {
    const char* name;
    std::string bytes;
    const char* hint;
    StringList lines;
    PreviewColour colour;
  } cases[] = {
      {"package.dat", package, "备份数据内容：", info, PreviewColour::kBlack},
      {"Save.dat", VolumeBytes(1, package.substr(0, 100)), "备份数据内容：", info, PreviewColour::kBlack},
      {"Save2.dat", VolumeBytes(2, package.substr(100)), "文件格式错误", kNotAPackage, PreviewColour::kRed},
      {"notes.txt", "Just some notes\r\n", "文件格式错误", kNotAPackage, PreviewColour::kRed},
      {"empty-info.dat", PackageBytes({}), "备份数据内容：", {}, PreviewColour::kBlack},
      // The start of a real package, but shorter than a volume header.
      {"short.dat", package.substr(0, 100), "文件格式错误", kNotAPackage, PreviewColour::kRed},
      {"empty.dat", "", "文件格式错误", kNotAPackage, PreviewColour::kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(dir / c.name, c.bytes);
    // Each file takes its own chooser turn, so the last preview belongs to this file.
    PreviewTarget shown = Preview(dir / c.name);
    EXPECT_EQ(shown.hint, c.hint);
    EXPECT_EQ(shown.lines, c.lines);
    EXPECT_EQ(shown.colour, c.colour);
  }
}

TEST_F(PackagePreviewTest, ReadsAReadOnlyPackageAndKeepsItsFirstBytes) {
  // A volume whose slice is a whole package, made read-only so that reading must work without
  // write access.
  testing::WriteFile(dir / "Save.dat", VolumeBytes(1, PackageBytes({"只读"})));
  ASSERT_EQ(::chmod((dir / "Save.dat").c_str(), 0444), 0);
  // ReadPackageInfo reads past the volume header to the package description, and keeps the volume
  // header as FirstHeader.
  EXPECT_TRUE(component.ReadPackageInfo(dir / "Save.dat"));
  EXPECT_EQ(component.Info(), StringList{"只读"});
  EXPECT_TRUE(component.FirstHeader().IsVolume());
  EXPECT_EQ(component.FirstHeader().PackageName, "Save.dat");
}

// The signature decides; a damaged length leaves the description empty and
// is never allocated.
TEST_F(PackagePreviewTest, ASignatureWithADamagedLengthIsAPackageWithoutDescription) {
  std::string package = PackageBytes({"描述"});
  // -1, 2^30 and 100000 are each written into the four-byte length field that follows the
  // signature.
  for (std::int32_t length : {-1, 1 << 30, 100000}) {
    SCOPED_TRACE(length);
    std::string damaged = package;
    platform::MemoryStream field;
    platform::WriteInt32(field, length);
    damaged.replace(sizeof kPackageSignature, 4, field.data());
    testing::WriteFile(dir / "damaged.dat", damaged);
    // Still reported as a package, because the signature matches.
    EXPECT_TRUE(component.ReadPackageInfo(dir / "damaged.dat"));
    EXPECT_TRUE(component.Info().empty());
  }
}

TEST_F(PackagePreviewTest, AMissingFileIsNoPackageAndReplacesInfo) {
  testing::WriteFile(dir / "package.dat", PackageBytes({"旧"}));
  ASSERT_TRUE(component.ReadPackageInfo(dir / "package.dat"));
  // A failed read clears the Info left by the earlier good one instead of keeping it.
  EXPECT_FALSE(component.ReadPackageInfo(dir / "missing.dat"));
  EXPECT_TRUE(component.Info().empty());
}

TEST_F(PackagePreviewTest, ChooserReturnsThePathAsChosenOrEmptyWhenCancelled) {
  // Only one answer is queued: the typed path, even though no file exists there.
  ui.Choose(dir / "typed-but-missing.dat");
  EXPECT_EQ(component.ChooseRestoreFile(), dir / "typed-but-missing.dat");
  // With no answer left, the chooser acts as cancelled and returns empty.
  EXPECT_EQ(component.ChooseRestoreFile(), "");
  ASSERT_EQ(ui.choices().size(), 2u);
  // Both calls opened the dialog with the same title and the all-files filter.
  EXPECT_EQ(ui.choices()[0].title, "指定需恢复的备份文件");
  EXPECT_EQ(ui.choices()[0].filter, "数据备份文件(*.*)|*.*");
}

// A folder or nothing empties the pane and keeps the strip; a handler that
// fails half way leaves what it had filled in.
TEST(ShowPreview, EmptiesThePaneForFoldersAndSwallowsFailures) {
  testing::TempDir dir;
  testing::WriteFile(dir / "a.txt", "a");
  PreviewTarget target{"备份数据内容：", {"old"}, PreviewColour::kBlack};
  auto handler = [](PreviewTarget& shown, const std::string& path) {
    shown.lines = {path};
    throw std::runtime_error("preview failed");
  };
  // For a folder the lines end up empty while the hint is kept.
  platform::ShowPreview(handler, dir.path(), target);
  EXPECT_EQ(target.hint, "备份数据内容：");
  EXPECT_TRUE(target.lines.empty());
  // For a file the handler runs; its throw is swallowed and the lines it set before throwing stay.
  platform::ShowPreview(handler, dir / "a.txt", target);
  EXPECT_EQ(target.lines, StringList{dir / "a.txt"});
  // A missing path empties the lines again.
  platform::ShowPreview(handler, dir / "gone.txt", target);
  EXPECT_TRUE(target.lines.empty());
}

}  // namespace
}  // namespace qs::quillstone
