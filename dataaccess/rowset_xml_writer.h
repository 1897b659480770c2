#pragma once
// Writes a result set in the rowset XML persistence format, row by row as the
// rows come, so memory does not grow with the result. The file is written
// under a temporary name beside the target and moved over it only when
// complete: a failed save never leaves a half-written file in its place.

#include <memory>
#include <string>
#include <vector>

#include "dataaccess/column.h"
#include "dataaccess/variant.h"

namespace qs::platform {
class FileStream;
}

namespace qs::data {

class RowsetXmlWriter {
 public:
  // `source_name` (a table or a statement) names the data in error messages.
  RowsetXmlWriter(const std::string& path, std::vector<Column> columns, std::string source_name);
  ~RowsetXmlWriter();
  RowsetXmlWriter(const RowsetXmlWriter&) = delete;
  RowsetXmlWriter& operator=(const RowsetXmlWriter&) = delete;

  // Throws Error naming the source, row and column for a value that XML
  // cannot carry faithfully (text that is not UTF-8 or holds control bytes).
  void WriteRow(const std::vector<Variant>& row);
  // Ends the document and puts the file in place.
  void Finish();

 private:
  void WriteHeader();
  void Put(std::string_view text);
  void PutEscaped(std::string_view text);
  void Flush();

  std::string path_;
  std::string temp_path_;
  std::vector<Column> columns_;
  std::vector<std::string> attribute_names_;
  std::string source_name_;
  std::unique_ptr<platform::FileStream> file_;
  std::string buffer_;
  std::int64_t rows_ = 0;
  bool finished_ = false;
};

}  // namespace qs::data
