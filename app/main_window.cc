/*
 * Builds the main window in code: a toolbar with backup and restore buttons, a grid over the data
 * module's dataset through DataSetModel, and a panel that inserts a test record. The dataset opens
 * on the first show. After an insert or a successful restore, RequeryGrid runs the query again and
 * reloads the model, because the model only reads forward.
 */
#include "app/main_window.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>
#include <cstdio>

#include "app/data_dialog.h"
#include "app/dataset_model.h"
#include "app/toolbar_icons.h"
#include "components/DialogEx/song_ti_font.h"
#include "dataaccess/query.h"
#include "platform/error.h"

namespace qs::app {

namespace {

constexpr int kClientWidth = 487;
constexpr int kClientHeight = 301;
constexpr int kToolBarHeight = 54;
constexpr int kPanelHeight = 73;

constexpr const char* kMemoLines =
    "数据库备份与恢复实例，首先安装本站\n"
    "提供的Quillstone组件，然后才能运行\n"
    "，首先备份数据库，然后向数据库添加\n"
    "记录，然后再恢复，回到备份时的数据\n"
    ",详细说明见单元注释。";

// A whole decimal number, as the grid's IDs are written; anything else is
// refused with the text it was given.
std::int64_t StrToInt(const std::string& text) {
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only a 32-bit value spanning the whole text passes: 041 gives 41, while an empty text, 4a, a
  // leading space or 3000000000 throw Error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw Error("'" + text + "' is not a valid integer value");
  }
  return value;
}

std::string FormatId(std::int64_t id) {
  char text[24];
  // Pads to at least three digits: 7 gives 007, and 1234 stays 1234.
  std::snprintf(text, sizeof text, "%.3lld", static_cast<long long>(id));
  return text;
}

template <typename Widget>
Widget* Place(Widget* widget, int left, int top, int width = -1, int height = -1) {
  // Without a width the widget takes its size hint and is only moved, as the labels are.
  if (width < 0) {
    widget->adjustSize();
    widget->move(left, top);
  } else {
    widget->setGeometry(left, top, width, height);
  }
  return widget;
}

}  // namespace

TForm1::TForm1(TDMMain& dm, platform::UserInteraction& ui) : dm_(dm), ui_(ui) {
  setWindowTitle("Form1");
  QFont font = dialogex::SongTiFont();
  font.setPixelSize(13);
  setFont(font);
  BuildToolBar();
  BuildGrid();
  BuildPanel();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar1);
  // Stretch 1 gives the grid all the height left over by the fixed-height toolbar and panel.
  layout->addWidget(DBGrid1, 1);
  layout->addWidget(Panel1);
  setTabOrder(DBGrid1, Memo1);
  setTabOrder(Memo1, Button1);
  resize(kClientWidth, kClientHeight);
}

void TForm1::BuildToolBar() {
  ToolBar1 = new QToolBar("ToolBar1", this);
  ToolBar1->setFixedHeight(kToolBarHeight);
  ToolBar1->setIconSize(QSize(32, 32));
  ToolBar1->setMovable(false);
  // The fixed 59 by 52 size fits the 32-pixel icon above its caption.
  auto make_button = [this](const char* caption, const QIcon& icon, void (TForm1::*handler)()) {
    auto* button = new QToolButton(ToolBar1);
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(59, 52);
    ToolBar1->addWidget(button);
    connect(button, &QToolButton::clicked, this, handler);
    return button;
  };
  ToolButton1 = make_button("数据备份", BackupIcon(), &TForm1::ToolButton1Click);
  ToolButton2 = make_button("数据恢复", RestoreIcon(), &TForm1::ToolButton2Click);
}

void TForm1::BuildGrid() {
  DBGrid1 = new QTableView(this);
  DataSource1 = new DataSetModel(dm_.ADODataSet1, kADODataSet1Fields, this);
  DBGrid1->setModel(DataSource1);
  DBGrid1->verticalHeader()->setDefaultSectionSize(18);
  DBGrid1->verticalHeader()->setFixedWidth(12);
  int digit = DBGrid1->fontMetrics().horizontalAdvance('0');
  for (std::size_t i = 0; i < kADODataSet1Fields.size(); ++i) {
    // The width is the field's DisplayWidth in '0' digits plus 4 pixels: with a 7-pixel digit,
    // Name at 20 gives 144.
    DBGrid1->setColumnWidth(static_cast<int>(i), kADODataSet1Fields[i].DisplayWidth * digit + 4);
  }
}

void TForm1::BuildPanel() {
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFixedHeight(kPanelHeight);
  Memo1 = Place(new QPlainTextEdit(kMemoLines, Panel1), 1, 1, 236, 71);
  Label2 = Place(new QLabel("名称：", Panel1), 243, 18);
  Label3 = Place(new QLabel("内容:", Panel1), 243, 40);
  Edit1 = Place(new QLineEdit("测试添加", Panel1), 283, 14, 97, 21);
  Edit1->setReadOnly(true);
  Edit2 = Place(new QLineEdit("添加测试数据", Panel1), 283, 38, 97, 21);
  Edit2->setReadOnly(true);
  Button1 = Place(new QPushButton("添加测试数据", Panel1), 392, 16, 85, 41);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TForm1::FormShow() {
  // showEvent runs on every show, so an already open dataset is left as it stands rather than
  // reloaded.
  if (dm_.ADODataSet1.Active()) return;
  dm_.ADODataSet1.Open();
  DataSource1->Reload();
}

void TForm1::Button1Click() {
  data::Query query(dm_.ADOConnection1);
  query.Close();
  query.SetSQL("Select * From Test");
  query.Open();
  // Moving to the last record makes its ID the base for the next one: ID 041 leads to 042.
  if (query.RecordCount() > 0) query.Last();
  // The record after the last one returned, which need not hold the
  // greatest ID.
  std::string id = FormatId(StrToInt(query.FieldByName("ID").AsString()) + 1);
  query.Close();
  query.SetSQL("Insert Into Test (ID, Name, Content) Values (:ID, :Name, :Content)");
  // The values are bound as parameters, so the edit texts go in as text and not as SQL.
  query.Parameters().ParamByName("ID").value = data::Variant::FromText(id);
  query.Parameters().ParamByName("Name").value = data::Variant::FromText(Edit1->text().toStdString());
  query.Parameters().ParamByName("Content").value = data::Variant::FromText(Edit2->text().toStdString());
  query.ExecSQL();
  RequeryGrid();
}

// The result is ignored, because a backup changes nothing the grid shows.
void TForm1::ToolButton1Click() { ShowBackupDialog(dm_, ui_, this); }

void TForm1::ToolButton2Click() {
  // Only a restore reported as successful reloads the grid.
  if (ShowRestoreDialog(dm_, ui_, this)) RequeryGrid();
}

void TForm1::RequeryGrid() {
  // The model reads the dataset forward from its current row, so the query runs again before
  // Reload. With no rows, index(0, 0) is invalid and no cell is current.
  dm_.ADODataSet1.Requery();
  DataSource1->Reload();
  DBGrid1->setCurrentIndex(DataSource1->index(0, 0));
}

}  // namespace qs::app
