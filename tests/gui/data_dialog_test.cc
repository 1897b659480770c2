// The backup/restore dialog in both modes: every outcome of OK, the
// statements and description it hands the component, the remembered
// BackupPath, and when the main window reads its grid again.

#include <QDate>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include "platform/file_system.h"
#include "tests/gui/gui_fixture.h"

namespace qs::app {
namespace {

// Drives the backup and restore dialog Tfrm_Data through ShowBackupDialog, ShowRestoreDialog and
// the main window's toolbar buttons, with WhenDialogShows scripting the dialog while it is open.
// The DataDialogTest fixture, built on GuiTest, creates a database whose Test table holds 001 and
// 002, two extra tables A and B, and a bak folder. The checks read the messages recorded by ui,
// the statements and description lines of the dialog's Quillstone component, the remembered
// BackupPath setting and the ids in the main window's grid. kTodaysPackage is the default package
// name, the current date as yyyy-MM-dd plus ".dat", computed once when the test program starts.
const std::string kTodaysPackage = QDate::currentDate().toString("yyyy-MM-dd").toStdString() + ".dat";

class DataDialogTest : public GuiTest {
 protected:
  DataDialogTest() {
    // Every test starts from the Test rows 001 and 002, the tables A and B and an empty bak
    // folder.
    CreateDatabase({"001", "002"}, {"create table A (n integer)", "create table B (n integer)"});
    platform::ForceDirectories(dir / "bak");
  }

  // Backs up into dir/bak/`name` through the dialog; true when it succeeded.
  bool Backup(const std::string& name) {
    WhenDialogShows([&](Tfrm_Data& dialog) {
      dialog.edt_Path->setText(QString::fromStdString(dir / "bak"));
      dialog.Edt_FileName->setText(QString::fromStdString(name));
      Click(dialog.btnOK);
    });
    // The result is the launcher's own outcome after the scripted OK.
    return ShowBackupDialog(dm, ui, form.get());
  }

  bool Restore(const std::string& path) {
    // Sets only the package path and clicks OK; the result is what ShowRestoreDialog returns.
    WhenDialogShows([&](Tfrm_Data& dialog) {
      dialog.edt_Path->setText(QString::fromStdString(path));
      Click(dialog.btnOK);
    });
    return ShowRestoreDialog(dm, ui, form.get());
  }

  // Restores through the toolbar of a shown main window.
  void RestoreFromToolbar(const std::string& path) {
    WhenDialogShows([&](Tfrm_Data& dialog) {
      dialog.edt_Path->setText(QString::fromStdString(path));
      Click(dialog.btnOK);
    });
    // ToolButton2 opens the restore dialog from the main window, so the form's own handling of the
    // outcome, including re-reading its grid, runs as well.
    Click(form->ToolButton2);
  }

