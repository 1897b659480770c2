// Loading rowset XML written elsewhere, names that are not XML names, and the
// errors of bad files, each naming the file and the line.

#include <gtest/gtest.h>

#include "dataaccess/dataset.h"
#include "platform/error.h"
#include "tests/dataaccess/all_types.h"
#include "tests/dataaccess/database_fixture.h"

namespace qs::testing {
namespace {

using data::DataSet;
using data::DataType;
using data::Variant;

// Checks how rowset XML files are read and written, through DataSet::LoadFromFile and the
// ExportQuery and ReadFile helpers, each test on a fresh SqliteDatabase. kNamespaces is the root
// element with its four namespace prefixes; it takes four lines and opens every hand-written file.
// WithSchema adds a fixed two-column schema, so the bad-file cases differ only in their rows and
// their line numbers can be counted. The tests cover a file in the format's documented shape,
// forms other writers produce, column names that need escaping, malformed files whose errors must
// name the path and line, and a loaded set refusing Append.
constexpr const char* kNamespaces =
    "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\"\n"
    "  xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\"\n"
    "  xmlns:rs=\"urn:schemas-microsoft-com:rowset\"\n"
    "  xmlns:z=\"#RowsetSchema\">\n";

// The shape of the format's documented example: three shippers.
std::string ShippersFile() {
  // ShipperID is declared int with rs:maybenull false and CompanyName with maxLength 40; the test
  // below checks that these schema details reach the loaded columns.
  return std::string(kNamespaces) +
         "  <s:Schema id=\"RowsetSchema\">\n"
         "    <s:ElementType name=\"row\" content=\"eltOnly\" rs:updatable=\"true\">\n"
         "      <s:AttributeType name=\"ShipperID\" rs:number=\"1\" rs:basetable=\"shippers\"\n"
         "          rs:basecolumn=\"ShipperID\" rs:keycolumn=\"true\">\n"
         "        <s:datatype dt:type=\"int\" dt:maxLength=\"4\" rs:precision=\"10\"\n"
         "            rs:fixedlength=\"true\" rs:maybenull=\"false\"/>\n"
         "      </s:AttributeType>\n"
         "      <s:AttributeType name=\"CompanyName\" rs:number=\"2\" rs:nullable=\"true\" rs:write=\"true\">\n"
         "        <s:datatype dt:type=\"string\" dt:maxLength=\"40\"/>\n"
         "      </s:AttributeType>\n"
         "      <s:AttributeType name=\"Phone\" rs:number=\"3\" rs:nullable=\"true\" rs:write=\"true\">\n"
         "        <s:datatype dt:type=\"string\" dt:maxLength=\"24\"/>\n"
         "      </s:AttributeType>\n"
         "      <s:extends type=\"rs:rowbase\"/>\n"
         "    </s:ElementType>\n"
         "  </s:Schema>\n"
         "  <rs:data>\n"
         "    <z:row ShipperID=\"1\" CompanyName=\"Speedy Express\" Phone=\"(503) 555-9831\"/>\n"
         "    <z:row ShipperID=\"2\" CompanyName=\"United Package\" Phone=\"(503) 555-3199\"/>\n"
         "    <z:row ShipperID=\"3\" CompanyName=\"Federal Shipping\" Phone=\"(503) 555-9931\"/>\n"
         "  </rs:data>\n"
         "</xml>\n";
}

// Builds the rows expected from the three z:row elements: the id as kInt32, the name and phone as
// text, in file order.
std::vector<std::vector<Variant>> Shippers() {
  std::vector<std::vector<Variant>> rows;
  for (auto [id, name, phone] : {std::tuple{1, "Speedy Express", "(503) 555-9831"},
                                 std::tuple{2, "United Package", "(503) 555-3199"},
                                 std::tuple{3, "Federal Shipping", "(503) 555-9931"}}) {
    rows.push_back({Variant::FromInt(id, DataType::kInt32), Variant::FromText(name), Variant::FromText(phone)});
  }
  return rows;
}

TEST(RowsetXmlTest, DocumentedExampleLoadsWithItsColumnsAndRows) {
  SqliteDatabase db;
  WriteFile(db.dir() / "shippers.xml", ShippersFile());
  DataSet set(db.connection());
  set.LoadFromFile(db.dir() / "shippers.xml");
  // ASSERT stops the test before Fields(1) is read if fewer than three columns were loaded.
  ASSERT_EQ(set.FieldCount(), 3u);
  EXPECT_EQ(set.Fields(0).column().type, DataType::kInt32);
  EXPECT_FALSE(set.Fields(0).column().nullable);
  EXPECT_EQ(set.Fields(1).column().max_length, 40);
  EXPECT_EQ(set.RecordCount(), 3);
  EXPECT_EQ(ReadFile(db.connection(), db.dir() / "shippers.xml"), Shippers());
}

TEST(RowsetXmlTest, OtherWritersFormsAreRead) {
  SqliteDatabase db;
  // A UTF-8 byte-order mark, columns out of rs:number order, dt:type on the
  // AttributeType, a column without a type, booleans as 1 and TRUE, a uuid in
  // braces, wrapped hex, and attributes and elements nobody defined.
  std::string file = "\xEF\xBB\xBF" + std::string(kNamespaces) +
                     "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
                     "<s:AttributeType name='b' rs:number='2' dt:type='boolean'/>\n"
                     "<s:AttributeType name='a' rs:number='1'/>\n"
                     "<s:AttributeType name='g' rs:number='4'><s:datatype dt:type='uuid'/></s:AttributeType>\n"
                     "<s:AttributeType name='h' rs:number='3' dt:type='bin.hex'/>\n"
                     "<s:extends type='rs:rowbase'/><x:unknown xmlns:x='urn:other'/></s:ElementType></s:Schema>\n"
                     "<rs:data><z:row a='x' b='1' g='{8AC68D3D-8A09-4403-8860-D0E494BBE894}' h='00ff\n  10' x:y='z' xmlns:x='urn:other'/>\n"
                     "<z:row b='TRUE'/></rs:data></xml>";
  WriteFile(db.dir() / "other.xml", file);
  auto rows = ReadFile(db.connection(), db.dir() / "other.xml");
  // Columns come in rs:number order (a, b, h, g), not document order. The untyped column a reads
  // as text. The wrapped hex "00ff 10" ignores its whitespace and gives three bytes. The braced
  // uuid loses its braces and is lowercased. Attributes missing from the second row become nulls
  // of each column's type. The unknown x:y attribute is ignored.
  std::vector<std::vector<Variant>> expected = {
      {Variant::FromText("x"), Variant::FromBool(true), Variant::FromBytes(std::string("\x00\xff\x10", 3)),
       Variant::Parse(DataType::kUuid, "8ac68d3d-8a09-4403-8860-d0e494bbe894")},
      {Variant::Null(DataType::kText), Variant::FromBool(true), Variant::Null(DataType::kBinary),
       Variant::Null(DataType::kUuid)}};
  EXPECT_EQ(rows, expected);
}

TEST(RowsetXmlTest, ColumnNamesThatAreNotXmlNamesRoundTrip) {
  SqliteDatabase db;
  // Each name breaks an XML name rule or collides: punctuation, a space, non-ASCII letters, "c0"
  // against the generated names, a duplicate, the reserved xml: prefix and a leading digit.
  const std::vector<std::string> names = {"COUNT(*)", "Last Name", "名称", "c0", "dup", "dup", "xml:lang", "1st"};
  std::string sql = "select ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Column i selects the integer i under its quoted name, so the value read back tells which
    // position a name landed in.
    sql += (i ? ", " : "") + std::to_string(i) + " as " + data::QuoteIdentifier(names[i]);
  }
  ExportQuery(db.connection(), sql, db.dir() / "names.xml");
  std::string saved = ReadFile(db.dir() / "names.xml");
  // The writer gives COUNT(*) the XML name c0_, distinct from the real column c0, and keeps the
  // original name in rs:name.
  EXPECT_NE(saved.find("name='c0_' rs:name='COUNT(*)'"), std::string::npos) << saved;
  DataSet set(db.connection());
  set.LoadFromFile(db.dir() / "names.xml");
  ASSERT_EQ(set.FieldCount(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(set.Fields(i).FieldName(), names[i]);
    // Every name, including both "dup" columns, must come back at its own position with its own
    // index as its value.
    EXPECT_EQ(set.Fields(i).AsVariant(), Variant::FromInt(static_cast<std::int64_t>(i)));
  }
}

// One malformed file: `what` labels the case in failure output, `line` is the line the error must
// name and `message` is a fragment the error text must contain.
struct BadFile {
  const char* what;
  std::string content;
  int line;
  const char* message;
};

std::string WithSchema(const std::string& rows) {
  return std::string(kNamespaces) +
         "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
         "<s:AttributeType name='n' rs:number='1'><s:datatype dt:type='int'/></s:AttributeType>\n"
         "<s:AttributeType name='d' rs:number='2'><s:datatype dt:type='date'/></s:AttributeType>\n"
         "</s:ElementType></s:Schema>\n<rs:data>\n" +
         rows;
}

TEST(RowsetXmlTest, BadFilesNameTheFileAndTheLine) {
  const std::vector<BadFile> cases = {
      {"malformed", WithSchema("<z:row n='1' d='2024-01-01'>\n</rs:data></xml>"), 11, "malformed"},
      {"truncated", WithSchema("<z:row n='1'/>\n<z:row n="), 11, "cut short"},
      {"unknown column", WithSchema("<z:row n='1'/>\n<z:row n='2' e='3'/>\n</rs:data></xml>"), 11, "'e', which is not a column"},
      {"value not an int", WithSchema("<z:row n='1'/>\n\n<z:row n='x1'/>\n</rs:data></xml>"), 12, "'x1' is not a valid 32-bit integer"},
      {"bad date", WithSchema("<z:row d='2023-02-29'/>\n</rs:data></xml>"), 10, "'2023-02-29' is not a valid date"},
      {"int out of range", WithSchema("<z:row n='2147483648'/>\n</rs:data></xml>"), 10, "out of range"},
      {"unknown type", std::string(kNamespaces) +
           "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
           "<s:AttributeType name='n'>\n<s:datatype dt:type='quaternion'/></s:AttributeType>\n"
           "</s:ElementType></s:Schema><rs:data/></xml>", 7, "unknown data type 'quaternion'"},
      {"pending changes", WithSchema("<rs:insert><z:row n='1'/></rs:insert>\n</rs:data></xml>"), 10, "pending changes"},
      {"not a rowset", "<html>\n<body/></html>", 1, "not <xml>"},
      {"no data section", std::string(kNamespaces) + "<s:Schema id='RowsetSchema'/>\n</xml>\n", 7, "no rs:data"},
      {"empty file", "", 1, "cut short"},
  };
  for (const BadFile& bad : cases) {
    // Each case gets its own database and directory, so the path checked in the message is unique
    // to that case.
    SqliteDatabase db;
    std::string path = db.dir() / "bad.xml";
    WriteFile(path, bad.content);
    try {
      ReadFile(db.connection(), path);
      ADD_FAILURE() << bad.what << ": no error";
    } catch (const Error& error) {
      std::string message = error.what();
      // The message must contain the exact prefix "<path>, line <n>: " before the error's own
      // text.
      EXPECT_NE(message.find(path + ", line " + std::to_string(bad.line) + ": "), std::string::npos)
          << bad.what << ": " << message;
      EXPECT_NE(message.find(bad.message), std::string::npos) << bad.what << ": " << message;
    }
  }
}

TEST(RowsetXmlTest, LoadedDatasetTakesNoNewRows) {
  SqliteDatabase db;
  WriteFile(db.dir() / "shippers.xml", ShippersFile());
  DataSet set(db.connection());
  set.LoadFromFile(db.dir() / "shippers.xml");
  // A set loaded from a file refuses to take a new row.
  EXPECT_THROW(set.Append(), Error);
}

}  // namespace
}  // namespace qs::testing
