// Draws the desktop app's windows into PNG files for the README:
//   quillstone-screenshots OUTPUT_FOLDER
// Run it in a folder holding test.db, on any Qt platform (offscreen will do).
// No question is put to anyone: the port is the scripted one.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/application.h"
#include "app/data_dialog.h"
#include "app/main_window.h"
#include "components/DialogEx/open_preview_dialog.h"
#include "platform/scripted_interaction.h"

namespace {

using qs::app::Tfrm_Data;

void Save(QWidget& window, const QString& path) {
  QApplication::processEvents();
  if (!window.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Runs `launch`, which shows a modal dialog, and draws the dialog once it is up.
void GrabModal(const std::function<void()>& launch, const std::function<void(Tfrm_Data&)>& prepare,
               const QString& path) {
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<Tfrm_Data*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    prepare(*dialog);
    Save(*dialog, path);
    dialog->reject();
  });
  launch();
}

// A package beside the database, made by a real backup, for the chooser.
std::string MakePackage(qs::app::TDMMain& dm, qs::platform::UserInteraction& ui) {
  qs::quillstone::TQuillstone component(ui);
  component.ADOConnection = &dm.ADOConnection1;
  component.IsDevide = false;
  component.BackUpFileName = "2024-05-01.dat";
  qs::platform::StringList statements = {"Select * from Test"};
  qs::platform::StringList info = {"* 所有数据", "月初备份：测试表 Test"};
  component.SetSQLStrings(&statements);
  component.SetInfo(&info);
  std::string folder = QDir::currentPath().toStdString() + "/";
  component.Backup(folder);
  return folder + component.BackUpFileName;
}

}  // namespace

int main(int argc, char** argv) {
  qs::app::QuillstoneApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillstone-screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  QString out = QString::fromLocal8Bit(argv[1]) + "/";
  qs::platform::ScriptedInteraction ui;
  application.SetErrorReport(&ui);
  qs::app::TDMMain dm;
  qs::app::TForm1 form(dm, ui);
  form.show();
  Save(form, out + "main-window.png");

  std::string package = MakePackage(dm, ui);
  GrabModal([&] { ShowBackupDialog(dm, ui, &form); },
            [](Tfrm_Data& dialog) { dialog.edt_Path->setText(QDir::currentPath() + "/"); },
            out + "backup-dialog.png");
  GrabModal([&] { ShowRestoreDialog(dm, ui, &form); },
            [&](Tfrm_Data& dialog) { dialog.edt_Path->setText(QString::fromStdString(package)); },
            out + "restore-dialog.png");

  qs::dialogex::TOpenPreviewDialog chooser(&form);
  chooser.setWindowTitle("指定需恢复的备份文件");
  chooser.SetFilter("数据备份文件(*.*)|*.*");
  qs::quillstone::TQuillstone component(ui);
  chooser.OnPreview = [&](qs::platform::PreviewTarget& target, const std::string& file_name) {
    component.PreviewPackage(target, file_name);
  };
  chooser.setFixedSize(760, 420);
  chooser.setDirectory(QDir::currentPath());
  chooser.show();
  // The file list fills in from a thread of its own, which resets the
  // selection; select once it is listed, as a user would.
  QDeadlineTimer deadline(2000);
  while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  chooser.MoveSelectionTo(QString::fromStdString(package));
  Save(chooser, out + "restore-chooser.png");
  for (const auto& asked : ui.asked()) std::fprintf(stderr, "%s: %s\n", asked.caption.c_str(), asked.text.c_str());
  return ui.asked().empty() ? 0 : 1;
}
