/*
 * Sets up the work and spool folders a TQuillstone uses, copies the list properties, checks the
 * settings a job needs and passes progress on. The constructor creates the spool folder and the
 * destructor clears it, so spooled files last only as long as the component. CheckSettings returns
 * true when a setting is missing, after it has shown a message. ReportRatio stores the latest
 * percentage before it calls Procession, if one is set.
 */
#include "components/Quillstone/quillstone.h"

#include "components/Quillstone/quillstone_helpers.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace qs::quillstone {

namespace {

// The folder is checked again when a job starts, which reports an unsafe
// one; construction alone must not fail for it.
std::string TempFolderOrFallback() {
  try {
    return platform::PrivateTempFolder();
  } catch (const Error&) {
    // Uses the absolute current folder with a trailing "/", so the folder names built from it
    // below still join as paths.
    return platform::AbsolutePath(".") + "/";
  }
}

}  // namespace

TQuillstone::TQuillstone(platform::UserInteraction& ui) : ui_(ui), archiver_(ui) {
  std::string temp = TempFolderOrFallback();
  work_folder_ = temp + platform::FileNamePart(BackUpFileName) + "/";
  spool_folder_ = temp + "TempBack/";
  platform::ForceDirectories(spool_folder_);
}

TQuillstone::~TQuillstone() { ClearFolder(spool_folder_); }

void TQuillstone::SetInfo(const StringList* lines) {
  if (lines != nullptr) info_ = *lines;
}

void TQuillstone::SetSQLStrings(const StringList* lines) {
  if (lines != nullptr) sql_strings_ = *lines;
}

void TQuillstone::SetDelSQLStrings(const StringList* lines) {
  if (lines != nullptr) del_sql_strings_ = *lines;
}

void TQuillstone::ShowInfo(const std::string& text) {
  ui_.ShowMessage(text, kMessageCaption, platform::MessageIcon::kInformation, platform::MessageButtons::kOk);
}

bool TQuillstone::CheckSettings() {
  if (ADOConnection == nullptr) {
    ShowInfo("请先设置ADO连接!");
    // True means the job must stop; Restore then returns false without touching anything.
    return true;
  }
  if (BackUpFileName.empty()) {
    ShowInfo("请先设置备份包名!");
    return true;
  }
  return false;
}

void TQuillstone::ReportRatio(int ratio) {
  last_ratio_ = ratio;
  if (Procession) Procession(*this, ratio);
}

}  // namespace qs::quillstone
