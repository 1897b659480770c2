/*
 * Adds the info subcommand, which describes a package file or one volume of a set. RunInfo reads
 * the headers through TQuillstone and prints the volume header when there is one, then the
 * description lines. A whole package goes straight to PrintContents; for a volume, the set is
 * first joined into a scratch file. PrintContents finds the archive inside the package, lists its
 * entries, then extracts it into a scratch folder to pair each SQL statement with its export name.
 */
#include "cli/info_commands.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "cli/package_access.h"
#include "components/Quillstone/package_format.h"
#include "components/Quillstone/quillstone.h"
#include "components/backup/archive_listing.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"
#include "platform/string_list.h"
#include "platform/temp_folder.h"
#include "platform/terminal_interaction.h"

namespace qs::cli {

namespace {

// An OLE date that cannot be converted prints "(not a date)"; PrintVolumeHeader also shows the raw
// value to 10 decimals.
std::string FormatStamp(double stamp) {
  auto time = platform::FromOleDate(stamp);
  if (!time) return "(not a date)";
  std::time_t seconds = std::chrono::system_clock::to_time_t(*time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void PrintVolumeHeader(const quillstone::VolumeHeader& header) {
  std::printf("Volume %d of %d of the set \"%s\"\n", header.VolumeNumber, header.VolumeCount,
              header.PackageName.c_str());
  std::printf("  set stamp   %s (%.10f)\n", FormatStamp(header.SetStamp).c_str(), header.SetStamp);
  std::printf("  volume size %d bytes, header included\n", header.VolumeSize);
}

// The statements, their exports and the archive's entries of a whole package.
void PrintContents(const std::string& package_path, const std::string& shown_name) {
  platform::FileStream package(package_path, platform::FileStream::Mode::kRead);
  quillstone::SeekArchive(package, shown_name);
  // Listing advances the stream, so the archive's start is kept and the stream is sought back to
  // it before extracting.
  std::int64_t archive_start = package.Position();
  std::printf("Archive entries:\n");
  backup::ArchiveListener listener;
  listener.on_entry = [](const backup::ListedEntry& entry) {
    std::printf("  %12" PRId64 "  %s\n", entry.size, platform::FileNamePart(entry.name).c_str());
  };
  backup::ListArchive(package, shown_name, listener);

  platform::ScratchFolder scratch("info-");
  package.Seek(archive_start);
  Extract(package, shown_name, scratch.path());
  auto statements = platform::LoadLinesFromFile(FindExtracted(scratch.path(), quillstone::kSqlFileName));
  auto exports = platform::LoadLinesFromFile(FindExtracted(scratch.path(), quillstone::kTableMapFileName));
  std::printf("Statements and their exports:\n");
  // Statements and exports are paired by index: a statement with no matching export line shows
  // "(none)", export lines past the last statement are not printed, and statements are converted
  // from the ANSI code page.
  for (std::size_t i = 0; i < statements.size(); ++i) {
    std::printf("  %-10s %s\n", i < exports.size() ? exports[i].c_str() : "(none)",
                platform::FromAnsi(statements[i]).c_str());
  }
}

int RunInfo(const std::string& path) {
  if (!platform::FileExists(path)) throw Error(path + " does not exist or is not a file");
  // info only reads, so no prompt is pre-answered.
  platform::TerminalInteraction ui(false);
  quillstone::TQuillstone component(ui);
  bool is_package = component.ReadPackageInfo(path);
  const quillstone::VolumeHeader& header = component.FirstHeader();
  bool is_volume = header.IsVolume();
  if (is_volume) PrintVolumeHeader(header);
  // A volume other than 1 carries no description, so the user is pointed at volume 1; any other
  // file without package info, including a volume 1, is an error.
  if (!is_package) {
    if (is_volume && header.VolumeNumber != 1) {
      std::printf("The description and the contents are in volume 1, %s\n",
                  quillstone::VolumeFileName(header.PackageName, 1).c_str());
      return kExitOk;
    }
    throw Error(path + " is neither a package nor a volume of one");
  }
  std::printf("Description:\n");
  for (const auto& line : component.Info()) std::printf("  %s\n", line.c_str());
  if (!is_volume) {
    // For a plain package, the same path serves as both the file to read and the name shown.
    PrintContents(path, path);
    return kExitOk;
  }
  platform::ScratchFolder scratch("info-set-");
  // Only Error from JoinSet becomes a note and still exits with kExitOk; other exceptions
  // propagate.
  try {
    JoinSet(path, scratch.path() + "joined");
  } catch (const Error& error) {
    std::printf("The set is not complete beside it, so its contents are not shown: %s\n", error.what());
    return kExitOk;
  }
  // The joined file is read, while the volume's own path is the name shown.
  PrintContents(scratch.path() + "joined", path);
  return kExitOk;
}

}  // namespace

void AddInfoCommands(CLI::App& app, const GlobalOptions&, int& exit_code) {
  auto path = std::make_shared<std::string>();
  auto* info = app.add_subcommand("info", "Show what a package or a volume holds");
  info->add_option("PACKAGE", *path, "A package file or any volume of a set")->required();
  info->callback([path, &exit_code] { exit_code = RunInfo(*path); });
}

}  // namespace qs::cli
