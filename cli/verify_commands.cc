#include "cli/verify_commands.h"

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

bool IsVolumeFile(const std::string& path) {
  return platform::FileSize(path) >= static_cast<std::int64_t>(quillstone::kVolumeHeaderSize) &&
         quillstone::ReadVolumeHeader(path).IsVolume();
}

// Joins the set whose first volume is `first_path` into `package_path`,
// checking every volume on the way.
void JoinSet(const std::string& first_path, const std::string& package_path) {
  quillstone::VolumeHeader first = quillstone::ReadVolumeHeader(first_path);
  if (first.VolumeNumber != 1) {
    throw Error(first_path + " is volume " + std::to_string(first.VolumeNumber) +
                " of its set; give the first volume");
  }
  quillstone::CheckPackageName(first.PackageName);
  if (first.VolumeCount < 1) {
    throw Error(first_path + " says its set has " + std::to_string(first.VolumeCount) + " volumes; it is damaged");
  }
  std::string folder = platform::FolderPart(first_path);
  std::vector<std::string> paths;
  for (std::int64_t n = 1; n <= first.VolumeCount; ++n) {
    std::string path = folder + quillstone::VolumeFileName(first.PackageName, n);
    if (!platform::FileExists(path)) {
      throw Error("Volume " + std::to_string(n) + " of the set, " + path + ", is missing");
    }
    paths.push_back(path);
  }
  quillstone::JoinVolumes(paths, first.SetStamp, package_path);
  // Every volume but the last is cut to the same size.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::int64_t size = platform::FileSize(paths[i]);
    bool fits = i + 1 < paths.size() ? size == platform::FileSize(paths[0]) : size <= platform::FileSize(paths[0]);
    if (!fits) throw Error(paths[i] + " is " + std::to_string(size) + " bytes long, unlike the set's other volumes");
  }
  Checked("volume set " + first.PackageName + " of " + std::to_string(paths.size()) +
          " volumes: every header has the magic, the set's stamp, its own number and the file's size");
}

// Staging files are looked up by name without regard to letter case.
std::string FindExtracted(const std::string& folder, const std::string& name) {
  for (const auto& entry : platform::ListDirectory(folder)) {
    if (!entry.is_directory && ::strcasecmp(entry.name.c_str(), name.c_str()) == 0) return folder + entry.name;
  }
  throw Error("The package's archive holds no file named \"" + name + "\"");
}

// Opens the archive at the position of `package` and unpacks it into `folder`.
void Extract(platform::FileStream& package, const std::string& shown_name, const std::string& folder) {
  platform::TerminalInteraction ui(false);
  backup::TBackupFile engine(ui);
  std::string reported;
  engine.OnError = [&reported](backup::TBackupFile&, std::int32_t, const std::string& message) {
    reported = message;
  };
  if (!engine.RestoreFromStream(&package, folder)) {
    std::string why = !engine.FailureText().empty() ? engine.FailureText() : reported;
    throw Error("Cannot unpack the archive of " + shown_name + ": " + why);
  }
}

// Every statement has "from" and is paired with an export that parses as a
// rowset to its last row.
void CheckStagingFiles(const std::string& folder) {
  platform::StringList statements = platform::LoadLinesFromFile(FindExtracted(folder, quillstone::kSqlFileName));
  platform::StringList exports = platform::LoadLinesFromFile(FindExtracted(folder, quillstone::kTableMapFileName));
  if (statements.size() != exports.size()) {
    throw Error("The package holds " + std::to_string(statements.size()) + " statements but " +
                std::to_string(exports.size()) + " exports");
  }
  for (std::size_t i = 0; i < statements.size(); ++i) {
    std::string statement = platform::FromAnsi(statements[i]);
    if (quillstone::FindKeyword("from", statement) == 0) {
      throw Error("The saved statement \"" + statement + "\" names no table (it has no \"from\")");
    }
  }
  Checked(std::to_string(statements.size()) + " statements, each with \"from\", pair with as many exports");
  data::Connection no_database;
  for (std::size_t i = 0; i < exports.size(); ++i) {
    std::string export_path = FindExtracted(folder, exports[i]);
    data::DataSet rows(no_database);
    try {
      rows.LoadFromFile(export_path);
      std::int64_t count = 0;
      for (; !rows.Eof(); rows.Next(), ++count) {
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
  if (IsVolumeFile(path)) {
    package = scratch.path() + "joined";
    JoinSet(path, package);
  }
  CheckPackage(package, path, scratch.path() + "staging/");
  std::printf("%s is sound\n", path.c_str());
  return kExitOk;
}

}  // namespace

void AddVerifyCommands(CLI::App& app, const GlobalOptions&, int& exit_code) {
  auto path = std::make_shared<std::string>();
  auto* verify = app.add_subcommand("verify", "Check a package or a volume set (give its first volume)");
  verify->add_option("PACKAGE", *path, "The package file or the first volume of a set")->required();
  verify->callback([path, &exit_code] { exit_code = RunVerify(*path); });
}

}  // namespace qs::cli
