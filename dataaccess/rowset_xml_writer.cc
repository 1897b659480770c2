/*
 * Writes a result set in the rowset XML format. The constructor picks one attribute name per
 * column, creates a uniquely named temporary file in the target's folder and writes the schema
 * header. Each WriteRow appends one z:row element to an in-memory buffer, which is flushed to the
 * file once it reaches 64 KiB. Finish writes the closing tags, flushes, closes the file and
 * renames it over the target. If Finish never sets finished_, including when the rename fails, the
 * destructor closes and deletes the temporary file instead.
 */
#include "dataaccess/rowset_xml_writer.h"

#include <cstdio>
#include <set>

#include "dataaccess/rowset_xml_format.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/stream.h"

namespace qs::data {
namespace {

// WriteRow checks this only after a whole row is added, so the buffer can grow past it by up to
// one row's text before it is written out.
constexpr std::size_t kFlushSize = 1 << 16;
// dt:maxLength for a variable-length column with no known maximum, the largest 32-bit signed
// value; such a column is also marked rs:long='true'.
constexpr long long kLongLength = 2147483647;

// Attribute names for the columns: the column's own name where it is a plain
// XML name met for the first time, else the alias "c" + (number - 1), made
// unique against the names kept.
std::vector<std::string> AttributeNames(const std::vector<Column>& columns) {
  // Holds both the kept names and the aliases, so no alias can equal a kept name or another alias.
  std::set<std::string> used;
  // All kept names are settled in this first pass, before any alias is made, so an early alias
  // cannot take a name that a later column keeps.
  std::vector<bool> keeps(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // For a repeated name only the first column keeps it; the insert fails for the later ones, and
    // they get aliases.
    keeps[i] = rowset_xml::IsPlainXmlName(columns[i].name) && used.insert(columns[i].name).second;
  }
  std::vector<std::string> names(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (keeps[i]) {
      names[i] = columns[i].name;
      continue;
    }
    // Example: columns "c1" and "x y". "c1" keeps its name. "x y" is not a plain name, so at index
    // 1 it gets "c1", which is taken, and the loop turns it into "c1_".
    std::string alias = "c" + std::to_string(i);
    while (!used.insert(alias).second) alias += "_";
    names[i] = alias;
  }
  return names;
}

// Characters XML 1.0 cannot carry at all, even as references.
bool HoldsForbiddenCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // Rejects C0 control bytes; only tab, LF and CR are allowed in XML 1.0.
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return true;
    // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
    if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      // The 0xFE mask makes both BE and BF match the third byte.
      return true;
    }
  }
  return false;
}

}  // namespace

RowsetXmlWriter::RowsetXmlWriter(const std::string& path, std::vector<Column> columns, std::string source_name)
    : path_(path), columns_(std::move(columns)), attribute_names_(AttributeNames(columns_)),
      source_name_(std::move(source_name)) {
  std::string folder = platform::FolderPart(path);
  // The temporary file sits in the target's own folder, so the final rename does not cross
  // folders. An empty folder part means the current directory. The prefix is "." followed by the
  // target's file name and ".".
  temp_path_ = platform::CreateUniqueTempFile(folder.empty() ? "." : folder, "." + platform::FileNamePart(path) + ".");
  file_ = std::make_unique<platform::FileStream>(temp_path_, platform::FileStream::Mode::kCreate);
  // Writing the header here means the buffer already holds the schema before the first row.
  WriteHeader();
}

RowsetXmlWriter::~RowsetXmlWriter() {
  if (!finished_) {
    // The stream is closed before the file is removed.
    file_.reset();
    std::remove(temp_path_.c_str());
  }
}

