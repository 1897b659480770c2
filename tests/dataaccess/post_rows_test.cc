// Many rows posted at once, on both backends: every type and awkward text
// arrive as single posts would leave them, fields map by index, and a row
// that breaks a key refuses the whole call.

#include <gtest/gtest.h>

#include <memory>

#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "platform/error.h"
#include "tests/dataaccess/all_types.h"
#include "tests/dataaccess/database_fixture.h"

namespace qs::testing {
namespace {

using data::DataType;
using data::Variant;
using Rows = std::vector<std::vector<Variant>>;

// Runs every test once on SQLite and once on PostgreSQL; SetUp fills exactly one of the two
// database members.
class PostRowsTest : public ::testing::TestWithParam<BackendKind> {
 protected:
  void SetUp() override {
    if (GetParam() == BackendKind::kSqlite) {
      sqlite_ = std::make_unique<SqliteDatabase>();
    } else {
      // May skip or fail the test instead, leaving postgres_ null; the test body then does not
      // run.
      QS_OPEN_POSTGRES(postgres_);
    }
  }

  data::Connection& connection() { return sqlite_ ? sqlite_->connection() : postgres_->connection(); }
  bool OnSqlite() const { return GetParam() == BackendKind::kSqlite; }

  // Posts `rows` into `table` in one call; value k goes into field `fields[k]`.
  void PostAtOnce(const std::string& table, const std::vector<std::size_t>& fields, const Rows& rows) {
    data::DataSet target(connection());
    target.SetCommandText("select * from " + data::QuoteIdentifier(table));
    target.Open();
    target.PostRows(fields, rows);
  }

  // Maps value k to field k, taking the width from the first row, so `rows` must not be empty.
  void PostAtOnce(const std::string& table, const Rows& rows) {
    std::vector<std::size_t> fields;
    for (std::size_t k = 0; k < rows.front().size(); ++k) fields.push_back(k);
    PostAtOnce(table, fields, rows);
  }

  std::int64_t CountRows(const std::string& table) {
    // The first cell of the single row that count(*) returns.
    return ReadRows(connection(), "select count(*) from " + data::QuoteIdentifier(table)).front().front().AsInt();
  }

 private:
  std::unique_ptr<SqliteDatabase> sqlite_;
  std::unique_ptr<PostgresDatabase> postgres_;
};

TEST_P(PostRowsTest, EveryTypeArrivesConvertedToItsColumn) {
  CreateAllTypesTable(connection(), GetParam(), "AllTypes");
  // Both backends are fed the PostgreSQL-typed values. On SQLite they must arrive converted to
  // that backend's own column types, as ExpectedRows(GetParam()) lists them.
  PostAtOnce("AllTypes", ExpectedRows(BackendKind::kPostgres));
  EXPECT_EQ(ReadRows(connection(), "select * from \"AllTypes\""), ExpectedRows(GetParam()));
}

TEST_P(PostRowsTest, TextAndBytesArriveByteForByte) {
  Exec(connection(), OnSqlite() ? "CREATE TABLE t (id INTEGER, c TEXT, b BLOB)"
                                : "CREATE TABLE t (id integer, c text, b bytea)");
  // Tabs, line ends, backslashes, \N and \. are special in PostgreSQL's COPY text format, and the
  // quote-and-semicolon text must stay plain data.
  const std::vector<std::pair<Variant, Variant>> cases = {
      {Variant::FromText("tab\there, line\nfeed, cr\r, crlf\r\n"), Variant::FromBytes(std::string("\0\t\n\r\\", 5))},
      {Variant::FromText("back\\slash \\N \\. \\x41 \\\\"), Variant::FromBytes("\\x00")},
      {Variant::FromText("中文字符，全角标点"), Variant::FromBytes("")},
      {Variant::FromText(""), Variant::FromBytes(std::string("\xff\xfe\x00", 3))},
      {Variant::Null(DataType::kText), Variant::Null(DataType::kBinary)},
      {Variant::FromText("'); DROP TABLE t; --"), Variant::FromBytes("\\N")},
  };
  Rows rows, expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The id exists only for ordering the read back; the expected rows leave it out.
    rows.push_back({Variant::FromInt(static_cast<std::int64_t>(i)), cases[i].first, cases[i].second});
    expected.push_back({cases[i].first, cases[i].second});
  }
  PostAtOnce("t", rows);
  EXPECT_EQ(ReadRows(connection(), "select c, b from t order by id"), expected);
}

TEST_P(PostRowsTest, FieldsMapByIndexTheLaterValueWinsAndOthersTakeTheirDefaults) {
  Exec(connection(), "CREATE TABLE t (a integer, b text DEFAULT 'default', c text)");
  // Value 0 goes to field 2 and value 2 also to field 2, so c ends as "later". Value 1, the text
  // "7", goes to integer a, and b is left out, so it takes its DEFAULT.
  PostAtOnce("t", {2, 0, 2}, {{Variant::FromText("first"), Variant::FromText("7"), Variant::FromText("later")}});
  Rows stored = ReadRows(connection(), "select a, b, c from t");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0].AsInt(), 7);
  EXPECT_EQ(stored[0][1].Text(), "default");
  EXPECT_EQ(stored[0][2].Text(), "later");
}

