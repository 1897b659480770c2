#pragma once
// Finds ":name" parameters in SQL text, outside quoted strings, quoted names
// and comments; "::" (a PostgreSQL cast) is not a parameter.

#include <string>
#include <vector>

namespace qs::data {

struct NamedParameterSql {
  // The text around the parameters: pieces.size() == names.size() + 1.
  std::vector<std::string> pieces;
  std::vector<std::string> names;  // in order of appearance, repeats included
};

NamedParameterSql SplitNamedParameters(const std::string& sql);

}  // namespace qs::data
