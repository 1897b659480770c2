/*
 * Turns a --db value into a connection string: values containing '=' or starting with a postgres
 * URI prefix pass through unchanged, and anything else becomes a quoted SQLite path.
 */
#include "cli/database_option.h"

namespace qs::cli {

std::string ConnectionStringFor(const std::string& db) {
  bool is_connection_string = db.find('=') != std::string::npos || db.rfind("postgresql://", 0) == 0 ||
                              db.rfind("postgres://", 0) == 0;
  if (is_connection_string) return db;
  char quote = db.find('"') == std::string::npos ? '"' : '\'';
  return std::string("Provider=SQLite;Data Source=") + quote + db + quote;
}

}  // namespace qs::cli
