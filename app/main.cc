// quillstone-gui: the desktop app. It shows the table Test of test.db in the
// current folder and backs the database up and restores it.

#include "app/application.h"
#include "app/data_module.h"
#include "app/main_window.h"
#include "app/qt_interaction.h"

int main(int argc, char** argv) {
  qs::app::QuillstoneApplication application(argc, argv);
  qs::app::QtInteraction ui;
  application.SetErrorReport(&ui);
  // The data module outlives the window that shows its dataset.
  qs::app::TDMMain dm_main;
  qs::app::TForm1 form1(dm_main, ui);
  form1.show();
  return qs::app::QuillstoneApplication::exec();
}
