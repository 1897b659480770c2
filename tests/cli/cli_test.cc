// The quillstone binary as users and scripts run it: exit codes, messages,
// volumes, and no hang when nobody can answer.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "tests/backup/archive_builder.h"
#include "tests/cli/run_quillstone.h"
#include "tests/support/temp_dir.h"

namespace qs::cli {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// 70000 noise bytes and a 5-byte file are packed with a 40000-byte limit, so the set needs a
// second volume. The listing then shows the title, each size, the volume break and the total of
// 70005 bytes.
TEST(Cli, PacksListsAndUnpacksAVolumeSet) {
  testing::TempDir dir;
  std::string noise;
  std::uint32_t x = 5;
  while (noise.size() < 70000) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFile(dir / "src/sub/noise.bin", noise);
  WriteFile(dir / "src/readme.txt", "hello");

  // The " /s" inside the quoted mask makes the selection recursive, so src/sub is included.
  CommandRun pack = Quillstone("pack --yes --quiet --max-size 40000 --title Nightly " + Quote(dir / "set.qsa") + " " +
                        Quote(dir / "src/*.* /s"));
  ASSERT_EQ(pack.exit_code, 0) << pack.output;
  EXPECT_TRUE(platform::FileExists(dir / "set.002"));

  CommandRun list = Quillstone("list " + Quote(dir / "set.qsa"));
  ASSERT_EQ(list.exit_code, 0) << list.output;
  EXPECT_NE(list.output.find("Title: Nightly"), std::string::npos);
  // A file's size and its name are separated by two spaces in the listing.
  EXPECT_NE(list.output.find("70000  " + dir / "src/sub/noise.bin"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("--- volume 2"), std::string::npos);
  EXPECT_NE(list.output.find("2 files, 70005 bytes"), std::string::npos);

  // --yes is a global option, so it goes before the subcommand.
  CommandRun unpack = Quillstone("--yes unpack --quiet " + Quote(dir / "set.qsa") + " " + Quote(dir / "out"));
  ASSERT_EQ(unpack.exit_code, 0) << unpack.output;
  EXPECT_EQ(ReadFile(dir / "out/noise.bin"), noise);
  EXPECT_EQ(ReadFile(dir / "out/readme.txt"), "hello");

  CommandRun full = Quillstone("--yes unpack --full-path " + Quote(dir / "set.qsa") + " " + Quote(dir / "full"));
  ASSERT_EQ(full.exit_code, 0) << full.output;
  // --full-path rebuilds the absolute source path below the full folder.
  EXPECT_EQ(ReadFile(dir / "full" + dir.path() + "src/sub/noise.bin"), noise);

  // Without --yes and without a terminal the safe answer is taken and said.
  CommandRun cautious = Quillstone("unpack " + Quote(dir / "set.qsa") + " " + Quote(dir / "out2"));
  // Without --yes and without a terminal, the unpack exits with 1 and the output tells the user to
  // pass --yes.
  EXPECT_EQ(cautious.exit_code, 1);
  EXPECT_NE(cautious.output.find("pass --yes"), std::string::npos) << cautious.output;

  // Once set.002 is removed, unpack exits with 1 and names volume 2 as missing.
  std::remove((dir / "set.002").c_str());
  CommandRun missing = Quillstone("--yes unpack " + Quote(dir / "set.qsa") + " " + Quote(dir / "out3"));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.output.find("volume 2 of the archive is missing"), std::string::npos) << missing.output;
}

// Exit code 2 marks usage errors, 1 runtime failures and 0 success. 3000000000 is above the int32
// maximum of 2147483647, so --max-size refuses it. --original-paths together with a target folder
// is a usage error.
TEST(Cli, ExitCodesTellUsageFromFailure) {
  testing::TempDir dir;
  struct Case {
    std::string arguments;
    int exit_code;
    std::string says;
  } cases[] = {
      {"", 2, "subcommand is required"},
      {"pack", 2, "ARCHIVE is required"},
      {"pack --level fast a.qsa x", 2, "fast"},
      {"pack --max-size 3000000000 a.qsa x", 2, "--max-size"},
      {"unpack --original-paths a.qsa folder", 2, "not both"},
      {"unpack " + Quote(dir / "none.qsa"), 1, "No archive at"},
      {"list " + Quote(dir / "none.qsa"), 1, "missing"},
      {"--version", 0, "0.1.0"},
  };
  for (const auto& c : cases) {
    CommandRun run = Quillstone(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

TEST(Cli, BacksTheDemoDatabaseUpIntoAPackageOrVolumes) {
  testing::TempDir dir;
  ASSERT_EQ(Quillstone("demo-db " + Quote(dir / "demo.db")).exit_code, 0);
  CommandRun whole = Quillstone("backup --quiet --db " + Quote(dir / "demo.db") + " --dest " + Quote(dir / "out") +
                                " --name demo.dat");
  ASSERT_EQ(whole.exit_code, 0) << whole.output;
  // With --quiet, the only output is the path of the written package and a newline.
  EXPECT_EQ(whole.output, dir / "out/demo.dat\n");
  std::string package = ReadFile(dir / "out/demo.dat");
  // The package's first 23 bytes must match a fixed header exactly.
  EXPECT_EQ(package.substr(0, 23), std::string("\xAA\x55\x00SWAT\x0C\x00\x00\x00* \xCB\xF9\xD3\xD0\xCA\xFD\xBE\xDD\r\n", 23));

  CommandRun split = Quillstone("backup --quiet --db " + Quote(dir / "demo.db") + " --dest " + Quote(dir / "vol") +
                                " --name demo.dat --pack-size 1000");
  ASSERT_EQ(split.exit_code, 0) << split.output;
  // With --pack-size 1000 the backup is split, and later volumes get a number before the
  // extension, as in demo2.dat.
  EXPECT_NE(split.output.find(dir / "vol/demo2.dat"), std::string::npos) << split.output;

  // A database that does not exist gives exit code 1.
  CommandRun missing = Quillstone("backup --db " + Quote(dir / "none.db") + " --dest " + Quote(dir / "x"));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.output.find("does not exist"), std::string::npos) << missing.output;
}

TEST(Cli, ExportsAndImportsRowsetFiles) {
  testing::TempDir dir;
  std::string db = Quote(dir / "demo.db");
  // demo-db refuses to overwrite an existing file, so the second call fails.
  ASSERT_EQ(Quillstone("demo-db --rows 3 " + db).exit_code, 0);
  CommandRun again = Quillstone("demo-db " + db);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;

  CommandRun saved = Quillstone("export --db " + db + " --sql 'select * from Test' " + Quote(dir / "t.xml"));
  ASSERT_EQ(saved.exit_code, 0) << saved.output;
  EXPECT_NE(ReadFile(dir / "t.xml").find("xmlns:rs='urn:schemas-microsoft-com:rowset'"), std::string::npos);
  // The 3 exported rows are imported into the same table, so a later export counts 6 rows.
  CommandRun loaded = Quillstone("import --db " + db + " --table test " + Quote(dir / "t.xml"));
  ASSERT_EQ(loaded.exit_code, 0) << loaded.output;
  EXPECT_NE(loaded.output.find("Imported 3 of 3 records"), std::string::npos) << loaded.output;

  // A table name that is not one of the database's tables is refused before any SQL runs with it.
  CommandRun injected = Quillstone("import --db " + db + " --table 'Test; drop table Test' " + Quote(dir / "t.xml"));
  EXPECT_EQ(injected.exit_code, 1);
  EXPECT_NE(injected.output.find("is not a table of the database"), std::string::npos) << injected.output;
  CommandRun count = Quillstone("export --db " + db + " --sql 'select * from Test' " + Quote(dir / "u.xml"));
  EXPECT_NE(count.output.find("Saved 6 rows"), std::string::npos) << count.output;
}

TEST(Cli, RestoresTheDemoDatabaseFromAPackageAndFromVolumes) {
  testing::TempDir dir;
  std::string db = Quote(dir / "demo.db");
  ASSERT_EQ(Quillstone("demo-db --rows 4 " + db).exit_code, 0);
  // The first pass backs up into one package and the second into 1500-byte volumes. Each pass then
  // damages the table through sqlite3 and checks that the restore brings all 4 rows and their
  // names back.
  for (std::string split : {"", " --pack-size 1500"}) {
    CommandRun backup = Quillstone("backup --quiet --db " + db + " --dest " + Quote(dir / "out") + " --name b.dat" + split);
    ASSERT_EQ(backup.exit_code, 0) << backup.output;
    ASSERT_EQ(std::system(("sqlite3 " + db + " \"delete from Test where ID <> '001'; update Test set Name = 'x'\"").c_str()), 0);
    CommandRun restore = Quillstone("restore --quiet --db " + db + " " + Quote(dir / "out/b.dat"));
    ASSERT_EQ(restore.exit_code, 0) << restore.output;
    EXPECT_NE(restore.output.find("Restored table Test"), std::string::npos) << restore.output;
    // The restore reports its record count and that no records were discarded.
    EXPECT_NE(restore.output.find("records put back, 0 discarded"), std::string::npos) << restore.output;
    CommandRun rows = Quillstone("export --db " + db + " --sql 'select * from Test' " + Quote(dir / "t.xml"));
    EXPECT_NE(rows.output.find("Saved 4 rows"), std::string::npos) << rows.output;
    EXPECT_EQ(ReadFile(dir / "t.xml").find("'x'"), std::string::npos) << "changed names are back";
  }

  // --keep-rows combined with a custom --del-sql statement is accepted and succeeds.
  CommandRun kept = Quillstone("restore --keep-rows --del-sql 'delete from Test' --db " + db + " " +
                               Quote(dir / "out/b.dat"));
  EXPECT_EQ(kept.exit_code, 0) << kept.output;
  // Giving the database file itself as the package fails with exit code 1.
  CommandRun not_a_package = Quillstone("restore --db " + db + " " + db);
  EXPECT_EQ(not_a_package.exit_code, 1);
  EXPECT_NE(not_a_package.output.find("is not a package"), std::string::npos) << not_a_package.output;
}

// The whole import is one transaction: killed while it writes, the restore
// leaves the database as it was before it started.
TEST(Cli, RestoreKilledHalfWayLeavesTheDatabaseAsItWas) {
  testing::TempDir dir;
  std::string db = dir / "big.db";
  // 300000 rows make the restore run long enough to be killed while it writes. Deleting IDs above
  // '100000', compared as text, gives the restore rows to put back.
  ASSERT_EQ(Quillstone("demo-db --rows 300000 " + Quote(db)).exit_code, 0);
  ASSERT_EQ(Quillstone("backup --quiet --db " + Quote(db) + " --dest " + Quote(dir / "out") + " --name b.dat").exit_code, 0);
  ASSERT_EQ(std::system(("sqlite3 " + Quote(db) + " \"delete from Test where ID > '100000'\"").c_str()), 0);
  std::string dump = "sqlite3 " + Quote(db) + " .dump > ";
  // A text dump of the database before the restore is the reference for comparison.
  ASSERT_EQ(std::system((dump + Quote(dir / "before.sql")).c_str()), 0);

  // fork and execl give the pid of the restore itself, so SIGKILL hits it directly with no shell
  // in between.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(QUILLSTONE_BINARY, "quillstone", "restore", "--quiet", "--db", db.c_str(),
            (dir / "out/b.dat").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A journal beside the database means the import is writing: kill it there.
  bool writing = false;
  // Polls every 500 microseconds, up to 20000 times, for an SQLite rollback journal or WAL file
  // next to the database.
  for (int waited = 0; waited < 20000 && !writing; ++waited) {
    writing = platform::FileExists(db + "-journal") || platform::FileExists(db + "-wal");
    if (!writing) ::usleep(500);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Both must hold: the restore had begun writing, and it ended by the signal rather than
  // finishing first.
  ASSERT_TRUE(writing) << "the restore never began to write";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the restore ended before it could be killed";

  ASSERT_EQ(std::system((dump + Quote(dir / "after.sql")).c_str()), 0);
  // The dumps must match exactly, so the interrupted transaction left no trace.
  EXPECT_TRUE(ReadFile(dir / "before.sql") == ReadFile(dir / "after.sql"));
}

TEST(Cli, RefusesAnEntryThatLeadsOutsideTheFolder) {
  testing::TempDir dir;
  // This entry climbs above the target once its drive letter is dropped under --full-path.
  WriteFile(dir / "evil.qsa", testing::ArchiveBuilder().Entry("c:\\..\\..\\x", "evil").End().bytes());
  CommandRun run = Quillstone("unpack --full-path " + Quote(dir / "evil.qsa") + " " + Quote(dir / "out/in"));
  EXPECT_EQ(run.exit_code, 1);
  // The refusal message quotes the entry's name exactly as stored, backslashes included, and
  // nothing is written at dir/x or out/x.
  EXPECT_NE(run.output.find("Refused to unpack the entry \"c:\\..\\..\\x\""), std::string::npos) << run.output;
  EXPECT_FALSE(platform::FileExists(dir / "x"));
  EXPECT_FALSE(platform::FileExists(dir / "out/x"));
}

}  // namespace
}  // namespace qs::cli
