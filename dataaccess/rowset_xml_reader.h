#pragma once
// Reads a saved result set in the rowset XML persistence format as a stream:
// expat parses the file in chunks and stops after each row, so only one row is
// held at a time. Columns are ordered by rs:number; dt:type may stand on the
// s:AttributeType or its s:datatype; unknown attributes and elements are
// ignored; a file with pending changes (rs:insert, rs:update, rs:delete) is
// refused. Every error names the file and the line.

#include <memory>
#include <string>
#include <vector>

#include "dataaccess/backend.h"

namespace qs::data {

class RowsetXmlReader final : public RowSource {
 public:
  // Reads up to the first row; throws Error when the file is missing or its
  // schema is not that of a saved result set.
  explicit RowsetXmlReader(std::string path);
  ~RowsetXmlReader() override;

  const std::vector<Column>& Columns() const override;
  bool Fetch(std::vector<Variant>& row) override;
  // A second reading of the file that keeps no rows.
  std::int64_t CountRows() override;

  struct Parser;

 private:
  std::unique_ptr<Parser> parser_;
};

}  // namespace qs::data
