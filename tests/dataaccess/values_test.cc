// Value conversions and connection strings.

#include <gtest/gtest.h>

#include "dataaccess/connection.h"
#include "dataaccess/connection_string.h"
#include "dataaccess/variant.h"
#include "platform/error.h"

namespace qs::testing {
namespace {

using data::DataType;
using data::Variant;

// Checks Variant::ConvertTo case by case and the connection-string parser
// data::ParseConnectionString. A conversion case either gives the expected Text() of the result,
// whose type must then be the target type, or marks the conversion as refused with an Error.
// Float64 values must read back from their text with the same bits. Bad connection strings must
// fail with a message that names the problem and never repeats the password.
TEST(VariantTest, ConversionsKeepTheValueOrRefuse) {
  // One conversion: a source value, a target type and the expected text of the result.
  struct Case {
    Variant from;
    DataType to;
    const char* text;  // nullptr: refused
  };
  // Worked edges: 40000 is beyond the int16 maximum of 32767, and 2.5 has a fraction while 2.0
  // does not. Only 0 and 1 become booleans. Timestamp to date is refused because it would drop the
  // time, and "-08" widens to "-08:00". Thirty-two hex digits become a lowercase hyphenated uuid,
  // and two three-byte characters give twelve hex digits. 1e300 exceeds the float32 range, and
  // empty text is refused as an int while a null converts with empty text.
  const std::vector<Case> cases = {
      {Variant::FromText("42"), DataType::kInt16, "42"},
      {Variant::FromText("40000"), DataType::kInt16, nullptr},
      {Variant::FromInt(5), DataType::kDecimal, "5"},
      {Variant::FromDouble(1e20), DataType::kDecimal, "100000000000000000000"},
      {Variant::FromDouble(2.5), DataType::kInt64, nullptr},
      {Variant::FromDouble(2.0), DataType::kInt64, "2"},
      {Variant::Parse(DataType::kDecimal, "12.50"), DataType::kText, "12.50"},
      {Variant::Parse(DataType::kDecimal, "3"), DataType::kInt32, "3"},
      {Variant::FromBool(true), DataType::kInt32, "1"},
      {Variant::FromInt(0), DataType::kBoolean, "False"},
      {Variant::FromInt(2), DataType::kBoolean, nullptr},
      {Variant::FromText("2024-01-02 03:04:05"), DataType::kTimestamp, "2024-01-02T03:04:05"},
      {Variant::Parse(DataType::kDate, "2024-01-02"), DataType::kTimestamp, "2024-01-02T00:00:00"},
      {Variant::Parse(DataType::kTimestamp, "2024-01-02T03:04:05"), DataType::kDate, nullptr},
      {Variant::FromText("2024-01-02 03:04:05.5+05:30"), DataType::kTimestampTz, "2024-01-02T03:04:05.5+05:30"},
      {Variant::FromText("2024-01-02 03:04:05-08"), DataType::kTimestampTz, "2024-01-02T03:04:05-08:00"},
      {Variant::FromText("8AC68D3D8A0944038860D0E494BBE894"), DataType::kUuid, "8ac68d3d-8a09-4403-8860-d0e494bbe894"},
      {Variant::FromText("中文"), DataType::kBinary, "e4b8ade69687"},
      {Variant::FromBytes("\xff"), DataType::kText, nullptr},
      {Variant::FromDouble(1e300), DataType::kFloat32, nullptr},
      {Variant::FromText("-INF"), DataType::kFloat64, "-INF"},
      {Variant::FromText(""), DataType::kText, ""},
      {Variant::FromText(""), DataType::kInt32, nullptr},
      {Variant::Null(DataType::kText), DataType::kInt32, ""},
  };
  for (const Case& c : cases) {
    // The label names the source text and target type, so a failing case can be identified in the
    // output.
    std::string label = c.from.Text() + " -> " + std::string(data::TypeName(c.to));
    if (c.text == nullptr) {
      EXPECT_THROW(c.from.ConvertTo(c.to), Error) << label;
      continue;
    }
    Variant converted = c.from.ConvertTo(c.to);
    EXPECT_EQ(converted.type(), c.to) << label;
    EXPECT_EQ(converted.Text(), c.text) << label;
  }
  // A null stays null through conversion, while empty text is a real value and not null.
  EXPECT_TRUE(Variant::Null(DataType::kText).ConvertTo(DataType::kInt32).IsNull());
  EXPECT_FALSE(Variant::FromText("").IsNull());
}

TEST(VariantTest, FloatsReadBackToTheSameBits) {
  // The values include the smallest normal negative double, the largest finite double and the
  // smallest subnormal, so the text written must carry enough digits to restore every bit.
  for (double value : {0.1, 1.0 / 3.0, -2.2250738585072014e-308, 1.7976931348623157e308, 5e-324}) {
    Variant written = Variant::FromDouble(value);
    EXPECT_EQ(Variant::Parse(DataType::kFloat64, written.Text()).AsDouble(), value) << written.Text();
  }
}

TEST(ConnectionStringTest, ProvidersAndErrors) {
  // Keys match without regard to case, spaces around '=' and ';' are dropped, a trailing ';' is
  // allowed and single quotes keep the space inside the file name.
  auto sqlite = data::ParseConnectionString("provider=sqlite; data source = 'my file.db' ;");
  EXPECT_EQ(sqlite.kind, data::ConnectionTarget::Kind::kSqlite);
  EXPECT_EQ(sqlite.sqlite_path, "my file.db");
  // Double quotes let a ';' sit inside the password. The keys are mapped to libpq keywords, and
  // the list is expected in alphabetical order of keyword.
  auto postgres = data::ParseConnectionString("Provider=PostgreSQL;Host=h;Port=5433;Database=d;User ID=u;Password=\"p;w\"");
  EXPECT_EQ(postgres.postgres_keywords,
            (std::vector<std::pair<std::string, std::string>>{
                {"dbname", "d"}, {"host", "h"}, {"password", "p;w"}, {"port", "5433"}, {"user", "u"}}));
  EXPECT_EQ(data::ParseConnectionString("postgresql://u@h/d").postgres_keywords.front().second, "postgresql://u@h/d");

  // Each bad string is paired with a fragment its error must contain; two of them carry the
  // password "secret" to check it is kept out of the message.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=test.mdb;Persist Security Info=False", "Jet"},
      {"Provider=Oracle;Data Source=x;Password=secret", "not supported"},
      {"Data Source=test.db", "names no Provider"},
      {"Provider=SQLite", "no database file"},
      {"Provider=PostgreSQL;Colour=blue;Password=secret", "\"colour\" is not known"},
  };
  for (const auto& [text, expected] : bad) {
    try {
      data::ParseConnectionString(text);
      ADD_FAILURE() << text << ": no error";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace qs::testing
