#pragma once
// Form1, the main window: the table Test in a grid, a button that adds a
// numbered test record, and the backup and restore commands.

#include <QWidget>

#include "app/data_module.h"
#include "platform/user_interaction.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;

namespace qs::app {

class DataSetModel;

class TForm1 : public QWidget {
 public:
  // `dm` and `ui` are referenced and must outlive the window.
  TForm1(TDMMain& dm, platform::UserInteraction& ui);

  QToolBar* ToolBar1;
  QToolButton* ToolButton1;
  QToolButton* ToolButton2;
  QTableView* DBGrid1;
  QFrame* Panel1;
  QPlainTextEdit* Memo1;
  QLabel* Label2;
  QLabel* Label3;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button1;
  DataSetModel* DataSource1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildToolBar();
  void BuildGrid();
  void BuildPanel();

  void FormShow();
  void Button1Click();
  void ToolButton1Click();
  void ToolButton2Click();
  // Runs the grid's query again and puts the cursor on the first row.
  void RequeryGrid();

  TDMMain& dm_;
  platform::UserInteraction& ui_;
};

}  // namespace qs::app
