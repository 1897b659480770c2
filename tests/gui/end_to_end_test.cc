// The desktop app driven through its windows only: records added, backed
// up, more added, restored from the package picked in the chooser, and the
// grid shows the rows of backup time again.

#include <QLineEdit>

#include "platform/file_system.h"
#include "tests/gui/gui_fixture.h"

namespace qs::app {
namespace {

using EndToEndTest = GuiTest;

TEST_F(EndToEndTest, BackUpAddMoreRestoreAndTheGridShowsTheRowsOfBackupTime) {
  CreateDatabase({"001"});
  platform::ForceDirectories(dir / "bak");
  ShowForm();
  Click(form->Button1);
  Click(form->Button1);
  const std::vector<std::string> at_backup = {"001", "002", "003"};
  ASSERT_EQ(GridIds(), at_backup);

  WhenDialogShows([&](Tfrm_Data& dialog) {
    dialog.edt_Path->setText(QString::fromStdString(dir / "bak"));
    dialog.Edt_FileName->setText("e2e.dat");
    Click(dialog.btnOK);
  });
  Click(form->ToolButton1);

  Click(form->Button1);
  Click(form->Button1);
  ASSERT_EQ(GridIds(), (std::vector<std::string>{"001", "002", "003", "004", "005"}));

  ui.Choose(dir / "bak/e2e.dat", {dir / "bak/e2e.dat"});
  WhenDialogShows([&](Tfrm_Data& dialog) {
    EXPECT_EQ(dialog.edt_Path->text().toStdString(), dir / "bak/e2e.dat");  // remembered
    dialog.edt_Path->clear();
    Click(dialog.SpeedButton1);
    Click(dialog.btnOK);
  });
  Click(form->ToolButton2);

  EXPECT_EQ(Messages(), (std::vector<std::string>{"备份成功！", "恢复成功！"}));
  EXPECT_EQ(GridIds(), at_backup);
  Rows rows = TableRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], (std::vector<std::string>{"003", "测试添加", "添加测试数据"}));
  ASSERT_EQ(ui.previews().size(), 1u);
  EXPECT_EQ(ui.previews()[0].lines, platform::StringList{"* 所有数据"});
}

}  // namespace
}  // namespace qs::app
