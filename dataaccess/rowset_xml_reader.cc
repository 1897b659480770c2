#include "dataaccess/rowset_xml_reader.h"

#include <expat.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "dataaccess/rowset_xml_format.h"
#include "platform/error.h"
#include "platform/stream.h"

namespace qs::data {
namespace {

constexpr int kChunkSize = 1 << 16;
constexpr char kNamespaceSeparator = '|';

enum class Element { kRoot, kSchema, kElementType, kAttributeType, kDatatype, kData, kRow, kOther };

struct ColumnDraft {
  Column column;
  std::string attribute;  // the name used in z:row
  long number = 0;        // rs:number, 0 when absent
};

// An expat name "uri|local" split in two; names without a namespace have an
// empty uri.
struct Name {
  std::string_view uri;
  std::string_view local;
};

Name SplitName(const XML_Char* name) {
  std::string_view text(name);
  std::size_t separator = text.find(kNamespaceSeparator);
  if (separator == std::string_view::npos) return {{}, text};
  return {text.substr(0, separator), text.substr(separator + 1)};
}

bool Is(const Name& name, std::string_view uri, std::string_view local) {
  return name.uri == uri && name.local == local;
}

long ToNumber(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > 100000000) return -1;
    value = value * 10 + (c - '0');
  }
  return text.empty() ? -1 : value;
}

// Frees the expat parser on every path, a constructor that throws included.
class ExpatParser {
 public:
  explicit ExpatParser(XML_Parser parser) : parser_(parser) {}
  ~ExpatParser() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }
  ExpatParser(const ExpatParser&) = delete;
  ExpatParser& operator=(const ExpatParser&) = delete;
  operator XML_Parser() const { return parser_; }

 private:
  XML_Parser parser_;
};

}  // namespace

struct RowsetXmlReader::Parser {
  enum class Stop { kNone, kColumnsReady, kRow };

  explicit Parser(std::string file_path)
      : path(std::move(file_path)), file(path, platform::FileStream::Mode::kRead),
        xml(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
    if (xml == nullptr) throw Error("Cannot create an XML parser: out of memory");
    XML_SetUserData(xml, this);
    XML_SetElementHandler(xml, OnStart, OnEnd);
    while (stop != Stop::kColumnsReady) {
      if (!Advance()) Fail("the file ended before its rs:data section: it is not a saved result set");
    }
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Parses on until a handler stops the parser; false at the end of the file.
  bool Advance() {
    stop = Stop::kNone;
    for (;;) {
      XML_Status status;
      if (suspended) {
        status = XML_ResumeParser(xml);
      } else if (!at_end) {
        void* buffer = XML_GetBuffer(xml, kChunkSize);
        if (buffer == nullptr) throw Error(path + ": out of memory while reading the XML");
        std::size_t got = file.Read(buffer, kChunkSize);
        at_end = got == 0;
        status = XML_ParseBuffer(xml, static_cast<int>(got), at_end ? XML_TRUE : XML_FALSE);
      } else {
        return false;
      }
      if (status == XML_STATUS_ERROR) ThrowParseError();
      suspended = status == XML_STATUS_SUSPENDED;
      if (suspended) return true;
      if (at_end) {
        if (!data_seen) Fail("the file has no rs:data section: it is not a saved result set");
        return false;
      }
    }
  }

  [[noreturn]] void ThrowParseError() {
    if (!error_text.empty()) throw Error(error_text);
    throw Error(path + ", line " + std::to_string(XML_GetCurrentLineNumber(xml)) +
                ": the XML is malformed or cut short (" + XML_ErrorString(XML_GetErrorCode(xml)) + ")");
  }

  std::string Where() const { return path + ", line " + std::to_string(XML_GetCurrentLineNumber(xml)) + ": "; }

  [[noreturn]] void Fail(const std::string& what) { throw Error(Where() + what); }

  // Handlers cannot throw through expat: they note the error and stop it.
  void Refuse(const std::string& what) {
    if (error_text.empty()) error_text = Where() + what;
    XML_StopParser(xml, XML_FALSE);
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Parser*>(data);
    try {
      self->Start(SplitName(name), attributes);
    } catch (const Error& error) {
      self->Refuse(error.what());
    }
  }

  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* self = static_cast<Parser*>(data);
    if (!self->open.empty()) self->open.pop_back();
  }

  void Start(const Name& name, const XML_Char** attributes) {
    using namespace rowset_xml;
    Element parent = open.empty() ? Element::kOther : open.back();
    Element element = Element::kOther;
    if (open.empty()) {
      if (!name.uri.empty() || name.local != "xml") {
        Refuse("the root element is <" + std::string(name.local) + ">, not <xml>: not a saved result set");
        return;
      }
      element = Element::kRoot;
    } else if (parent == Element::kRoot && Is(name, kSchemaNamespace, "Schema")) {
      element = Element::kSchema;
      schema_seen = true;
    } else if (parent == Element::kSchema && Is(name, kSchemaNamespace, "ElementType")) {
      element = Element::kElementType;
    } else if (parent == Element::kElementType && Is(name, kSchemaNamespace, "ElementType")) {
      return Refuse("nested s:ElementType (a hierarchical result set) is not supported");
    } else if (parent == Element::kElementType && Is(name, kSchemaNamespace, "AttributeType")) {
      element = Element::kAttributeType;
      drafts.emplace_back();
      ReadColumnAttributes(attributes);
    } else if (parent == Element::kAttributeType && Is(name, kSchemaNamespace, "datatype")) {
      element = Element::kDatatype;
      ReadColumnAttributes(attributes);
    } else if (parent == Element::kRoot && Is(name, kRowsetNamespace, "data")) {
      element = Element::kData;
      FinishColumns();
      stop = Stop::kColumnsReady;
      XML_StopParser(xml, XML_TRUE);
    } else if (parent == Element::kData && name.uri == kRowsetNamespace &&
               (name.local == "insert" || name.local == "update" || name.local == "delete")) {
      return Refuse("the file holds pending changes (rs:" + std::string(name.local) +
                    "), not a saved result set; save the result again before loading it");
    } else if (parent == Element::kData && Is(name, kRowNamespace, "row")) {
      element = Element::kRow;
      ReadRow(attributes);
      stop = Stop::kRow;
      XML_StopParser(xml, XML_TRUE);
    }
    open.push_back(element);
  }

