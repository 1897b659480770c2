#pragma once
// The demo database: a SQLite file with the table Test that the main window
// shows, and a table with a column of every supported type, so that a backup
// of it shows all of them.

#include <string>

namespace qs::cli {

// Creates `path` with `rows` numbered rows in Test (001, 002, ...). Throws
// Error when the file exists; a file left half-made by a failure is removed.
void CreateDemoDatabase(const std::string& path, int rows);

}  // namespace qs::cli
