#pragma once
// The desktop app's windows on Qt's offscreen platform, over a real SQLite
// test.db in a fresh current folder. Message boxes and the file chooser are
// answered by the scripted port, which also receives the error report.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data_dialog.h"
#include "app/data_module.h"
#include "app/main_window.h"
#include "platform/scripted_interaction.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qs::app {

using Rows = std::vector<std::vector<std::string>>;

class GuiTest : public ::testing::Test {
 protected:
  GuiTest();
  ~GuiTest() override;

  // test.db with the table Test holding `ids` in this order (Name and
  // Content as Button1 writes them), then `more_sql`.
  void CreateDatabase(const std::vector<std::string>& ids, const std::vector<std::string>& more_sql = {});
  // Runs statements on a connection of the test's own.
  void Execute(const std::vector<std::string>& sql);
  // ID, Name and Content of Test in the order the database returns them.
  Rows TableRows();
  // The IDs the grid shows, every row read.
  std::vector<std::string> GridIds();
  void ShowForm();
  // A click with the mouse, delivered through the application as a user's.
  static void Click(QAbstractButton* button);
  // Runs `act` on the backup/restore dialog once it is up; `act` must close
  // it. A dialog left open is closed and fails the test.
  void WhenDialogShows(std::function<void(Tfrm_Data&)> act);
  // The texts of the message boxes shown, in order.
  std::vector<std::string> Messages() const;
  // The texts the application's error report showed.
  std::vector<std::string> ErrorReports() const;

  testing::TempDir temp_;
  testing::ScopedEnv tmpdir_;
  testing::TempDir dir;
  platform::ScriptedInteraction ui;
  TDMMain dm;
  std::unique_ptr<TForm1> form;

 private:
  std::string old_folder_;
};

}  // namespace qs::app
