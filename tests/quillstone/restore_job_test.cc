// The restore job end to end: back a database up, change it, restore it, and
// compare with the state at backup time, on SQLite and on PostgreSQL; and
// bad input that must change nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "components/Quillstone/quillstone.h"
#include "dataaccess/dataset.h"
#include "platform/file_system.h"
#include "platform/scripted_interaction.h"
#include "tests/backup/archive_builder.h"
#include "tests/dataaccess/database_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qs::quillstone {
namespace {

using testing::Exec;

// Every row of `table` as text, in key order.
std::vector<std::string> Rows(data::Connection& connection, const std::string& table) {
  data::DataSet rows(connection);
  rows.SetCommandText("select * from " + table + " order by 1");
  rows.Open();
  std::vector<std::string> result;
  for (; !rows.Eof(); rows.Next()) {
    std::string row;
    for (std::size_t k = 0; k < rows.FieldCount(); ++k) {
      // Each field ends in |, and null is written as <null> so it differs from an empty string.
      row += (rows.Fields(k).IsNull() ? std::string("<null>") : rows.Fields(k).AsString()) + "|";
    }
    result.push_back(row);
  }
  return result;
}

// Content holds both a null and an empty string, so a restore must keep them apart; both tables
// have primary keys.
void CreateTables(data::Connection& connection) {
  Exec(connection, "create table Test (ID varchar(10) primary key, Name varchar(50), Content varchar(100))");
  Exec(connection, "insert into Test values ('001', 'Alice', '第一'), ('002', 'Bob', null), ('003', 'Carol', '')");
  Exec(connection, "create table Other (n integer primary key, note varchar(20))");
  Exec(connection, "insert into Other values (1, 'one'), (2, 'two')");
}

// Covers a deletion, an update and an insert in Test and an insert in Other, so a restore has
// every kind of change to undo.
void ChangeRows(data::Connection& connection) {
  Exec(connection, "delete from Test where ID = '001'");
  Exec(connection, "update Test set Name = 'Robert' where ID = '002'");
  Exec(connection, "insert into Test values ('004', 'Dave', 'added')");
  Exec(connection, "insert into Other values (3, 'three')");
}

class RestoreTest : public ::testing::Test {
 protected:
  // Points both the fixture and the component at connection and turns splitting off.
  void Use(data::Connection& connection) {
    connection_ = &connection;
    component.ADOConnection = &connection;
    component.IsDevide = false;
  }
  // PackSize only applies when split is true; 136 + 500 keeps the volumes small.
  bool BackUp(const StringList& statements, bool split = false) {
    component.SetSQLStrings(&statements);
    component.IsDevide = split;
    component.PackSize = 136 + 500;
    return component.Backup(dir / "dest");
  }
  void ExpectRestored(const std::vector<std::string>& test_rows, const std::vector<std::string>& other_rows) {
    EXPECT_EQ(Rows(*connection_, "Test"), test_rows);
    EXPECT_EQ(Rows(*connection_, "Other"), other_rows);
  }

