#pragma once
// DMMain: the one database connection of the desktop app and the dataset
// behind the main window's grid. The database is test.db in the current
// folder; a missing file is an error, never a new empty database.

#include <array>

#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"

namespace qs::app {

// A persistent field of ADODataSet1: its column, its grid title and its
// width in characters.
struct FieldDef {
  const char* FieldName;
  const char* DisplayLabel;
  int DisplayWidth;
};

inline constexpr std::array<FieldDef, 3> kADODataSet1Fields = {{
    {"ID", "编号", 10},
    {"Name", "名称", 20},
    {"Content", "内容", 30},
}};

inline constexpr const char* kConnectionString = "Provider=SQLite;Data Source=test.db";

class TDMMain {
 public:
  TDMMain();

  data::Connection ADOConnection1{kConnectionString};
  data::DataSet ADODataSet1{ADOConnection1};
};

}  // namespace qs::app