  static std::string BackupPath() {
    // Reads the remembered package path back from the settings the dialogs write, so a test can
    // tell whether an outcome was stored.
    return QSettings("Tessaroon", "test").value("1.0/BackupPath").toString().toStdString();
  }
};

TEST_F(DataDialogTest, BackupSucceedsWithEveryTableInReverseOrderAndIsRemembered) {
  std::vector<int> progress;
  std::vector<bool> buttons_enabled;
  platform::StringList statements;
  platform::StringList info;
  WhenDialogShows([&](Tfrm_Data& dialog) {
    EXPECT_EQ(dialog.windowTitle(), kBackupCaption);
    EXPECT_EQ(dialog.Edt_FileName->text().toStdString(), kTodaysPackage);
    EXPECT_TRUE(dialog.edt_Path->text().isEmpty());
    auto procession = dialog.Quillstone.Procession;
    // Wraps the progress callback and calls the original first so the bar is updated, then records
    // the bar's value and whether any of the three buttons was enabled at that step.
    dialog.Quillstone.Procession = [&](quillstone::TQuillstone& sender, int ratio) {
      procession(sender, ratio);
      progress.push_back(dialog.ProgressBar->value());
      buttons_enabled.push_back(dialog.btnOK->isEnabled() || dialog.btnCancel->isEnabled() ||
                                dialog.SpeedButton1->isEnabled());
    };
    dialog.edt_Path->setText(QString::fromStdString(dir / "bak"));
    dialog.Edt_FileName->setText("first.dat");
    Click(dialog.btnOK);
    // The statements and description are read right after the click, while the dialog is still
    // open inside the handler.
    statements = dialog.Quillstone.SQLStrings();
    info = dialog.Quillstone.Info();
  });
  EXPECT_TRUE(ShowBackupDialog(dm, ui, form.get()));

  // One Select per table, in the reverse of the table listing; the description holds a single line
  // for all the data.
  EXPECT_EQ(statements, (platform::StringList{"Select * from B", "Select * from A", "Select * from Test"}));
  EXPECT_EQ(info, platform::StringList{"* 所有数据"});
  EXPECT_EQ(Messages(), std::vector<std::string>{"备份成功！"});
  EXPECT_EQ(ui.asked().back().caption, "系统提示");
  EXPECT_EQ(ui.asked().back().icon, platform::MessageIcon::kInformation);
  EXPECT_TRUE(platform::FileExists(dir / "bak/first.dat"));
  EXPECT_EQ(BackupPath(), dir / "bak/first.dat");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  // Progress must reach 100, and at every recorded step all three buttons were disabled.
  EXPECT_EQ(buttons_enabled, std::vector<bool>(progress.size(), false));

  // The next dialogs start from it: the folder to back up into, the package
  // to restore.
  QString backup_path, restore_path;
  WhenDialogShows([&](Tfrm_Data& dialog) {
    backup_path = dialog.edt_Path->text();
    Click(dialog.btnCancel);
  });
  EXPECT_FALSE(ShowBackupDialog(dm, ui, form.get()));
  WhenDialogShows([&](Tfrm_Data& dialog) {
    restore_path = dialog.edt_Path->text();
    Click(dialog.btnCancel);
  });
  EXPECT_FALSE(ShowRestoreDialog(dm, ui, form.get()));
  // The next backup dialog starts in the folder of the last package, with a trailing separator,
  // and the restore dialog starts with the full package path.
  EXPECT_EQ(backup_path.toStdString(), dir / "bak/");
  EXPECT_EQ(restore_path.toStdString(), dir / "bak/first.dat");
}

TEST_F(DataDialogTest, ANameOfSpacesBecomesTodaysDate) {
  QString shown;
  WhenDialogShows([&](Tfrm_Data& dialog) {
    dialog.edt_Path->setText(QString::fromStdString(dir / "bak/"));
    dialog.Edt_FileName->setText(" \t  ");
    Click(dialog.btnOK);
    shown = dialog.Edt_FileName->text();
  });
  EXPECT_TRUE(ShowBackupDialog(dm, ui, form.get()));
  // A name of only whitespace falls back to today's package name, and that full path is
  // remembered.
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_TRUE(platform::FileExists(dir / "bak/" + kTodaysPackage));
  EXPECT_EQ(BackupPath(), dir / "bak/" + kTodaysPackage);
}

TEST_F(DataDialogTest, ABackupThatFailsClosesWithFailureAndIsNotRemembered) {
  // With no folder set, OK shows the path-invalid message and then the failure message; the
  // launcher returns false and nothing is remembered.
  WhenDialogShows([&](Tfrm_Data& dialog) { Click(dialog.btnOK); });  // no path
  EXPECT_FALSE(ShowBackupDialog(dm, ui, form.get()));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"路径无效，请检查!", "备份失败！"}));
  EXPECT_EQ(BackupPath(), "");
}

// The error report shows the failure, the dialog stays open with its
// buttons back, and every OK adds the description line again.
TEST_F(DataDialogTest, ABackupThatRaisesKeepsTheDialogOpenAndSucceeded) {
  // The view Broken still names the dropped table Gone, so selecting from it raises during the
  // backup.
  Execute({"create table Gone (n integer)", "create view Broken as select * from Gone", "drop table Gone"});
  platform::StringList info;
  bool open_after_error = false, enabled_after_error = false;
  WhenDialogShows([&](Tfrm_Data& dialog) {
    dialog.edt_Path->setText(QString::fromStdString(dir / "bak"));
    Click(dialog.btnOK);
    Click(dialog.btnOK);
    open_after_error = dialog.isVisible();
    enabled_after_error = dialog.btnOK->isEnabled() && dialog.btnCancel->isEnabled();
    info = dialog.Quillstone.Info();
    Click(dialog.btnCancel);
  });
  // Both OKs raise and are reported, yet the dialog closed with Cancel still makes the launcher
  // return true, and nothing is remembered.
  EXPECT_TRUE(ShowBackupDialog(dm, ui, form.get()));
  EXPECT_TRUE(open_after_error);
  EXPECT_TRUE(enabled_after_error);
  EXPECT_EQ(ErrorReports().size(), 2u);
  EXPECT_EQ(info, (platform::StringList{"* 所有数据", "* 所有数据"}));
  EXPECT_EQ(BackupPath(), "");
}

TEST_F(DataDialogTest, ATableNameThatReadsAsMoreThanANameIsRefused) {
  // A table name holding SQL words must not be placed into a Select, so the backup is refused with
  // an error naming the table and no package is written.
  Execute({"create table \"A where 1 = 0\" (n integer)"});
  WhenDialogShows([&](Tfrm_Data& dialog) {
    dialog.edt_Path->setText(QString::fromStdString(dir / "bak"));
    Click(dialog.btnOK);
    Click(dialog.btnCancel);
  });
  EXPECT_TRUE(ShowBackupDialog(dm, ui, form.get()));
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports()[0].find("A where 1 = 0"), std::string::npos);
  EXPECT_FALSE(platform::FileExists(dir / "bak/" + kTodaysPackage));
}

