// The layer on real SQLite files: round trips of every type, table listing,
// the cursor, new rows and transactions.

#include <gtest/gtest.h>

#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "dataaccess/query.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "tests/dataaccess/all_types.h"
#include "tests/dataaccess/database_fixture.h"

namespace qs::testing {
namespace {

using data::DataSet;
using data::DataType;
using data::Variant;

// Exercises the data layer on SQLite database files made by SqliteDatabase, which also supplies
// the directory for exported files. The round-trip test posts the PostgreSQL-typed expected rows
// into SQLite tables and expects SQLite's own expected rows back at every stage: query, export,
// file read, load and import. The later tests step a DataSet cursor, bind named parameters through
// data::Query and check conversion at Post. They also cover savepoint recovery, a missing database
// file and text the XML writer cannot carry.
TEST(SqliteTest, EveryTypeRoundTripsThroughSaveAndLoad) {
  SqliteDatabase db;
  CreateAllTypesTable(db.connection(), BackendKind::kSqlite, "AllTypes");
  CreateAllTypesTable(db.connection(), BackendKind::kSqlite, "Copy");
  auto expected = ExpectedRows(BackendKind::kSqlite);
  // Rows typed for PostgreSQL go in and SQLite rows come out, so the conversion to the SQLite
  // column types happens when they are posted.
  PostRows(db.connection(), "AllTypes", ExpectedRows(BackendKind::kPostgres));
  EXPECT_EQ(ReadRows(db.connection(), "select * from AllTypes"), expected);

  ExportQuery(db.connection(), "select * from AllTypes", db.dir() / "export");
  EXPECT_EQ(ReadFile(db.connection(), db.dir() / "export"), expected);
  DataSet loaded(db.connection());
  loaded.LoadFromFile(db.dir() / "export");
  ASSERT_EQ(loaded.FieldCount(), AllTypeCases().size());
  for (std::size_t i = 0; i < AllTypeCases().size(); ++i) {
    EXPECT_EQ(loaded.Fields(i).FieldName(), AllTypeCases()[i].column);
    EXPECT_EQ(loaded.Fields(i).column().type, AllTypeCases()[i].sqlite_type) << AllTypeCases()[i].column;
  }
  EXPECT_EQ(loaded.RecordCount(), static_cast<std::int64_t>(expected.size()));

  ImportFile(db.connection(), db.dir() / "export", "Copy");
  EXPECT_EQ(ReadRows(db.connection(), "select * from Copy"), expected);
}

TEST(SqliteTest, TableNamesAreTablesAndViewsInCreationOrder) {
  SqliteDatabase db;
  // AUTOINCREMENT makes SQLite keep its own sqlite_sequence table, and the insert fills it. The
  // checks below show that this internal table, like the index, is neither listed nor found.
  Exec(db.connection(),
       "CREATE TABLE zeta (id INTEGER PRIMARY KEY AUTOINCREMENT); CREATE VIEW alpha AS SELECT 1 AS one;"
       "CREATE TABLE \"Mixed Case\" (x); CREATE INDEX zeta_index ON zeta (id); INSERT INTO zeta DEFAULT VALUES");
  EXPECT_EQ(db.connection().GetTableNames(), (std::vector<std::string>{"zeta", "alpha", "Mixed Case"}));
  EXPECT_EQ(db.connection().FindTable("mixed case"), "Mixed Case");
  EXPECT_EQ(db.connection().FindTable("sqlite_sequence"), std::nullopt);
}

TEST(SqliteTest, CursorMovesOverAStreamedResult) {
  SqliteDatabase db;
  // Rows go in as 001, 005, 002; with no ORDER BY the cursor is expected to follow insertion
  // order, so Last lands on 002.
  Exec(db.connection(), "CREATE TABLE Test (ID TEXT, Name TEXT); INSERT INTO Test VALUES ('001', 'a'), ('005', 'b'), ('002', 'c')");
  DataSet set(db.connection());
  set.SetCommandText("select * from test");
  set.Open();
  EXPECT_EQ(set.RecordCount(), 3);
  // The command names the table as lowercase "test" and the lookups use "id" and "ID", so both
  // table and field names match without regard to case.
  EXPECT_EQ(set.FieldByName("id").AsString(), "001");
  set.Last();
  EXPECT_EQ(set.FieldByName("ID").AsString(), "002");
  set.Next();
  EXPECT_TRUE(set.Eof());
  // Past the last row Eof is true and a field reads as the empty string rather than throwing.
  EXPECT_EQ(set.FieldByName("ID").AsString(), "");
  set.First();
  EXPECT_EQ(set.FieldByName("Name").AsString(), "a");
  EXPECT_THROW(set.FieldByName("missing"), Error);

  // Requery runs the new command text; an empty result leaves Eof true and RecordCount at 0.
  set.SetCommandText("select * from Test where ID = 'none'");
  set.Requery();
  EXPECT_TRUE(set.Eof());
  EXPECT_EQ(set.RecordCount(), 0);
}

TEST(SqliteTest, QueryBindsNamedParametersAndCancelDropsANewRow) {
  SqliteDatabase db;
  Exec(db.connection(), "CREATE TABLE Test (ID TEXT, Name TEXT, Content TEXT)");
  data::Query insert(db.connection());
  insert.SetSQL("insert into Test (ID, Name, Content) values (:ID, :Name, ':not a parameter')");
  // The ":not a parameter" inside the quoted literal is not taken as a parameter, so only :ID and
  // :Name count.
  ASSERT_EQ(insert.Parameters().Count(), 2u);
  insert.Parameters().ParamByName("id").value = Variant::FromText("001");
  // The value is bound, not spliced into the SQL, so it is stored as literal text and the table
  // survives.
  insert.Parameters().ParamByName("name").value = Variant::FromText("x'); drop table Test; --");
  insert.ExecSQL();

  DataSet table(db.connection());
  table.SetCommandText("select * from Test");
  table.Open();
  table.Append();
  table.Fields(0).SetAsVariant(Variant::FromText("002"));
  // Cancel discards the appended row 002 before it is ever posted, so only the inserted row
  // remains.
  table.Cancel();
  EXPECT_EQ(ReadRows(db.connection(), "select * from Test"),
            (std::vector<std::vector<Variant>>{{Variant::FromText("001"), Variant::FromText("x'); drop table Test; --"),
                                                Variant::FromText(":not a parameter")}}));
}

TEST(SqliteTest, PostConvertsToTheColumnTypeOrRefuses) {
  SqliteDatabase db;
  Exec(db.connection(), "CREATE TABLE t (n INTEGER, d DATE)");
  DataSet table(db.connection());
  table.SetCommandText("select * from t");
  table.Open();
  table.Append();
  // Text is converted to the column type on Post: "42" becomes an INTEGER and "2024-01-31" a DATE.
  table.Fields(0).SetAsVariant(Variant::FromText("42"));
  table.Fields(1).SetAsVariant(Variant::FromText("2024-01-31"));
  table.Post();
  table.Append();
  table.Fields(0).SetAsVariant(Variant::FromText("4.5"));
  // "4.5" has a fraction, so it cannot become an INTEGER and Post throws. Cancel then drops the
  // row, leaving only the first one.
  EXPECT_THROW(table.Post(), Error);
  table.Cancel();
  EXPECT_EQ(ReadRows(db.connection(), "select * from t"),
            (std::vector<std::vector<Variant>>{{Variant::FromInt(42), Variant::Parse(DataType::kDate, "2024-01-31")}}));
}

TEST(SqliteTest, SavepointUndoesOneFailedRecordOfATransaction) {
  SqliteDatabase db;
  PostWithSavepoints(db.connection(), "t");
  EXPECT_EQ(ReadRows(db.connection(), "select id from t order by id"),
            (std::vector<std::vector<Variant>>{{Variant::FromInt(1)}, {Variant::FromInt(2)}, {Variant::FromInt(3)}}));
}

TEST(SqliteTest, MissingDatabaseFileIsAnErrorAndIsNotCreated) {
  TempDir dir;
  data::Connection connection("Provider=SQLite;Data Source=" + (dir / "missing.db"));
  try {
    // Opening a file that does not exist must fail, and the check after the catch shows the file
    // is not created as a side effect.
    connection.Open();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("missing.db does not exist"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(platform::FileExists(dir / "missing.db"));
}

TEST(SqliteTest, TextThatXmlCannotCarryStopsTheSaveNamingRowAndColumn) {
  SqliteDatabase db;
  // The cast stores a byte sequence that is not valid UTF-8 as TEXT, so the second row cannot be
  // written into the XML file.
  Exec(db.connection(), "CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('fine'), (CAST(X'41FF' AS TEXT))");
  try {
    ExportQuery(db.connection(), "select * from t", db.dir() / "out.xml");
    FAIL() << "no error";
  } catch (const Error& error) {
    // Rows are counted from 1, so the bad value is reported at row 2, with the table and column
    // named. No partial out.xml may be left behind.
    EXPECT_NE(std::string(error.what()).find("table t: row 2, column \"name\""), std::string::npos) << error.what();
  }
  EXPECT_FALSE(platform::FileExists(db.dir() / "out.xml"));
}

}  // namespace
}  // namespace qs::testing
