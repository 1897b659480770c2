#pragma once
// TQuillstone: backs a database up into one package file (a description and
// an archive of the statements' result sets), optionally cut into volumes,
// and restores it again.
//
// Contract: one job at a time per component, on the calling thread; the
// connection and the user-interaction port are referenced, not owned, and
// must outlive the component. Jobs return false for failures they reported
// themselves and throw qs::Error for the others.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/Quillstone/volume_format.h"
#include "components/backup/backup_file.h"
#include "platform/string_list.h"
#include "platform/user_interaction.h"

namespace qs::data {
class Connection;
}

namespace qs::quillstone {

class TQuillstone;

// What the last restore put back.
struct RestoreSummary {
  std::vector<std::string> tables;  // in the order they were restored
  std::int64_t records_put_back = 0;
  std::int64_t records_discarded = 0;
};

using TRatioChangedEvent = std::function<void(TQuillstone& sender, int ratio)>;
using platform::StringList;

inline constexpr const char* kMessageCaption = "系统信息";

class TQuillstone {
 public:
  explicit TQuillstone(platform::UserInteraction& ui);
  ~TQuillstone();
  TQuillstone(const TQuillstone&) = delete;
  TQuillstone& operator=(const TQuillstone&) = delete;

  // List properties: assigning copies the lines; a null list changes nothing.
  const StringList& Info() const { return info_; }
  void SetInfo(const StringList* lines);
  const StringList& SQLStrings() const { return sql_strings_; }
  void SetSQLStrings(const StringList* lines);
  const StringList& DelSQLStrings() const { return del_sql_strings_; }
  void SetDelSQLStrings(const StringList* lines);

  bool AutoDel = true;
  std::int32_t PackSize = static_cast<std::int32_t>(kDefaultPackSize);
  std::string BackUpFileName = "Save.dat";
  data::Connection* ADOConnection = nullptr;
  bool IsDevide = true;
  TRatioChangedEvent Procession;

  // Backs up every statement of SQLStrings into DestPath (a folder).
  bool Backup(const std::string& dest_path);
  // Restores the tables saved in a package or a volume set (given by its
  // first volume). The whole import is one transaction: a restore that fails
  // or is killed part way leaves the database as it was.
  bool Restore(const std::string& file_name);

  const std::string& WorkFolder() const { return work_folder_; }
  const std::string& SpoolFolder() const { return spool_folder_; }
  const std::string& DestFolder() const { return dest_folder_; }
  const std::string& VolumeFolder() const { return volume_folder_; }
  bool FloppyMode() const { return floppy_mode_; }
  const StringList& TableMap() const { return table_map_; }
  int LastRatio() const { return last_ratio_; }
  backup::TBackupFile& Archiver() { return archiver_; }
  const std::vector<VolumeHeader>& VolumeTable() const { return volume_table_; }
  const VolumeHeader& FirstHeader() const { return first_header_; }
  const std::string& SourceFile() const { return source_file_; }
  const RestoreSummary& LastRestore() const { return last_restore_; }
  // The package files Backup left: the package, or its volumes.
  const StringList& WrittenFiles() const { return written_files_; }

  // The restore-file chooser. ReadPackageInfo is true when `file_name` is a
  // package or the first volume of a set; it never throws, and replaces Info
  // (with the description when true) and FirstHeader (with the file's first
  // 136 bytes when it has them). PreviewPackage is the chooser's preview.
  // ChooseRestoreFile returns the chosen path, empty when cancelled.
  bool ReadPackageInfo(const std::string& file_name);
  void PreviewPackage(platform::PreviewTarget& sender, const std::string& file_name);
  std::string ChooseRestoreFile();

 private:
  // True when a setting is missing; the message has been shown.
  bool CheckSettings();
  void ShowInfo(const std::string& text);
  void ReportRatio(int ratio);
  void ExportStatements();
  bool WritePackage(const std::string& package_path);
  // Refuses, before anything is written, settings no volume set can have.
  void CheckVolumeSettings() const;
  bool WriteVolumes();
  bool CopyVolumesToFloppies();

  // Restore side.
  bool UnpackPackage(const std::string& file_name);
  // Unpacks the archive behind a package's header into WorkFolder; false,
  // with the reason shown, for a file that is no readable package.
  bool UnpackArchive(const std::string& package_path);
  void ImportTables();
  // Copies the set's candidate files from `folder` (ending in "/") into
  // WorkFolder and stores the headers of the set's volumes in VolumeTable.
  void CollectVolumesFromFolder(const std::string& folder);
  // Asks for the volumes on drive A: one by one; false when the user gives up.
  bool CollectVolumesFromFloppy();
  // Builds SpoolFolder + BackUpFileName from the copies in WorkFolder; false
  // at a missing or unreadable volume.
  bool JoinVolumes();

  platform::UserInteraction& ui_;
  StringList info_;
  StringList sql_strings_;
  StringList del_sql_strings_;
  StringList table_map_;
  std::string work_folder_;
  std::string spool_folder_;
  std::string dest_folder_;
  std::string volume_folder_;
  bool floppy_mode_ = false;
  int last_ratio_ = 0;
  StringList written_files_;
  std::vector<VolumeHeader> volume_table_;
  VolumeHeader first_header_;
  std::string source_file_;
  RestoreSummary last_restore_;
  backup::TBackupFile archiver_;
  friend class VolumeReaderTest;
};

}  // namespace qs::quillstone