// Every outcome of a restore, and whether the main window reads its grid
// again afterwards: the grid shows the table as it stood before a row was
// added behind its back, so a grid read again shows the table as it is now.
TEST_F(DataDialogTest, RestoreOutcomesAndTheGridReadAfterwards) {
  ASSERT_TRUE(Backup("saved.dat"));
  // The text file stands for a file that is not a package, beside the real package saved.dat.
  testing::WriteFile(dir / "notes.txt", "not a package\r\n");
  struct Case {
    const char* name;
    std::string path;
    const char* message;
    bool grid_read_again;
    std::vector<std::string> table_after;
  } cases[] = {
      {"success", dir / "bak/saved.dat", "恢复成功！", true, {"001", "002"}},
      {"false", dir / "notes.txt", "恢复失败！", false, {"001", "002", "009", "010"}},
      // The exception's own text is not shown; the table is as it was.
      {"exception", dir / "missing.dat", "恢复失败！", true, {"001", "002", "009", "010"}},
  };
  // The grid as shown after 009 is added; 010 is then added behind the grid's back.
  const std::vector<std::string> before = {"001", "002", "009"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the table, closes the dataset and shows the form again, so the grid starts
    // from exactly before.
    Execute({"delete from Test where ID > '002'", "insert into Test values ('009', 'x', 'y')"});
    dm.ADODataSet1.Close();
    form->hide();
    ShowForm();
    ASSERT_EQ(GridIds(), before);
    Execute({"insert into Test values ('010', 'x', 'y')"});

    RestoreFromToolbar(c.path);
    EXPECT_EQ(ui.asked().back().text, c.message);
    EXPECT_EQ(ui.asked().back().caption, "系统提示");
    std::vector<std::string> in_table;
    for (const auto& row : TableRows()) in_table.push_back(row[0]);
    EXPECT_EQ(in_table, c.table_after);
    // Where the grid is read again it matches the table now; otherwise it still shows before.
    EXPECT_EQ(GridIds(), c.grid_read_again ? in_table : before);
  }
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(DataDialogTest, LaunchersReturnTheOutcome) {
  ASSERT_TRUE(Backup("saved.dat"));
  EXPECT_TRUE(Restore(dir / "bak/saved.dat"));
  EXPECT_FALSE(Restore(dir / "test.db"));
  // A missing package returns true, like the exception case above, while test.db, which is no
  // package, returns false.
  EXPECT_TRUE(Restore(dir / "missing.dat"));
}

TEST_F(DataDialogTest, ACancelledRestoreLeavesTheGridAndTheBackupDialogNeverReadsIt) {
  ShowForm();
  Execute({"delete from Test"});
  WhenDialogShows([&](Tfrm_Data& dialog) {
    EXPECT_EQ(dialog.windowTitle(), kRestoreCaption);
    EXPECT_FALSE(dialog.Panel_Hide->isVisible());
    // In restore mode Panel_Hide is hidden and the dialog shrinks to height 126 with OK at y 95.
    EXPECT_EQ(dialog.height(), 126);
    EXPECT_EQ(dialog.btnOK->y(), 95);
    Click(dialog.btnCancel);
  });
  Click(form->ToolButton2);
  WhenDialogShows([&](Tfrm_Data& dialog) {
    dialog.edt_Path->setText(QString::fromStdString(dir / "bak"));
    Click(dialog.btnOK);
  });
  // ToolButton1 runs a backup after the cancelled restore, and the grid still shows 001 and 002
  // although Test was emptied, so neither path read the grid again.
  Click(form->ToolButton1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"备份成功！"});
  EXPECT_EQ(GridIds(), (std::vector<std::string>{"001", "002"}));
}

TEST_F(DataDialogTest, TheRestoreChooserFillsThePathUnlessCancelled) {
  ASSERT_TRUE(Backup("saved.dat"));
  // Scripts one file choice for the chooser; the second click finds nothing scripted and counts as
  // cancelled.
  ui.Choose(dir / "bak/saved.dat", {dir / "bak/saved.dat"});
  QString chosen, after_cancel;
  WhenDialogShows([&](Tfrm_Data& dialog) {
    dialog.edt_Path->clear();
    Click(dialog.SpeedButton1);
    chosen = dialog.edt_Path->text();
    Click(dialog.SpeedButton1);  // nothing scripted: cancelled
    after_cancel = dialog.edt_Path->text();
    Click(dialog.btnCancel);
  });
  EXPECT_FALSE(ShowRestoreDialog(dm, ui, form.get()));
  EXPECT_EQ(chosen.toStdString(), dir / "bak/saved.dat");
  // A cancelled choice leaves the chosen path in place.
  EXPECT_EQ(after_cancel, chosen);
  ASSERT_EQ(ui.previews().size(), 1u);
  EXPECT_EQ(ui.previews()[0].hint, "备份数据内容：");
  // Choosing the package shows a single preview of its description lines under the preview hint.
  EXPECT_EQ(ui.previews()[0].lines, platform::StringList{"* 所有数据"});
}

}  // namespace
}  // namespace qs::app
