/*
 * Registers the pack, unpack and list subcommands with CLI11 and runs the archive engine for them.
 * Each subcommand binds its options into an args struct held by a shared_ptr, and its callback
 * passes the filled struct to a Run function whose result lands in the caller's exit_code. pack
 * and unpack build a TBackupFile on a terminal-backed interaction object and report the engine's
 * progress through a ProgressBar. list drives ListArchive with listener callbacks that print each
 * entry and add up totals.
 */
#include "cli/archive_commands.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>

#include "cli/progress_bar.h"
#include "components/backup/archive_listing.h"
#include "components/backup/backup_file.h"
#include "platform/dos_time.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/terminal_interaction.h"

namespace qs::cli {

namespace {

using backup::TBackupFile;

// Parsed pack options; a default holds when its option is absent. max_size is 64-bit so that
// RunPack can reject values past the int32 range before narrowing them into the engine's MaxSize.
struct PackArgs {
  std::string title;
  std::string level = "fastest";
  std::int64_t max_size = 0;
  bool file_ids = false;
  bool incremental = false;
  bool clear_archive_flag = false;
  std::string archive;
  std::vector<std::string> entries;
};

// Parsed unpack options; mode is checked by the parser against the same names that kModes has as
// keys.
struct UnpackArgs {
  std::string mode = "all";
  bool full_path = false;
  bool original_paths = false;
  std::string archive;
  std::string folder;
};

// Maps --level names to engine levels; the keys must match the IsMember list on --level, or
// kLevels.at throws std::out_of_range for a name the parser let through.
const std::map<std::string, backup::TCompressionLevel> kLevels = {
    {"fastest", backup::clFastest}, {"none", backup::clNone}, {"default", backup::clDefault}, {"max", backup::clMax}};

// Maps --mode names to restore modes; the keys must match the IsMember list on --mode for the same
// reason as kLevels.
const std::map<std::string, backup::TRestoreMode> kModes = {
    {"all", backup::rmAll},           {"no-overwrite", backup::rmNoOverwrite},
    {"newer", backup::rmNewer},       {"existing", backup::rmExisting},
    {"existing-newer", backup::rmExistingNewer}};

// Replaces the engine's OnProgress; only the file-name part of each path is shown and the trailing
// bool is left untouched. bar is captured by reference, so it must stay alive while the engine
// runs; both callers keep it in scope until after the engine finishes.
void ShowProgress(TBackupFile& engine, ProgressBar& bar) {
  engine.OnProgress = [&bar](TBackupFile&, const std::string& file, int percent, bool&) {
    bar.Update(percent, platform::FileNamePart(file));
  };
}

int RunPack(const PackArgs& args, const GlobalOptions& options) {
  // Checked before the static_cast below so the narrowing cannot wrap; for example 3000000000 is
  // rejected rather than becoming a negative volume size, and 0 means a single volume.
  if (args.max_size < 0 || args.max_size > std::numeric_limits<std::int32_t>::max()) {
    throw UsageError("--max-size takes a number of bytes from 0 to 2147483647");
  }
  // Engine prompts go through the terminal, with options.yes handed to it.
  platform::TerminalInteraction ui(options.yes);
  TBackupFile engine(ui);
  engine.BackupTitle = args.title;
  engine.CompressionLevel = kLevels.at(args.level);
  engine.MaxSize = static_cast<std::int32_t>(args.max_size);
  engine.SaveFileID = args.file_ids;
  // Without --incremental the engine's default backup mode is kept.
  if (args.incremental) engine.SetBackupMode(backup::bmIncremental);
  if (args.clear_archive_flag) engine.SetArchiveFlag = true;
  ProgressBar bar(options.quiet);
  ShowProgress(engine, bar);
  // bar.Finish runs on success and on failure, so the progress line is closed before any message
  // on stderr.
  bool done = engine.BackupFiles(args.entries, args.archive);
  bar.Finish();
  // A false result with ErrorCode zero is reported as a cancellation, a non-zero code as a
  // failure; both exit with kExitFailed.
  if (!done) {
    std::fprintf(stderr, "quillstone: %s is incomplete: packing %s\n", args.archive.c_str(),
                 engine.ErrorCode() != 0 ? "failed" : "was cancelled");
    return kExitFailed;
  }
  if (!options.quiet) std::printf("Packed %s\n", args.archive.c_str());
  return kExitOk;
}

int RunUnpack(const UnpackArgs& args, const GlobalOptions& options) {
  // With --original-paths the folder passed to RestoreFiles is empty, which would drop any FOLDER
  // given alongside it, so the combination is refused.
  if (args.original_paths && !args.folder.empty()) {
    throw UsageError("give either a FOLDER or --original-paths, not both");
  }
  // Checked before the engine is built so that a wrong path gets a plain error.
  if (!platform::FileExists(args.archive)) throw Error("No archive at " + args.archive);
  platform::TerminalInteraction ui(options.yes);
  TBackupFile engine(ui);
  engine.RestoreMode = kModes.at(args.mode);
  engine.RestoreFullPath = args.full_path;
  ProgressBar bar(options.quiet);
  ShowProgress(engine, bar);
  // Called when the engine needs another volume; setting go to false stops the restore. The bar is
  // finished first so the prompt does not land inside the progress line.
  engine.OnNeedDisk = [&](TBackupFile&, std::uint16_t disk, bool& go) {
    bar.Finish();
    // Path of the requested volume; it is only checked when nobody can be asked to insert a disk.
    std::string volume = backup::VolumeName(args.archive, disk);
    auto answer = ui.ShowMessage("Please insert disk " + std::to_string(disk) + " and click OK to continue.",
                                 "", platform::MessageIcon::kInformation, platform::MessageButtons::kOkCancel);
    go = answer == platform::MessageResult::kOk;
    // Without a person to change the disk, asking again would never end.
    if (go && !ui.CanAsk() && !platform::FileExists(volume)) {
      std::fprintf(stderr, "quillstone: volume %u of the archive is missing: %s\n", disk, volume.c_str());
      go = false;
    }
  };
  // original_paths gives an empty folder; otherwise FOLDER is used, or "." when it is missing, so
  // "unpack a.arc" restores into the current folder.
  std::string folder = args.original_paths ? "" : (args.folder.empty() ? "." : args.folder);
  bool done = engine.RestoreFiles(args.archive, folder);
  bar.Finish();
  if (!done) {
    std::fprintf(stderr, "quillstone: unpacking %s %s\n", args.archive.c_str(),
                 engine.ErrorCode() != 0 ? "failed" : "was cancelled");
    return kExitFailed;
  }
  if (!options.quiet) std::printf("Unpacked %s\n", args.archive.c_str());
  return kExitOk;
}

// The dash is padded to 19 characters, the width of "YYYY-MM-DD HH:MM:SS", so the Size and Name
// columns stay aligned with the %-19s header when a stored DOS date cannot be converted.
std::string FormatDosDate(std::int32_t dos) {
  auto time = platform::FromDosDateTime(dos);
  if (!time) return "-                  ";
  std::tm local{};
  localtime_r(&*time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The volume count and archive size come from on_volume, once per volume file, and the file and
// byte totals come from on_entry; all of them are printed after ListArchive returns.
int RunList(const std::string& archive) {
  std::int64_t files = 0, bytes = 0, archive_bytes = 0;
  int volumes = 0;
  backup::ArchiveListener listener;
  listener.on_header = [](const backup::ListedHeader& header) {
    std::printf("Title: %s\n", header.title.c_str());
    std::printf("%-19s %14s  %s\n", "Date", "Size", "Name");
  };
  listener.on_volume = [&](int number, const std::string& path) {
    ++volumes;
    archive_bytes += platform::FileSize(path);
    // The first volume is not announced; a separator line appears only from volume 2 on.
    if (number > 1) std::printf("--- volume %d: %s\n", number, path.c_str());
  };
  listener.on_entry = [&](const backup::ListedEntry& entry) {
    // The file-ID list entry is printed but left out of the file and byte totals.
    bool is_list = entry.name == backup::kFileListName;
    std::printf("%s %14" PRId64 "  %s%s\n", FormatDosDate(entry.file_date).c_str(), entry.size,
                entry.name.c_str(), is_list ? "  (file-ID list, never unpacked)" : "");
    if (!is_list) {
      ++files;
      bytes += entry.size;
    }
  };
  backup::ListArchive(archive, listener);
  // volumes == 1 prints "volume", any other count prints "volumes".
  std::printf("%" PRId64 " files, %" PRId64 " bytes; archive %" PRId64 " bytes in %d volume%s\n", files, bytes,
              archive_bytes, volumes, volumes == 1 ? "" : "s");
  return kExitOk;
}

}  // namespace

// The args live in shared_ptrs because the options write into their fields during parsing and the
// callbacks run after this function has returned. options and exit_code are captured by reference,
// so the caller must keep them alive until the callbacks have run.
void AddArchiveCommands(CLI::App& app, const GlobalOptions& options, int& exit_code) {
  auto pack_args = std::make_shared<PackArgs>();
  auto* pack = app.add_subcommand("pack", "Pack files into an archive");
  pack->add_option("--title", pack_args->title, "Title stored in the archive");
  pack->add_option("--level", pack_args->level, "Compression: fastest, none, default or max")
      ->check(CLI::IsMember({"fastest", "none", "default", "max"}));
  pack->add_option("--max-size", pack_args->max_size, "Volume size in bytes; 0 for one volume");
  pack->add_flag("--file-ids", pack_args->file_ids, "Store a list of the files' dates and sizes first");
  pack->add_flag("--incremental", pack_args->incremental, "Pack only files changed since the last such run");
  pack->add_flag("--clear-archive-flag", pack_args->clear_archive_flag, "Mark packed files as unchanged");
  pack->add_option("ARCHIVE", pack_args->archive, "Archive file to create")->required();
  pack->add_option("ENTRY", pack_args->entries, "File mask, with \" /s\" after it to search subfolders")
      ->required();
  // Exceptions such as UsageError from RunPack leave the callback unhandled and reach whoever
  // drives the parse.
  pack->callback([pack_args, &options, &exit_code] { exit_code = RunPack(*pack_args, options); });

  auto unpack_args = std::make_shared<UnpackArgs>();
  auto* unpack = app.add_subcommand("unpack", "Unpack an archive into a folder");
  unpack->add_option("--mode", unpack_args->mode, "all, no-overwrite, newer, existing or existing-newer")
      ->check(CLI::IsMember({"all", "no-overwrite", "newer", "existing", "existing-newer"}));
  unpack->add_flag("--full-path", unpack_args->full_path, "Recreate the stored folders below FOLDER");
  unpack->add_flag("--original-paths", unpack_args->original_paths, "Write each file back to its stored path");
  unpack->add_option("ARCHIVE", unpack_args->archive, "Archive file (its first volume)")->required();
  unpack->add_option("FOLDER", unpack_args->folder, "Target folder (default: the current folder)");
  unpack->callback([unpack_args, &options, &exit_code] { exit_code = RunUnpack(*unpack_args, options); });

  auto list_archive = std::make_shared<std::string>();
  auto* list = app.add_subcommand("list", "List an archive's entries");
  list->add_option("ARCHIVE", *list_archive, "Archive file (its first volume)")->required();
  list->callback([list_archive, &exit_code] { exit_code = RunList(*list_archive); });
}

}  // namespace qs::cli
