#pragma once
// The --db option that every database command takes.

#include <string>

namespace qs::cli {

// --db takes a connection string, a libpq URI, or the path of a SQLite file.
std::string ConnectionStringFor(const std::string& db);

}  // namespace qs::cli
