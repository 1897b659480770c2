/*
 * Implements verify, which checks a package or a volume set without a database. Each passed check
 * prints an "ok:" line, and the first fault throws Error. RunVerify first joins a volume set into
 * a scratch file when the path starts with a volume header. CheckPackage then checks the signature
 * and description, lists the archive, and unpacks it into a staging folder. CheckStagingFiles
 * pairs the saved statements with their exports and reads every export row by row. Every file the
 * check writes goes into a ScratchFolder.
 */
#include "cli/verify_commands.h"

#include "cli/package_access.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "components/Quillstone/package_format.h"
#include "components/Quillstone/quillstone_helpers.h"
#include "components/Quillstone/volume_files.h"
#include "components/backup/archive_listing.h"
#include "components/backup/backup_file.h"
#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "platform/temp_folder.h"
#include "platform/terminal_interaction.h"

namespace qs::cli {

namespace {

void Checked(const std::string& what) { std::printf("ok: %s\n", what.c_str()); }

// Every statement has "from" and is paired with an export that parses as a
// rowset to its last row.
void CheckStagingFiles(const std::string& folder) {
  // Both files are looked up without regard to case; if either is absent, FindExtracted throws
  // Error.
  platform::StringList statements = platform::LoadLinesFromFile(FindExtracted(folder, quillstone::kSqlFileName));
  platform::StringList exports = platform::LoadLinesFromFile(FindExtracted(folder, quillstone::kTableMapFileName));
  // Statement i pairs with export i, the line at the same index in the table map, so the two
  // counts must match.
  if (statements.size() != exports.size()) {
    throw Error("The package holds " + std::to_string(statements.size()) + " statements but " +
                std::to_string(exports.size()) + " exports");
  }
  for (std::size_t i = 0; i < statements.size(); ++i) {
    std::string statement = platform::FromAnsi(statements[i]);
    // A result of 0 is treated as the statement having no "from".
    if (quillstone::FindKeyword("from", statement) == 0) {
      throw Error("The saved statement \"" + statement + "\" names no table (it has no \"from\")");
    }
  }
  Checked(std::to_string(statements.size()) + " statements, each with \"from\", pair with as many exports");
  // The rowsets are only loaded from files, so a default connection serves the DataSet.
  data::Connection no_database;
  for (std::size_t i = 0; i < exports.size(); ++i) {
    std::string export_path = FindExtracted(folder, exports[i]);
    data::DataSet rows(no_database);
    try {
      rows.LoadFromFile(export_path);
      std::int64_t count = 0;
      for (; !rows.Eof(); rows.Next(), ++count) {
        // Every field of every row is read, so the whole export is decoded, not only its start.
        for (std::size_t k = 0; k < rows.FieldCount(); ++k) rows.Fields(k).AsVariant();
      }
      Checked("export " + exports[i] + ": " + std::to_string(count) + " rows of " +
              std::to_string(rows.FieldCount()) + " columns for \"" + platform::FromAnsi(statements[i]) + "\"");
    } catch (const Error& error) {
      throw Error("The export " + exports[i] + " does not parse as a rowset: " + error.what());
    }
  }
}

// Unpacks into `staging` (a fresh folder) what it checks.
void CheckPackage(const std::string& package_path, const std::string& shown_name, const std::string& staging) {
  platform::FileStream package(package_path, platform::FileStream::Mode::kRead);
  std::int32_t info_length = quillstone::SeekArchive(package, shown_name);
  Checked("package signature, a description of " + std::to_string(info_length) + " bytes within the file");
  // ListArchive reads through the archive, so Extract must start again from this position.
  std::int64_t archive_start = package.Position();
  std::size_t entries = 0;
  backup::ArchiveListener listener;
  listener.on_entry = [&entries](const backup::ListedEntry&) { ++entries; };
  backup::ListArchive(package, shown_name, listener);
  Checked("archive of " + std::to_string(entries) + " files: every block inflates and its Adler-32 checks");

  platform::ForceDirectories(staging);
  package.Seek(archive_start);
  Extract(package, shown_name, staging);
  CheckStagingFiles(staging);
}

int RunVerify(const std::string& path) {
  if (!platform::FileExists(path)) throw Error(path + " does not exist or is not a file");
  // Everything the check writes lies in the scratch folder, gone afterwards.
  platform::ScratchFolder scratch("verify-");
  std::string package = path;
  // A file beginning with a volume header is taken as the first volume of a set; JoinSet throws if
  // it is a later one.
  if (IsVolumeFile(path)) {
    package = scratch.path() + "joined";
    quillstone::VolumeHeader first = JoinSet(path, package);
    Checked("volume set " + first.PackageName + " of " + std::to_string(first.VolumeCount) +
            " volumes: every header has the magic, the set's stamp, its own number and the file's size");
  }
  // The path as typed is the shown name, so messages name the user's file, not the joined scratch
  // file.
  CheckPackage(package, path, scratch.path() + "staging/");
  std::printf("%s is sound\n", path.c_str());
  return kExitOk;
}

}  // namespace

void AddVerifyCommands(CLI::App& app, const GlobalOptions&, int& exit_code) {
  // Shared so that the option's target outlives this function until the callback runs.
  auto path = std::make_shared<std::string>();
  auto* verify = app.add_subcommand("verify", "Check a package or a volume set (give its first volume)");
  verify->add_option("PACKAGE", *path, "The package file or the first volume of a set")->required();
  verify->callback([path, &exit_code] { exit_code = RunVerify(*path); });
}

}  // namespace qs::cli
