// The main window: the grid over test.db, the numbered test record and the
// error report.

#include <unistd.h>

#include <QLineEdit>
#include <QTableView>

#include "app/dataset_model.h"
#include "platform/file_system.h"
#include "tests/gui/gui_fixture.h"

namespace qs::app {
namespace {

using MainWindowTest = GuiTest;

// The new ID follows the last row the database returns, not the greatest.
TEST_F(MainWindowTest, Button1AddsTheRecordAfterTheLastRowReturned) {
  struct Case {
    std::vector<std::string> ids;
    int clicks;
    std::vector<std::string> added;
  } cases[] = {
      {{"998", "999"}, 1, {"1000"}},
      {{"001", "005", "002"}, 1, {"003"}},
      {{"001", "002"}, 2, {"003", "004"}},
  };
  // "998","999" gives "1000", so the width may grow past three digits; "001","005","002" gives
  // "003", one past the last row "002" and not the greatest "005"; two clicks chain "003" then
  // "004".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.back());
    ::unlink((dir / "test.db").c_str());
    // The data module's dataset and connection are closed, and the window is hidden and shown
    // again, so the case works on the file just written.
    dm.ADODataSet1.Close();
    dm.ADOConnection1.Close();
    CreateDatabase(c.ids);
    form->hide();
    ShowForm();
    for (int i = 0; i < c.clicks; ++i) Click(form->Button1);

    Rows rows = TableRows();
    ASSERT_EQ(rows.size(), c.ids.size() + c.added.size());
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      EXPECT_EQ(rows[c.ids.size() + i], (std::vector<std::string>{c.added[i], "测试添加", "添加测试数据"}));
    }
    std::vector<std::string> shown = c.ids;
    shown.insert(shown.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(GridIds(), shown);
    // After adding, the grid's current row is the first one.
    EXPECT_EQ(form->DBGrid1->currentIndex().row(), 0);
  }
  // Not one case shows a message box.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MainWindowTest, Button1OnAnEmptyTableReportsTheErrorAndInsertsNothing) {
  CreateDatabase({});
  ShowForm();
  Click(form->Button1);
  // With no rows there is no last ID; converting the empty text fails, that message is reported
  // and nothing is inserted.
  EXPECT_EQ(ErrorReports(), std::vector<std::string>{"'' is not a valid integer value"});
  EXPECT_TRUE(TableRows().empty());
  EXPECT_TRUE(form->isVisible());
  // The program goes on: the next click is handled the same way.
  Click(form->Button1);
  // Each click is handled on its own, so two clicks give two reports.
  EXPECT_EQ(ErrorReports().size(), 2u);
}

TEST_F(MainWindowTest, AMissingDatabaseIsReportedAndTheWindowStaysUpWithAnEmptyGrid) {
  // No database was created, so test.db is missing when the window opens; the report names the
  // file, and opening does not create it.
  ShowForm();
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports()[0].find("test.db"), std::string::npos) << ErrorReports()[0];
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(GridIds().empty());
  EXPECT_FALSE(platform::FileExists(dir / "test.db"));
}

TEST_F(MainWindowTest, ShowsTheFieldsWithTheirLabelsAndTheFixedTexts) {
  CreateDatabase({"001"});
  ShowForm();
  EXPECT_EQ(form->windowTitle(), "Form1");
  QStringList labels;
  for (int column = 0; column < form->DataSource1->columnCount(); ++column) {
    labels << form->DataSource1->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  EXPECT_EQ(labels, (QStringList{"编号", "名称", "内容"}));
  // Widths grow from ID to Name to Content.
  EXPECT_LT(form->DBGrid1->columnWidth(0), form->DBGrid1->columnWidth(1));
  EXPECT_LT(form->DBGrid1->columnWidth(1), form->DBGrid1->columnWidth(2));
  EXPECT_EQ(form->Edit1->text(), "测试添加");
  EXPECT_TRUE(form->Edit2->isReadOnly());
}

}  // namespace
}  // namespace qs::app
