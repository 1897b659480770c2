// The layer on the real PostgreSQL server that scripts/test.sh starts: round
// trips of every type, table listing, conversions between the backends,
// transactions and a refused login.

#include <gtest/gtest.h>

#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "platform/error.h"
#include "tests/dataaccess/all_types.h"
#include "tests/dataaccess/database_fixture.h"

namespace qs::testing {
namespace {

using data::DataSet;
using data::DataType;
using data::Variant;

// Runs the data layer against a live PostgreSQL server that QS_OPEN_POSTGRES opens; each test
// calls it first on an empty unique_ptr. The shared helpers drive one path: create a table, post
// rows, read them back by query, export them to a rowset file, read that file and import it into a
// second table. Every stage is compared with the same expected rows. The other tests cover decimal
// precision, which catalogue objects count as tables, moving rows between the SQLite and
// PostgreSQL backends, savepoints, a zero byte in text and the message a refused login gives.
TEST(PostgresTest, EveryTypeRoundTripsThroughSaveAndLoad) {
  std::unique_ptr<PostgresDatabase> db;
  QS_OPEN_POSTGRES(db);
  TempDir dir;
  CreateAllTypesTable(db->connection(), BackendKind::kPostgres, "AllTypes");
  CreateAllTypesTable(db->connection(), BackendKind::kPostgres, "Copy");
  // The same PostgreSQL expected rows are checked after posting, after export, after reading the
  // file and after import, so a change at any one stage shows up as a mismatch there.
  auto expected = ExpectedRows(BackendKind::kPostgres);
  PostRows(db->connection(), "AllTypes", expected);
  EXPECT_EQ(ReadRows(db->connection(), "select * from \"AllTypes\""), expected);

  ExportQuery(db->connection(), "select * from \"AllTypes\"", dir / "export");
  EXPECT_EQ(ReadFile(db->connection(), dir / "export"), expected);
  DataSet loaded(db->connection());
  loaded.LoadFromFile(dir / "export");
  // Fields are indexed in AllTypeCases order, so loading the file must keep both the column order
  // and each column's PostgreSQL-specific type.
  for (std::size_t i = 0; i < AllTypeCases().size(); ++i) {
    EXPECT_EQ(loaded.Fields(i).FieldName(), AllTypeCases()[i].column);
    EXPECT_EQ(loaded.Fields(i).column().type, AllTypeCases()[i].postgres_type) << AllTypeCases()[i].column;
  }

  // Import into the empty Copy table shows that the exported file alone is enough to rebuild the
  // rows.
  ImportFile(db->connection(), dir / "export", "Copy");
  EXPECT_EQ(ReadRows(db->connection(), "select * from \"Copy\""), expected);
}

TEST(PostgresTest, LongDecimalsStayExact) {
  std::unique_ptr<PostgresDatabase> db;
  QS_OPEN_POSTGRES(db);
  TempDir dir;
  // numeric(40,10) holds 30 integer digits and 10 fraction digits, far more than a double can
  // carry exactly, so equality with the parsed decimal text proves no value went through floating
  // point.
  Exec(db->connection(), "CREATE TABLE d (v numeric(40,10)); INSERT INTO d VALUES "
                         "('123456789012345678901234567890.0123456789'), ('-0.0000000001')");
  ExportQuery(db->connection(), "select * from d", dir / "d.xml");
  EXPECT_EQ(ReadFile(db->connection(), dir / "d.xml"),
            (std::vector<std::vector<Variant>>{
                {Variant::Parse(DataType::kDecimal, "123456789012345678901234567890.0123456789")},
                {Variant::Parse(DataType::kDecimal, "-0.0000000001")}}));
  // Besides the values, the raw file text must record the column's scale and precision in its
  // schema.
  EXPECT_NE(ReadFile(dir / "d.xml").find("rs:scale='10' rs:precision='40'"), std::string::npos);
}

TEST(PostgresTest, TableNamesAreTablesAndViewsInCreationOrder) {
  std::unique_ptr<PostgresDatabase> db;
  QS_OPEN_POSTGRES(db);
  // The index and the sequence are there to be left out of the listing, and view alpha is created
  // after zeta, so its place shows the order is creation order and not alphabetical.
  Exec(db->connection(),
       "CREATE TABLE zeta (id serial PRIMARY KEY); CREATE VIEW alpha AS SELECT 1 AS one; "
       "CREATE TABLE \"Mixed Case\" (x int); CREATE INDEX zeta_index ON zeta (id); CREATE SEQUENCE lonely");
  EXPECT_EQ(db->connection().GetTableNames(), (std::vector<std::string>{"zeta", "alpha", "Mixed Case"}));
  // FindTable matches without regard to case and returns the name as stored; a system catalogue
  // such as pg_class is not found.
  EXPECT_EQ(db->connection().FindTable("MIXED case"), "Mixed Case");
  EXPECT_EQ(db->connection().FindTable("pg_class"), std::nullopt);
}

TEST(PostgresTest, ResultsMoveBetweenTheBackendsConvertedOnPost) {
  std::unique_ptr<PostgresDatabase> pg;
  QS_OPEN_POSTGRES(pg);
  SqliteDatabase sqlite;
  CreateAllTypesTable(pg->connection(), BackendKind::kPostgres, "FromPg");
  CreateAllTypesTable(pg->connection(), BackendKind::kPostgres, "FromSqlite");
  CreateAllTypesTable(sqlite.connection(), BackendKind::kSqlite, "FromPg");
  CreateAllTypesTable(sqlite.connection(), BackendKind::kSqlite, "FromSqlite");
  PostRows(pg->connection(), "FromPg", ExpectedRows(BackendKind::kPostgres));
  PostRows(sqlite.connection(), "FromSqlite", ExpectedRows(BackendKind::kSqlite));

  // Each direction exports from one backend into a file and imports it into the other. The rows
  // read back must equal the target backend's own expected rows, so the values are converted to
  // the target column types when they are posted.
  ExportQuery(pg->connection(), "select * from \"FromPg\"", sqlite.dir() / "pg.xml");
  ImportFile(sqlite.connection(), sqlite.dir() / "pg.xml", "FromPg");
  EXPECT_EQ(ReadRows(sqlite.connection(), "select * from FromPg"), ExpectedRows(BackendKind::kSqlite));

  ExportQuery(sqlite.connection(), "select * from FromSqlite", sqlite.dir() / "sqlite.xml");
  ImportFile(pg->connection(), sqlite.dir() / "sqlite.xml", "FromSqlite");
  EXPECT_EQ(ReadRows(pg->connection(), "select * from \"FromSqlite\""), ExpectedRows(BackendKind::kPostgres));
}

TEST(PostgresTest, SavepointUndoesOneFailedRecordOfATransaction) {
  std::unique_ptr<PostgresDatabase> db;
  QS_OPEN_POSTGRES(db);
  PostWithSavepoints(db->connection(), "t");
  // Ids come back as kInt32 here, unlike the plain FromInt values in the SQLite version of this
  // test.
  EXPECT_EQ(ReadRows(db->connection(), "select id from t order by id"),
            (std::vector<std::vector<Variant>>{{Variant::FromInt(1, DataType::kInt32)},
                                               {Variant::FromInt(2, DataType::kInt32)},
                                               {Variant::FromInt(3, DataType::kInt32)}}));
}

TEST(PostgresTest, TextHoldingAZeroByteIsRefusedNotCutShort) {
  std::unique_ptr<PostgresDatabase> db;
  QS_OPEN_POSTGRES(db);
  Exec(db->connection(), "CREATE TABLE z (v text)");
  DataSet table(db->connection());
  table.SetCommandText("select * from z");
  table.Open();
  table.Append();
  // The length 12 keeps the embedded zero byte; built from a plain C string, the text would end
  // after "before".
  table.Fields(0).SetAsVariant(Variant::FromText(std::string("before\0after", 12)));
  EXPECT_THROW(table.Post(), Error);
  // After the failed Post, Cancel drops the pending row, and the empty table shows that no
  // shortened value was written either.
  table.Cancel();
  EXPECT_TRUE(ReadRows(db->connection(), "select v from z").empty());
}

TEST(PostgresTest, WrongPasswordGivesTheServersMessageWithoutThePassword) {
  std::string good = PostgresConnectionString();
  std::unique_ptr<PostgresDatabase> db;
  QS_OPEN_POSTGRES(db);
  const std::string wrong = "Wr0ngPassw0rd-7f3a";
  // Returns the value of `key` in the semicolon-separated string: it starts after "key=" and stops
  // at the next ';'. When the pair is the last one, find gives npos and substr takes the rest of
  // the string.
  auto pair = [&good](const std::string& key) {
    std::size_t start = good.find(key + "=") + key.size() + 1;
    return good.substr(start, good.find(';', start) - start);
  };
  const std::vector<std::string> connection_strings = {
      good.substr(0, good.find("Password=")) + "Password=" + wrong,
      "postgresql://qs_test:" + wrong + "@127.0.0.1:" + pair("Port") + "/qs_test",
  };
  for (const std::string& connection_string : connection_strings) {
    data::Connection connection(connection_string);
    try {
      // GetTableNames forces the connection attempt, so the login failure is raised here.
      connection.GetTableNames();
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      std::string message = error.what();
      EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
      // The server's refusal text must come through, but the password itself must never appear in
      // the message.
      EXPECT_EQ(message.find(wrong), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace qs::testing
