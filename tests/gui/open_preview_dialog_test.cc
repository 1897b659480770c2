// The open dialog with a preview, as the user sees it: the strip and the
// pane follow the selection; a folder empties the pane; a failing preview
// is swallowed; a typed name is returned as typed.

#include <QApplication>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "app/qt_interaction.h"
#include "components/DialogEx/open_preview_dialog.h"
#include "components/Quillstone/package_format.h"
#include "platform/file_system.h"
#include "platform/stream.h"
#include "tests/gui/gui_fixture.h"

namespace qs::dialogex {
namespace {

class OpenPreviewDialogTest : public app::GuiTest {
 protected:
  OpenPreviewDialogTest() {
    platform::MemoryStream package;
    quillstone::WritePackageHeader(package, quillstone::ToAnsiLines({"* 所有数据", "第二行"}));
    testing::WriteFile(dir / "saved.dat", package.data() + std::string(200, 'z'));  // stands for the archive
    testing::WriteFile(dir / "notes.txt", "notes");
    platform::ForceDirectories(dir / "folder");
    dialog.OnPreview = [this](platform::PreviewTarget& target, const std::string& file_name) {
      component.PreviewPackage(target, file_name);
    };
    dialog.setDirectory(QString::fromStdString(dir.path()));
    dialog.show();
    // The list fills in from a thread of its own; a user clicks on what is
    // listed, and the filling resets the current item.
    auto* files = dialog.findChild<QFileSystemModel*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(files->index(QString::fromStdString(dir.path()))) == 3; }));
    QTest::qWait(50);
  }

  void Select(const std::string& path) {
    dialog.MoveSelectionTo(QString::fromStdString(path));
    QCoreApplication::processEvents();
  }
  QString Hint() const { return dialog.HintLabel->text(); }
  QString Pane() const { return dialog.PreviewMemo->toPlainText(); }
  bool PaneIsRed() const { return dialog.PreviewMemo->styleSheet().contains("color: red"); }

  quillstone::TQuillstone component{ui};
  TOpenPreviewDialog dialog;
};

TEST_F(OpenPreviewDialogTest, TheStripAndPaneFollowTheSelection) {
  Select(dir / "saved.dat");
  EXPECT_EQ(Hint(), "备份数据内容：");
  EXPECT_EQ(Pane(), "* 所有数据\n第二行");
  EXPECT_FALSE(PaneIsRed());

  Select(dir / "notes.txt");
  EXPECT_EQ(Hint(), "文件格式错误");
  EXPECT_EQ(Pane(), "无法识别的文件格式：\n  此文件不是备份文件");
  EXPECT_TRUE(PaneIsRed());

  Select(dir / "folder");
  EXPECT_EQ(Hint(), "文件格式错误");
  EXPECT_EQ(Pane(), "");
  EXPECT_EQ(dialog.FileName(), dir / "folder");
}

TEST_F(OpenPreviewDialogTest, AFailingPreviewShowsWhatItFilledIn) {
  dialog.OnPreview = [](platform::PreviewTarget& target, const std::string&) {
    target.hint = "half";
    throw Error("preview failed");
  };
  Select(dir / "notes.txt");
  EXPECT_EQ(Hint(), "half");
  EXPECT_TRUE(ErrorReports().empty());
}

// The desktop port's chooser: a name typed and confirmed comes back as typed,
// even when no such file exists; the filter matches names without a dot.
TEST_F(OpenPreviewDialogTest, ThePortsChooserReturnsATypedName) {
  dialog.hide();
  QTimer::singleShot(0, [&] {
    auto* chooser = dynamic_cast<TOpenPreviewDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "指定需恢复的备份文件");
    EXPECT_EQ(chooser->nameFilters(), QStringList{"数据备份文件(*.*) (*)"});
    chooser->setDirectory(QString::fromStdString(dir.path()));
    auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("typed.dat");
    QTest::keyClick(name, Qt::Key_Return);
  });
  app::QtInteraction port;
  quillstone::TQuillstone chooser_owner(port);
  EXPECT_EQ(chooser_owner.ChooseRestoreFile(), dir / "typed.dat");
}

}  // namespace
}  // namespace qs::dialogex
