/*
 * Implements the helpers of TBackupFile: the zlib level of a setting, error reporting through
 * OnError or a message box, the first-failure error code, percentage progress and disk prompts.
 */
#include "components/backup/backup_file.h"

#include <algorithm>

namespace qs::backup {

int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case clFastest: return 1;
    case clNone: return 0;
    // -1 is zlib's default-compression level; a value outside the enum falls through to level 1,
    // the same as clFastest.
    case clDefault: return -1;
    case clMax: return 9;
  }
  return 1;
}

TBackupFile::TBackupFile(platform::UserInteraction& ui)
    : ui_(ui),
      chunk_(std::make_unique<unsigned char[]>(kBlockSize)),
      block_(std::make_unique<unsigned char[]>(kBlockSize)) {}

TBackupFile::~TBackupFile() = default;

void TBackupFile::SetBackupMode(TBackupMode mode) {
  // Only a switch into incremental mode sets the flag; leaving that mode does not clear it.
  if (mode == bmIncremental && backup_mode_ != bmIncremental) SetArchiveFlag = true;
  backup_mode_ = mode;
}

void TBackupFile::ReportError(std::int32_t code) {
  std::string message = ErrorMessage(code);
  if (OnError) {
    OnError(*this, code, message);
  } else {
    ui_.ShowMessage(message, "", platform::MessageIcon::kError, platform::MessageButtons::kOk);
  }
}

bool TBackupFile::RunCatching(const std::function<bool()>& job) {
  try {
    return job();
  } catch (const std::exception& error) {
    failure_text_ = error.what();
    return false;
  }
}

void TBackupFile::Fail(std::int32_t code) {
  continue_flag_ = false;
  // Later failures keep the first code, which is the one reported at the end.
  if (error_code_ == 0) error_code_ = code;
}

TPercentage TBackupFile::PercentDone() const {
  // An empty or outgrown total says nothing about the remaining work.
  if (total_size_ <= 0) return 100;
  // For example, 50 bytes done of 200 gives 25; more bytes done than the total still gives 100.
  return static_cast<TPercentage>(std::min<std::int64_t>(100, bytes_done_ * 100 / total_size_));
}

void TBackupFile::RaiseProgress(const std::string& filename, TPercentage percent) {
  if (OnProgress) OnProgress(*this, filename, percent, continue_flag_);
}

bool TBackupFile::AskForDisk(int number) {
  if (OnNeedDisk) {
    // The handler gets continue_flag_ by reference and decides the result by setting it.
    OnNeedDisk(*this, static_cast<std::uint16_t>(number), continue_flag_);
  } else {
    auto answer = ui_.ShowMessage(
        "Please insert disk " + std::to_string(number) + " and click OK to continue.", "",
        platform::MessageIcon::kInformation, platform::MessageButtons::kOkCancel);
    continue_flag_ = answer == platform::MessageResult::kOk;
  }
  return continue_flag_;
}

}  // namespace qs::backup
