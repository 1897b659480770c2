/*
 * Provides the GUI test fixture. Once for the whole run, it builds a single offscreen application
 * with its own settings folder. For each test, it makes a fresh folder current, clears saved
 * settings, installs the scripted port as the error report, and builds the data module and the
 * main window. Helpers write and read test.db on their own connections, so checks see the file
 * rather than the window; other helpers read the grid's model, click as a user would and answer
 * the modal dialog from inside its event loop. The destructor undoes the constructor in reverse
 * order.
 */
#include "tests/gui/gui_fixture.h"

#include <unistd.h>

#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/dataset_model.h"
#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "dataaccess/query.h"

namespace qs::app {

namespace {

// One application for the whole run, on the offscreen platform, with its
// settings in a folder of its own rather than the user's.
class GuiEnvironment : public ::testing::Environment {
 public:
  // The platform variable must be set before the application object exists, and the settings path
  // before anything reads settings, so this order matters.
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    settings_ = std::make_unique<testing::TempDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings_->path()));
    application_ = std::make_unique<QuillstoneApplication>(argc_, argv_);
  }
  void TearDown() override {
    application_.reset();
    settings_.reset();
  }

 private:
  // Qt keeps referring to argc and argv after construction, so they live here as long as the
  // application does.
  int argc_ = 1;
  char name_[9] = "gui_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<testing::TempDir> settings_;
  std::unique_ptr<QuillstoneApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

QuillstoneApplication& Application() { return *static_cast<QuillstoneApplication*>(qApp); }

// Falls back to "/" when the working folder cannot be read, for example a path longer than the
// buffer.
std::string CurrentFolder() {
  char folder[4096];
  return ::getcwd(folder, sizeof folder) != nullptr ? folder : "/";
}

}  // namespace

// tmpdir_ is declared right after temp_, so TMPDIR already points into temp_ when dir and the
// later members are built.
GuiTest::GuiTest() : tmpdir_("TMPDIR", temp_.path()), old_folder_(CurrentFolder()) {
  EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  // Drops values an earlier test saved, so each test starts with none remembered.
  QSettings("Tessaroon", "test").clear();
  Application().SetErrorReport(&ui);
  form = std::make_unique<TForm1>(dm, ui);
}

GuiTest::~GuiTest() {
  form.reset();
  Application().SetErrorReport(nullptr);
  EXPECT_EQ(::chdir(old_folder_.c_str()), 0);
}

void GuiTest::CreateDatabase(const std::vector<std::string>& ids, const std::vector<std::string>& more_sql) {
  // An empty file is accepted by SQLite as a new database, so the table can be created in it next.
  testing::WriteFile(dir / "test.db", "");
  Execute({"create table Test (ID varchar(50), Name varchar(50), Content varchar(100))"});
  data::Connection connection("Provider=SQLite;Data Source=" + (dir / "test.db"));
  for (const std::string& id : ids) {
    data::Query insert(connection);
    insert.SetSQL("insert into Test values (:ID, '测试添加', '添加测试数据')");
    insert.Parameters().ParamByName("ID").value = data::Variant::FromText(id);
    insert.ExecSQL();
  }
  Execute(more_sql);
}

void GuiTest::Execute(const std::vector<std::string>& sql) {
  data::Connection connection("Provider=SQLite;Data Source=" + (dir / "test.db"));
  for (const std::string& statement : sql) {
    data::Command command(connection);
    command.SetCommandText(statement);
    command.Execute();
  }
}

Rows GuiTest::TableRows() {
  data::Connection connection("Provider=SQLite;Data Source=" + (dir / "test.db"));
  // Reads through its own connection with no ORDER BY, so rows come in the file's order,
  // independent of the grid.
  data::DataSet rows(connection);
  rows.SetCommandText("select ID, Name, Content from Test");
  rows.Open();
  Rows result;
  for (; !rows.Eof(); rows.Next()) {
    result.push_back({rows.Fields(0).AsString(), rows.Fields(1).AsString(), rows.Fields(2).AsString()});
  }
  return result;
}

std::vector<std::string> GuiTest::GridIds() {
  // The model may hand out rows in batches; fetching until canFetchMore is false makes rowCount
  // cover every row.
  auto* model = form->DataSource1;
  while (model->canFetchMore({})) model->fetchMore({});
  std::vector<std::string> ids;
  for (int row = 0; row < model->rowCount(); ++row) {
    ids.push_back(model->index(row, 0).data().toString().toStdString());
  }
  return ids;
}

void GuiTest::ShowForm() {
  form->show();
  // Lets events queued by showing the window run before the test checks anything.
  QCoreApplication::processEvents();
}

// mouseClick returns only after the handler does, so a click that opens a modal dialog blocks here
// until it closes.
void GuiTest::Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void GuiTest::WhenDialogShows(std::function<void(Tfrm_Data&)> act) {
  // A zero timer fires from the next event loop to run, which is the dialog's own once the click
  // has opened it.
  QTimer::singleShot(0, [this, act = std::move(act)] {
    auto* dialog = dynamic_cast<Tfrm_Data*>(QApplication::activeModalWidget());
    // The timer can fire before the dialog is up; it is then scheduled again and retried on the
    // next pass.
    if (dialog == nullptr) {
      WhenDialogShows(act);
      return;
    }
    act(*dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog was left open";
      // Rejecting an abandoned dialog lets the blocked click return, so the test fails instead of
      // hanging.
      dialog->reject();
    }
  });
}

std::vector<std::string> GuiTest::Messages() const {
  std::vector<std::string> texts;
  for (const auto& asked : ui.asked()) texts.push_back(asked.text);
  return texts;
}

std::vector<std::string> GuiTest::ErrorReports() const {
  std::vector<std::string> texts;
  // Only boxes with the report caption and the error icon count; other messages are left out.
  for (const auto& asked : ui.asked()) {
    if (asked.caption == "Quillstone" && asked.icon == platform::MessageIcon::kError) texts.push_back(asked.text);
  }
  return texts;
}

}  // namespace qs::app