TEST_P(PostRowsTest, ARowBreakingAKeyRefusesTheWholeCall) {
  Exec(connection(), "CREATE TABLE t (id integer PRIMARY KEY, name text); INSERT INTO t VALUES (5, 'kept')");
  auto row = [](std::int64_t id) { return std::vector<Variant>{Variant::FromInt(id), Variant::FromText("new")}; };
  // The savepoint lets the refused call be undone without losing the whole transaction. PostgreSQL
  // refuses further statements in a transaction after an error until it is rolled back.
  connection().BeginTransaction();
  connection().Savepoint("group");
  // Row 5 collides with the row already there; rows 1 and 2 come before it and must not remain
  // either.
  EXPECT_THROW(PostAtOnce("t", {row(1), row(2), row(5), row(3)}), Error);
  connection().RollbackToSavepoint("group");
  EXPECT_EQ(CountRows("t"), 1);
  // The same call without the clashing row succeeds inside the same transaction: the kept row plus
  // 1, 2 and 3 make 4.
  PostAtOnce("t", {row(1), row(2), row(3)});
  connection().Commit();
  EXPECT_EQ(CountRows("t"), 4);
}

TEST_P(PostRowsTest, MoreRowsThanOneStatementCarriesAllArrive) {
  Exec(connection(), "CREATE TABLE t (id integer, name text)");
  Rows rows;
  // 70000 rows, more than one statement carries, as the test's name says.
  for (std::int64_t id = 1; id <= 70000; ++id) rows.push_back({Variant::FromInt(id), Variant::FromText("row")});
  connection().BeginTransaction();  // SQLite would otherwise commit, and sync, every row
  PostAtOnce("t", rows);
  connection().Commit();
  Rows stored = ReadRows(connection(), "select count(*), sum(id) from t");
  // Compared as text, so the check does not depend on which integer type each backend gives count
  // and sum. The sum of 1 to 70000 is 70000 × 70001 / 2 = 2450035000.
  EXPECT_EQ(stored[0][0].Text(), "70000");
  EXPECT_EQ(stored[0][1].Text(), "2450035000");
}

TEST_P(PostRowsTest, ValueThatDoesNotFitItsColumnIsRefusedNamingIt) {
  Exec(connection(), "CREATE TABLE t (id integer, name text)");
  try {
    PostAtOnce("t", {{Variant::FromText("seven"), Variant::FromText("x")}});
    FAIL() << "a text that is no number went into an integer column";
  } catch (const Error& error) {
    // The error must name the column, quoted as "id", and the count below must show that nothing
    // was stored.
    EXPECT_NE(std::string(error.what()).find("\"id\""), std::string::npos) << error.what();
  }
  EXPECT_EQ(CountRows("t"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, PostRowsTest, ::testing::Values(BackendKind::kSqlite, BackendKind::kPostgres),
                         [](const auto& backend) {
                           // Gives readable instance names such as
                           // Backends/PostRowsTest.TextAndBytesArriveByteForByte/Sqlite.
                           return backend.param == BackendKind::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace qs::testing
