/*
 * Points the grid's dataset at every row and column of table test; nothing is opened here.
 */
#include "app/data_module.h"

namespace qs::app {

TDMMain::TDMMain() { ADODataSet1.SetCommandText("select * from test"); }

}  // namespace qs::app