  void ReadColumnAttributes(const XML_Char** attributes) {
    using namespace rowset_xml;
    ColumnDraft& draft = drafts.back();
    std::string_view dbtype;
    for (int i = 0; attributes[i] != nullptr; i += 2) {
      Name name = SplitName(attributes[i]);
      std::string_view value = attributes[i + 1];
      if (name.uri.empty() && name.local == "name") {
        draft.attribute = value;
        if (draft.column.name.empty()) draft.column.name = value;
      } else if (Is(name, kRowsetNamespace, "name")) {
        draft.column.name = value;
      } else if (Is(name, kRowsetNamespace, "number")) {
        draft.number = ToNumber(value);
        if (draft.number <= 0) throw Error("rs:number '" + std::string(value) + "' is not a column number");
      } else if (Is(name, kDatatypeNamespace, "type")) {
        std::optional<DataType> type = ReadType(value);
        if (!type) throw Error("unknown data type '" + std::string(value) + "' of column '" + draft.column.name + "'");
        draft.column.type = *type;
      } else if (Is(name, kDatatypeNamespace, "maxLength")) {
        draft.column.max_length = std::max(0L, ToNumber(value));
      } else if (Is(name, kRowsetNamespace, "precision")) {
        draft.column.precision = static_cast<int>(std::max(0L, ToNumber(value)));
      } else if (Is(name, kRowsetNamespace, "scale")) {
        draft.column.scale = static_cast<int>(std::max(0L, ToNumber(value)));
      } else if (Is(name, kRowsetNamespace, "nullable") || Is(name, kRowsetNamespace, "maybenull")) {
        draft.column.nullable = value == "true";
      } else if (Is(name, kRowsetNamespace, "basetable")) {
        draft.column.base_table = value;
      } else if (Is(name, kRowsetNamespace, "basecolumn")) {
        draft.column.base_column = value;
      } else if (Is(name, kRowsetNamespace, "keycolumn")) {
        draft.column.key_column = value == "true";
      } else if (Is(name, kRowsetNamespace, "autoincrement")) {
        draft.column.autoincrement = value == "true";
      }
    }
  }

  void FinishColumns() {
    if (!schema_seen) throw Error("rs:data comes without an s:Schema before it: not a saved result set");
    for (std::size_t i = 0; i < drafts.size(); ++i) {
      if (drafts[i].attribute.empty()) throw Error("an s:AttributeType has no name");
      if (drafts[i].number == 0) drafts[i].number = static_cast<long>(i + 1);
    }
    std::stable_sort(drafts.begin(), drafts.end(),
                     [](const ColumnDraft& a, const ColumnDraft& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < drafts.size(); ++i) {
      if (i > 0 && drafts[i].number == drafts[i - 1].number) {
        throw Error("two columns have rs:number " + std::to_string(drafts[i].number));
      }
      if (!by_attribute.emplace(drafts[i].attribute, i).second) {
        throw Error("two columns are named '" + drafts[i].attribute + "'");
      }
      columns.push_back(drafts[i].column);
    }
    data_seen = true;
  }

  void ReadRow(const XML_Char** attributes) {
    row.clear();
    for (const Column& column : columns) row.push_back(Variant::Null(column.type));
    for (int i = 0; attributes[i] != nullptr; i += 2) {
      Name name = SplitName(attributes[i]);
      if (!name.uri.empty()) continue;  // other namespaces' attributes are not data
      auto column = by_attribute.find(std::string(name.local));
      if (column == by_attribute.end()) {
        throw Error("the row has a value for '" + std::string(name.local) + "', which is not a column of the schema");
      }
      const Column& target = columns[column->second];
      try {
        row[column->second] = Variant::Parse(target.type, attributes[i + 1]);
      } catch (const Error& error) {
        throw Error("column '" + target.name + "': " + error.what());
      }
    }
  }

  std::string path;
  platform::FileStream file;
  ExpatParser xml;
  Stop stop = Stop::kNone;
  bool suspended = false;
  bool at_end = false;
  bool schema_seen = false;
  bool data_seen = false;
  std::string error_text;
  std::vector<Element> open;
  std::vector<ColumnDraft> drafts;
  std::vector<Column> columns;
  std::unordered_map<std::string, std::size_t> by_attribute;
  std::vector<Variant> row;
};

RowsetXmlReader::RowsetXmlReader(std::string path) : parser_(std::make_unique<Parser>(std::move(path))) {}

RowsetXmlReader::~RowsetXmlReader() = default;

const std::vector<Column>& RowsetXmlReader::Columns() const { return parser_->columns; }

bool RowsetXmlReader::Fetch(std::vector<Variant>& row) {
  while (parser_->Advance()) {
    if (parser_->stop == Parser::Stop::kRow) {
      row.swap(parser_->row);
      return true;
    }
  }
  return false;
}

std::int64_t RowsetXmlReader::CountRows() {
  RowsetXmlReader counter(parser_->path);
  std::vector<Variant> row;
  std::int64_t count = 0;
  while (counter.Fetch(row)) ++count;
  return count;
}

}  // namespace qs::data