void RowsetXmlWriter::WriteHeader() {
  using namespace rowset_xml;
  Put("<xml xmlns:s='");
  Put(kSchemaNamespace);
  Put("'\n\txmlns:dt='");
  Put(kDatatypeNamespace);
  Put("'\n\txmlns:rs='");
  Put(kRowsetNamespace);
  Put("'\n\txmlns:z='");
  Put(kRowNamespace);
  Put("'>\n<s:Schema id='RowsetSchema'>\n\t<s:ElementType name='row' content='eltOnly'>\n");
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    Put("\t\t<s:AttributeType name='");
    PutEscaped(attribute_names_[i]);
    // rs:name carries the real column name only when an alias stands in its place.
    if (attribute_names_[i] != column.name) {
      Put("' rs:name='");
      PutEscaped(column.name);
    }
    // rs:number is the 1-based position of the column, which fixes the column order.
    Put("' rs:number='" + std::to_string(i + 1) + "'");
    if (column.nullable) Put(" rs:nullable='true'");
    if (!column.base_table.empty()) {
      Put(" rs:basetable='");
      PutEscaped(column.base_table);
      Put("' rs:basecolumn='");
      PutEscaped(column.base_column);
      Put("'");
    }
    if (column.key_column) Put(" rs:keycolumn='true'");
    if (column.autoincrement) Put(" rs:autoincrement='true'");
    WrittenType written = WrittenTypeOf(column.type);
    Put(">\n\t\t\t<s:datatype dt:type='");
    Put(written.dt_type);
    Put("'");
    if (!written.dbtype.empty()) Put(" rs:dbtype='" + std::string(written.dbtype) + "'");
    bool variable = written.fixed_length == 0;
    // A fixed_length of 0 marks a variable-length type. Example: a text column with max_length 0
    // gets dt:maxLength='2147483647' and rs:long='true'. A fixed type writes its own length and
    // rs:fixedlength='true'.
    long long length = variable ? (column.max_length > 0 ? column.max_length : kLongLength) : written.fixed_length;
    Put(" dt:maxLength='" + std::to_string(length) + "'");
    // Scale and precision are written only for decimals whose precision is known (above 0).
    if (column.type == DataType::kDecimal && column.precision > 0) {
      Put(" rs:scale='" + std::to_string(column.scale) + "' rs:precision='" + std::to_string(column.precision) + "'");
    }
    if (!variable) Put(" rs:fixedlength='true'");
    if (variable && column.max_length <= 0) Put(" rs:long='true'");
    if (!column.nullable) Put(" rs:maybenull='false'");
    Put("/>\n\t\t</s:AttributeType>\n");
  }
  Put("\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n");
}

void RowsetXmlWriter::WriteRow(const std::vector<Variant>& row) {
  // Counted before the checks so that the error names this row, counting from 1.
  ++rows_;
  Put("\t<z:row");
  // A row shorter than the column list leaves its trailing columns out, the same as nulls; extra
  // values are ignored.
  for (std::size_t i = 0; i < columns_.size() && i < row.size(); ++i) {
    // A null is written as the missing attribute.
    if (row[i].IsNull()) continue;
    std::string text = row[i].Text();
    if (!IsValidUtf8(text) || HoldsForbiddenCharacter(text)) {
      throw Error("Cannot save " + source_name_ + ": row " + std::to_string(rows_) + ", column \"" +
                  columns_[i].name + "\" holds text that is not valid UTF-8 or holds control characters "
                  "XML cannot carry; store such data in a binary column");
    }
    Put(" ");
    Put(attribute_names_[i]);
    Put("='");
    PutEscaped(text);
    Put("'");
  }
  Put("/>\n");
  // Flushing happens only between rows, so the file never holds part of a row between calls.
  if (buffer_.size() >= kFlushSize) Flush();
}

void RowsetXmlWriter::Finish() {
  Put("</rs:data>\n</xml>\n");
  // The buffer must be flushed and the file closed before the rename, or the moved file could lack
  // its tail.
  Flush();
  file_->Close();
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    ThrowSystemError("Cannot put the saved result set in place as " + path_, errno);
  }
  // Set only after a successful rename, so a failed rename still leaves the destructor to remove
  // the temporary file.
  finished_ = true;
}

void RowsetXmlWriter::Put(std::string_view text) { buffer_.append(text); }

// Escapes both quote characters as well as &, < and >, so the text fits inside an attribute value
// whichever quote delimits it.
void RowsetXmlWriter::PutEscaped(std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': buffer_ += "&amp;"; break;
      case '<': buffer_ += "&lt;"; break;
      case '>': buffer_ += "&gt;"; break;
      case '\'': buffer_ += "&apos;"; break;
      case '"': buffer_ += "&quot;"; break;
      // Attribute-value normalisation would turn these into spaces.
      case '\t': buffer_ += "&#9;"; break;
      case '\n': buffer_ += "&#10;"; break;
      case '\r': buffer_ += "&#13;"; break;
      default: buffer_ += c;
    }
  }
}

void RowsetXmlWriter::Flush() {
  file_->Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

}  // namespace qs::data