  testing::TempDir temp_;
  // Declared after temp_, whose path it puts in TMPDIR for the component's folders.
  testing::ScopedEnv tmpdir_{"TMPDIR", temp_.path()};
  testing::TempDir dir;
  platform::ScriptedInteraction ui;
  TQuillstone component{ui};
  data::Connection* connection_ = nullptr;
  std::vector<int> ratios;
};

class SqliteRestoreTest : public RestoreTest {
 protected:
  // Runs after db is built, since members are constructed before the constructor body.
  SqliteRestoreTest() {
    Use(db.connection());
    CreateTables(db.connection());
  }
  testing::SqliteDatabase db;
};

TEST_F(SqliteRestoreTest, PlainPackageAndVolumeSetBringBackTheBackupState) {
  auto test_rows = Rows(db.connection(), "Test");
  auto other_rows = Rows(db.connection(), "Other");
  // The second round backs up after the first restore, so both rounds start from the same rows;
  // when split, source is the first volume.
  for (bool split : {false, true}) {
    ASSERT_TRUE(BackUp({"Select * from Other", "Select * from Test"}, split));
    std::string source = component.WrittenFiles().front();
    ChangeRows(db.connection());
    component.Procession = [this](TQuillstone&, int ratio) { ratios.push_back(ratio); };
    ratios.clear();
    // On failure, the last message shown to the user is printed with the assertion.
    ASSERT_TRUE(component.Restore(source)) << (ui.asked().empty() ? "" : ui.asked().back().text);
    ExpectRestored(test_rows, other_rows);
    // Two tables give five progress reports in steps of 20.
    EXPECT_EQ(ratios, (std::vector<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(component.IsDevide, split);
    EXPECT_TRUE(platform::FileExists(source)) << "the user's file stays";
    // Nothing is left in the spool, while the source file itself stays.
    EXPECT_TRUE(platform::ListDirectory(component.SpoolFolder()).empty());
    EXPECT_FALSE(platform::DirectoryExists(component.WorkFolder()));
  }
}

TEST_F(SqliteRestoreTest, AutoDelKeepsRowsOutsideTheSavedCondition) {
  ASSERT_TRUE(BackUp({"Select * from Test where ID >= '002'"}));
  Exec(db.connection(), "update Test set Name = 'changed'");
  ASSERT_TRUE(component.Restore(component.WrittenFiles().front()));
  // Only rows matching ID >= '002' are replaced; 001 lies outside the saved condition and keeps
  // the changed name.
  EXPECT_EQ(Rows(db.connection(), "Test"),
            (std::vector<std::string>{"001|changed|第一|", "002|Bob|<null>|", "003|Carol||"}));
}

TEST_F(SqliteRestoreTest, KeepRowsRunsDeleteStatementsAndDiscardsRecordsThatClash) {
  ASSERT_TRUE(BackUp({"Select * from Test", "Select * from Other"}));
  ChangeRows(db.connection());
  // With AutoDel off, only the given delete statements clear rows; the one on a missing table
  // fails without stopping the restore.
  component.AutoDel = false;
  StringList del = {"delete from Other where n = 3", "delete from NoSuchTable"};
  component.SetDelSQLStrings(&del);
  ASSERT_TRUE(component.Restore(component.WrittenFiles().front()));
  // 001 comes back; 002 and 003 clash with rows still there and are discarded.
  EXPECT_EQ(Rows(db.connection(), "Test"),
            (std::vector<std::string>{"001|Alice|第一|", "002|Robert|<null>|", "003|Carol||", "004|Dave|added|"}));
  // Row 3 goes through the delete statement; rows 1 and 2 still exist, so their saved copies are
  // discarded.
  EXPECT_EQ(Rows(db.connection(), "Other"), (std::vector<std::string>{"1|one|", "2|two|"}));
}

TEST_F(SqliteRestoreTest, BadInputChangesNothingAndSaysWhy) {
  ASSERT_TRUE(BackUp({"Select * from Test"}));
  std::string good = testing::ReadFile(component.WrittenFiles().front());
  ChangeRows(db.connection());
  auto changed = Rows(db.connection(), "Test");
  auto package = [&](const std::string& bytes) {
    testing::WriteFile(dir / "bad.dat", bytes);
    return dir / "bad.dat";
  };
  std::string flipped = good;
  // Flips one byte near the end by XOR with 0x55.
  flipped[flipped.size() - 40] = static_cast<char>(flipped[flipped.size() - 40] ^ 0x55);
  // Read little endian, the forged lengths FF FF 00 00 and FF FF FF FF are 65535 and -1: the first
  // exceeds the file and the second is negative.
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"no package", package("just some text, no package at all")},
      {"truncated", package(good.substr(0, good.size() - 30))},
      {"bytes flipped", package(flipped)},
      {"description longer than the file", package(good.substr(0, 7) + std::string("\xFF\xFF\x00\x00", 4))},
      {"negative description length", package(good.substr(0, 7) + std::string("\xFF\xFF\xFF\xFF", 4))},
  };
  for (const auto& c : cases) {
    bool restored = false;
    try {
      // A case passes whether Restore returns false or throws; what matters is that the table is
      // unchanged.
      restored = component.Restore(c.path);
    } catch (const Error&) {
    }
    EXPECT_FALSE(restored) << c.what;
    EXPECT_EQ(Rows(db.connection(), "Test"), changed) << c.what;
  }
  // A missing file throws instead of returning false.
  EXPECT_THROW(component.Restore(dir / "missing.dat"), Error);
}

TEST_F(SqliteRestoreTest, SavedTablesAndColumnsAreVerifiedBeforeAnyChange) {
  ASSERT_TRUE(BackUp({"Select * from Test", "Select * from Other"}));
  std::string package = component.WrittenFiles().front();
  ChangeRows(db.connection());
  auto changed_test = Rows(db.connection(), "Test");
  auto changed_other = Rows(db.connection(), "Other");
  // Other now lacks its saved column note.
  Exec(db.connection(), "alter table Other rename column note to remark");
  try {
    component.Restore(package);
    ADD_FAILURE() << "a saved column without its table column was accepted";
  } catch (const Error& error) {
    std::string text = error.what();
    // The message starts with the fixed failure prefix and names both the quoted column and its
    // table.
    EXPECT_EQ(text.rfind("数据恢复失败！", 0), 0u) << text;
    EXPECT_NE(text.find("\"note\""), std::string::npos) << text;
    EXPECT_NE(text.find("Other"), std::string::npos) << text;
  }
  // Test comes first in the package yet stays unchanged, so the checks run before any change.
  EXPECT_EQ(Rows(db.connection(), "Test"), changed_test) << "the first table was not touched either";
  // Renamed back so that the next check fails only because of the dropped table.
  Exec(db.connection(), "alter table Other rename column remark to note");

  Exec(db.connection(), "drop table Other");
  EXPECT_THROW(component.Restore(package), Error);
  EXPECT_EQ(Rows(db.connection(), "Test"), changed_test);
}

// A package holding `statement` and one export, forged as a hostile or
// damaged file would be; `spoil` may change the export first.
std::string ForgePackage(data::Connection& connection, const testing::TempDir& dir, const std::string& statement,
                         const std::function<void(const std::string&)>& spoil = {}) {
  // Every call shares dir/forged/, so each forgery overwrites the files of the one before.
  std::string work = dir / "forged/";
  platform::ForceDirectories(work);
  platform::SaveLinesToFile({statement}, work + "_SQL.Txt");
  // The table map lists the single export DatAAAAA, saved from the current Test rows.
  platform::SaveLinesToFile({"DatAAAAA"}, work + "_TblMap.txt");
  data::DataSet rows(connection);
  rows.SetCommandText("select * from Test");
  rows.Open();
  rows.SaveToFile(work + "DatAAAAA");
  if (spoil) spoil(work + "DatAAAAA");
  platform::ScriptedInteraction quiet;
  backup::TBackupFile archiver(quiet);
  platform::FileStream forged(dir / "forged.dat", platform::FileStream::Mode::kCreate);
  // The 11-byte header with a zero description length, so the archive follows it directly.
  forged.Write("\xAA\x55\x00SWAT\x00\x00\x00\x00", 11);
  // The archive takes every file in the work folder.
  EXPECT_TRUE(archiver.BackupToStream({work + "*.*"}, &forged));
  forged.Close();
  return dir / "forged.dat";
}

TEST_F(SqliteRestoreTest, ForgedPackagesAreRefusedBeforeAnyChange) {
  Exec(db.connection(), "delete from Test where ID = '001'");
  auto before = Rows(db.connection(), "Test");
  auto truncate = [](const std::string& path) {
    std::string xml = testing::ReadFile(path);
    testing::WriteFile(path, xml.substr(0, xml.size() / 2));
  };
  // The cases are an injected second statement, a statement without a table, and an export cut in
  // half; each error text must name the offending part.
  struct Case {
    std::string statement;
    std::function<void(const std::string&)> spoil;
    std::string says;
  } cases[] = {
      {"Select * from Test; drop table Test", {}, "\"Test; drop table Test\" is not a table"},
      {"select 1", {}, "\"select 1\" names no table"},
      {"Select * from Test", truncate, "DatAAAAA"},
  };
  for (const auto& c : cases) {
    std::string package = ForgePackage(db.connection(), dir, c.statement, c.spoil);
    try {
      component.Restore(package);
      ADD_FAILURE() << c.statement << " was restored";
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    // After every case the table still matches its state before the first forgery.
    EXPECT_EQ(Rows(db.connection(), "Test"), before) << c.statement;
  }
}

class PostgresRestoreTest : public RestoreTest {
 protected:
  void SetUp() override {
    QS_OPEN_POSTGRES(pg);
    Use(pg->connection());
    CreateTables(pg->connection());
  }
  std::unique_ptr<testing::PostgresDatabase> pg;
};

// Ids 1 to 3 come back after the sequence was reset to 1. The next insert getting 4 shows that the
// restore moved the sequence past them.
TEST_F(PostgresRestoreTest, RoundTripAndSequencesMovePastRestoredIds) {
  Exec(pg->connection(), "create table Numbered (id serial primary key, label text)");
  Exec(pg->connection(), "insert into Numbered (label) values ('a'), ('b'), ('c')");
  auto test_rows = Rows(pg->connection(), "Test");
  auto other_rows = Rows(pg->connection(), "Other");
  // A split backup of three tables.
  ASSERT_TRUE(BackUp({"Select * from Numbered", "Select * from Other", "Select * from Test"}, true));
  ChangeRows(pg->connection());
  Exec(pg->connection(), "delete from Numbered");
  // Resets the sequence so that the next id would be 1.
  Exec(pg->connection(), "select setval(pg_get_serial_sequence('Numbered', 'id'), 1, false)");
  ASSERT_TRUE(component.Restore(component.WrittenFiles().front()));
  ExpectRestored(test_rows, other_rows);
  Exec(pg->connection(), "insert into Numbered (label) values ('d')");
  EXPECT_EQ(Rows(pg->connection(), "Numbered").back(), "4|d|");
}

TEST_F(PostgresRestoreTest, PackageFromSqliteRestoresIntoTablesOfTheSameShape) {
  testing::SqliteDatabase lite;
  CreateTables(lite.connection());
  Exec(lite.connection(), "insert into Test values ('009', '从SQLite来', 'x')");
  auto expected = Rows(lite.connection(), "Test");
  // The backup reads from SQLite; the restore below writes into Postgres.
  component.ADOConnection = &lite.connection();
  ASSERT_TRUE(BackUp({"Select * from Test"}));
  component.ADOConnection = &pg->connection();
  ASSERT_TRUE(component.Restore(component.WrittenFiles().front()));
  // The Postgres Test table ends up equal to the SQLite one, the added 009 row included.
  EXPECT_EQ(Rows(pg->connection(), "Test"), expected);
}

}  // namespace
}  // namespace qs::quillstone
