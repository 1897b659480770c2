#pragma once
// TBackupFile: the archive engine. Packs a list of file masks into an archive
// of independently compressed 16 KiB blocks, optionally spanning volumes, and
// unpacks it again under a restore mode. The layout is in
// docs/archive-format.md.
//
// Contract: one operation at a time per instance, on the calling thread.
// Streams handed in stay open and belong to the caller. Failures of a job are
// kept as a code (1 to 7) and reported once at its end through OnError or the
// user-interaction port; some failures leave BackupFiles and RestoreFiles as
// qs::Error exceptions, which the stream entry points turn into false.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/backup/archive_format.h"
#include "platform/stream.h"
#include "platform/user_interaction.h"

namespace qs::backup {

enum TBackupMode { bmAll = 0, bmIncremental = 1 };
enum TRestoreMode { rmAll = 0, rmNoOverwrite = 1, rmNewer = 2, rmExisting = 3, rmExistingNewer = 4 };
enum TCompressionLevel { clFastest = 0, clNone = 1, clDefault = 2, clMax = 3 };
using TPercentage = int;

class TBackupFile;

using TProgressEvent =
    std::function<void(TBackupFile& sender, const std::string& filename, TPercentage percent, bool& continue_flag)>;
using TNeedDiskEvent = std::function<void(TBackupFile& sender, std::uint16_t disk_id, bool& continue_flag)>;
using TRestoreFileEvent =
    std::function<void(TBackupFile& sender, std::string& filename, std::int32_t file_date, bool& do_restore)>;
using TFileRestoredEvent =
    std::function<void(TBackupFile& sender, std::string& filename, platform::FileStream*& stream)>;
using TBackupErrorEvent =
    std::function<void(TBackupFile& sender, std::int32_t error, const std::string& message)>;

// The zlib level of a compression setting.
int ZlibLevel(TCompressionLevel level);

class TBackupFile {
 public:
  // `ui` shows the disk prompts and error boxes and keeps the window system
  // responsive during a job; it must outlive the component.
  explicit TBackupFile(platform::UserInteraction& ui);
  ~TBackupFile();
  TBackupFile(const TBackupFile&) = delete;
  TBackupFile& operator=(const TBackupFile&) = delete;

  // Properties with a rule.
  std::string Version() const { return "5.00"; }
  void SetVersion(const std::string&) {}  // fixed: writing is ignored
  TBackupMode BackupMode() const { return backup_mode_; }
  // Switching to bmIncremental also turns SetArchiveFlag on.
  void SetBackupMode(TBackupMode mode);

  // Plain properties.
  std::string BackupTitle;
  TCompressionLevel CompressionLevel = clFastest;
  TRestoreMode RestoreMode = rmAll;
  std::int32_t MaxSize = 0;  // volume size limit for BackupFiles; 0: no limit
  bool SetArchiveFlag = false;
  bool RestoreFullPath = false;
  bool SaveFileID = false;

  TProgressEvent OnProgress;
  TNeedDiskEvent OnNeedDisk;
  TRestoreFileEvent OnRestoreFile;
  TFileRestoredEvent OnFileRestored;
  TBackupErrorEvent OnError;

  // Packs the files `list` selects into `archive_name` (its first volume) or,
  // for ":STREAM", into the stream of BackupToStream. True only when the
  // archive was completed.
  bool BackupFiles(const std::vector<std::string>& list, const std::string& archive_name);
  // A single-volume archive at the stream's position; false for no stream.
  // Never throws; MaxSize reads 0 afterwards.
  bool BackupToStream(const std::vector<std::string>& list, platform::Stream* stream);
  // Unpacks `ArchiveName` (or, for ":STREAM", the stream of RestoreFromStream)
  // into `folder`; an empty folder writes every file back to its stored path.
  bool RestoreFiles(const std::string& archive_name, std::string folder);
  // Never throws.
  bool RestoreFromStream(platform::Stream* stream, const std::string& folder);
  void ReportError(std::int32_t code);

  // Appends to `selection` the files one list entry selects: a mask, with
  // " /s" after it to search subfolders first.
  void CollectFiles(const std::string& entry, const std::string& archive_name,
                    std::vector<std::string>& selection) const;

  // Why the last stream operation failed, when it failed by an exception
  // (which it reports nowhere else); empty otherwise.
  const std::string& FailureText() const { return failure_text_; }
  std::int32_t ErrorCode() const { return error_code_; }

 private:
  class Packer;
  class Unpacker;

  // Runs a stream job: an exception becomes false, its text FailureText().
  bool RunCatching(const std::function<bool()>& job);
  // Stops the running job, keeping the first failure's code.
  void Fail(std::int32_t code);
  void RaiseProgress(const std::string& filename, TPercentage percent);
  TPercentage PercentDone() const;
  // Asks for disk `number`; false when the user cancels.
  bool AskForDisk(int number);

  platform::UserInteraction& ui_;
  TBackupMode backup_mode_ = bmAll;

  // Operation state, shared by packing and unpacking.
  std::int32_t file_count_ = 0;
  std::int64_t total_size_ = 0;
  std::int64_t bytes_done_ = 0;
  std::string current_file_;
  bool continue_flag_ = true;
  std::int32_t error_code_ = 0;
  platform::Stream* restore_stream_ = nullptr;
  platform::Stream* backup_stream_ = nullptr;
  std::string failure_text_;

  // The two block buffers every job moves its data through.
  std::unique_ptr<unsigned char[]> chunk_;
  std::unique_ptr<unsigned char[]> block_;
};

}  // namespace qs::backup
