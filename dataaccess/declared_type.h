#pragma once
// SQLite types columns by the text of their declaration. This reads such a
// declaration ("VARCHAR(50)", "DECIMAL(12,2)", "TIMESTAMP") into a column's
// type, length, precision and scale, following SQLite's affinity rules where
// no more precise name applies, so every stored value fits the type read.

#include <string>

#include "dataaccess/column.h"

namespace qs::data {

void ApplyDeclaredType(const std::string& declared, Column& column);

}  // namespace qs::data
