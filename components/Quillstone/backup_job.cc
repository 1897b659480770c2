// The backup job: every statement's result set is saved into the work
// folder, then packed behind the package header, then cut into volumes.

#include "components/Quillstone/package_format.h"
#include "components/Quillstone/quillstone.h"
#include "components/Quillstone/quillstone_helpers.h"
#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/job_lock.h"
#include "platform/removable_media.h"
#include "platform/stream.h"
#include "platform/temp_folder.h"

namespace qs::quillstone {

namespace {

// Runs the clean-up however the job ends, an exception included.
class ClearOnExit {
 public:
  explicit ClearOnExit(const std::string& folder) : folder_(folder) {}
  ~ClearOnExit() { ClearFolder(folder_); }
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;

 private:
  // Only a reference is held, so the string must outlive this object; in Backup it is the member
  // work_folder_.
  const std::string& folder_;
};

}  // namespace

bool TQuillstone::Backup(const std::string& dest_path) {
  // A true result from CheckSettings stops the backup before anything is written.
  if (CheckSettings()) return false;
  if (dest_path.empty()) {
    ShowInfo("路径无效，请检查!");
    return false;
  }
  // Held until Backup returns.
  platform::JobLock lock(platform::PrivateTempFolder());
  written_files_.clear();
  // A destination on drive A switches on floppy mode, which maps the path and further down forces
  // splitting into volumes.
  floppy_mode_ = platform::IsOnDriveA(dest_path);
  if (IsDevide || floppy_mode_) CheckVolumeSettings();
  dest_folder_ = floppy_mode_ ? platform::MapDriveA(dest_path) : dest_path;
  // Ends with a slash so that file names can be appended directly.
  if (dest_folder_.back() != '/') dest_folder_ += '/';

  // Leftovers from an earlier run are removed, so the archive holds only this job's files.
  if (platform::DirectoryExists(work_folder_)) ClearFolder(work_folder_);
  platform::ForceDirectories(work_folder_);
  platform::ForceDirectories(dest_folder_);
  // Written into the work folder, so the ClearOnExit below also removes it.
  platform::SaveLinesToFile(ToAnsiLines(sql_strings_), work_folder_ + kSqlFileName);

  bool packed = false;
  bool written = false;
  {
    ClearOnExit clear_work_folder(work_folder_);
    ExportStatements();
    platform::SaveLinesToFile(table_map_, work_folder_ + kTableMapFileName);
    if (floppy_mode_) IsDevide = true;
    volume_folder_ = floppy_mode_ ? work_folder_ : dest_folder_;
    // When splitting, the whole package is built in the spool folder and unlinked once the volumes
    // are written; otherwise it is the final file in the destination.
    std::string package_path = (IsDevide ? spool_folder_ : dest_folder_) + BackUpFileName;
    packed = WritePackage(package_path);
    if (IsDevide) {
      // Runs even when packing failed; the result still ends false, since both flags must be true.
      written = WriteVolumes();
      ::unlink(package_path.c_str());
    } else {
      written = true;
      written_files_.push_back(package_path);
    }
  }
  return packed && written;
}

void TQuillstone::ExportStatements() {
  data::DataSet dataset(*ADOConnection);
  table_map_.clear();
  // The ratio steps evenly to 100: with 5 statements it reports 0, 25, 50, 75, 100; with one it
  // reports 100 at once.
  auto count = static_cast<int>(sql_strings_.size());
  for (int i = 0; i < count; ++i) {
    // The same dataset serves every statement, so it is closed before its command text changes.
    dataset.Close();
    dataset.SetCommandText(sql_strings_[static_cast<std::size_t>(i)]);
    dataset.Open();
    std::string name = MakeTempName(work_folder_);
    // Name i of the table map belongs to statement i; verify pairs the two lists by index.
    table_map_.push_back(name);
    dataset.SaveToFile(work_folder_ + name);
    ReportRatio(count == 1 ? 100 : i * 100 / (count - 1));
  }
}

bool TQuillstone::WritePackage(const std::string& package_path) {
  platform::FileStream package(package_path, platform::FileStream::Mode::kCreate);
  WritePackageHeader(package, ToAnsiLines(info_));
  // The archive of everything in the work folder is appended behind the header in the same stream.
  bool packed = archiver_.BackupToStream({work_folder_ + "*.*"}, &package);
  package.Close();
  // A failure that gives no text shows no message.
  if (!packed && !archiver_.FailureText().empty()) {
    ui_.ShowMessage(archiver_.FailureText(), kMessageCaption, platform::MessageIcon::kError,
                    platform::MessageButtons::kOk);
  }
  return packed;
}

}  // namespace qs::quillstone
