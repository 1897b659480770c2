// The restore job: the package (joined from its volumes when it is a set)
// is unpacked into the work folder, then every saved result set goes back
// into its table, all in one transaction.

#include <algorithm>
#include <memory>
#include <vector>

#include "components/Quillstone/package_format.h"
#include "components/Quillstone/quillstone.h"
#include "components/Quillstone/quillstone_helpers.h"
#include "dataaccess/connection.h"
#include "dataaccess/dataset.h"
#include "dataaccess/query.h"
#include "dataaccess/variant.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/job_lock.h"
#include "platform/removable_media.h"
#include "platform/stream.h"
#include "platform/temp_folder.h"

namespace qs::quillstone {

namespace {

constexpr const char* kRestoreFailed = "数据恢复失败！";

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Staging files are looked up by name without regard to letter case.
std::string FindStagingFile(const std::string& folder, const std::string& name) {
  for (const auto& entry : platform::ListDirectory(folder)) {
    if (!entry.is_directory && SameIgnoringCase(entry.name, name)) return folder + entry.name;
  }
  return folder + name;  // the load then names the missing file
}

// A line of the table map is only ever a file name inside the work folder.
std::string ExportFileName(const std::string& line) {
  auto cut = line.find_last_of("/\\:");
  std::string name = cut == std::string::npos ? line : line.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") {
    throw Error("The package's table map names no export file on the line \"" + line + "\"");
  }
  return name;
}

// One saved statement, paired by position with its export and its table.
struct SavedTable {
  std::string statement;
  std::string export_path;
  std::string table;          // the connection's own spelling
  std::string where;          // the saved condition, "Where ..." or empty
  std::vector<std::size_t> target_column;  // per saved column
};

// Runs `step` inside a savepoint; a failure undoes the step alone.
template <typename Step>
bool InSavepoint(data::Connection& connection, Step step) {
  connection.Savepoint("qs_step");
  try {
    step();
  } catch (const Error&) {
    connection.RollbackToSavepoint("qs_step");
    connection.ReleaseSavepoint("qs_step");
    return false;
  }
  connection.ReleaseSavepoint("qs_step");
  return true;
}

// A saved record's values, in saved column order.
using Record = std::vector<data::Variant>;

// A savepoint per record costs two statements more per record, more than the
// insert itself. Records therefore go in together, under one savepoint per
// group; only a group that fails is undone and posted again record by record,
// so a record that cannot be posted is still discarded alone. The group is
// held in memory.
constexpr std::size_t kRecordsPerSavepoint = 500;

void PostRecord(data::DataSet& target, const SavedTable& saved, const Record& record) {
  target.Append();
  for (std::size_t k = 0; k < saved.target_column.size(); ++k) {
    target.Fields(saved.target_column[k]).SetAsVariant(record[k]);
  }
  target.Post();
}

// Posts `records` into `target`; for each, whether it went in.
std::vector<bool> PostRecords(data::Connection& connection, data::DataSet& target, const SavedTable& saved,
                              const std::vector<Record>& records) {
  bool all_posted = InSavepoint(connection, [&] { target.PostRows(saved.target_column, records); });
  if (all_posted || records.size() == 1) return std::vector<bool>(records.size(), all_posted);
  std::vector<bool> posted;
  for (const Record& record : records) {
    bool went_in = InSavepoint(connection, [&] { PostRecord(target, saved, record); });
    if (!went_in) target.Cancel();
    posted.push_back(went_in);
  }
  return posted;
}

}  // namespace

bool TQuillstone::Restore(const std::string& file_name) {
  if (CheckSettings()) return false;
  platform::JobLock lock(platform::PrivateTempFolder());
  if (!UnpackPackage(file_name)) return false;
  ImportTables();
  ClearFolder(work_folder_);
  return true;
}

bool TQuillstone::UnpackPackage(const std::string& file_name) {
  source_file_ = file_name;
  floppy_mode_ = platform::IsOnDriveA(file_name);
  std::string source = floppy_mode_ ? platform::MapDriveA(file_name) : file_name;
  {
    platform::FileStream file(source, platform::FileStream::Mode::kRead);
    first_header_ = VolumeHeader{};
    if (file.Size() >= static_cast<std::int64_t>(kVolumeHeaderSize)) {
      VolumeHeaderBytes bytes{};
      platform::ReadExact(file, bytes.data(), bytes.size());
      first_header_ = Unpack(bytes);
    }
  }
  if (platform::DirectoryExists(work_folder_)) ClearFolder(work_folder_);
  platform::ForceDirectories(work_folder_);

  bool joined = true;
  std::string package = source;
  if (first_header_.IsVolume()) {
    if (first_header_.VolumeCount < 1) {
      throw Error("The volume " + source + " belongs to a set of " + std::to_string(first_header_.VolumeCount) +
                  " volumes: its header is damaged; restore from another copy");
    }
    IsDevide = true;
    // The name comes from the file: only its file part may name files here.
    BackUpFileName = first_header_.PackageName.substr(first_header_.PackageName.find_last_of("/\\:") + 1);
    CheckPackageName(BackUpFileName);
    if (floppy_mode_) {
      CollectVolumesFromFloppy();
    } else {
      volume_table_.assign(static_cast<std::size_t>(first_header_.VolumeCount), VolumeHeader{});
      std::string folder = platform::FolderPart(source);
      CollectVolumesFromFolder(folder.empty() ? "./" : folder);
    }
    joined = JoinVolumes();
    package = spool_folder_ + BackUpFileName;
    source_file_ = package;
  } else {
    IsDevide = false;
    BackUpFileName = platform::FileNamePart(source);
  }
  bool unpacked = joined && UnpackArchive(package);
  if (IsDevide) ::unlink(package.c_str());
  return unpacked;
}

bool TQuillstone::UnpackArchive(const std::string& package_path) {
  platform::FileStream package(package_path, platform::FileStream::Mode::kRead);
  std::string failure;
  try {
    SeekArchive(package, package_path);
    if (archiver_.RestoreFromStream(&package, work_folder_)) return true;
    failure = archiver_.FailureText();
  } catch (const Error& error) {
    failure = error.what();
  }
  // The engine has reported a failure it kept as a code itself.
  if (!failure.empty()) {
    ui_.ShowMessage(failure, kMessageCaption, platform::MessageIcon::kError, platform::MessageButtons::kOk);
  }
  return false;
}

void TQuillstone::ImportTables() {
  StringList statements;
  for (const auto& line : platform::LoadLinesFromFile(FindStagingFile(work_folder_, kSqlFileName))) {
    statements.push_back(platform::FromAnsi(line));
  }
  table_map_ = platform::LoadLinesFromFile(FindStagingFile(work_folder_, kTableMapFileName));

  data::Connection& connection = *ADOConnection;
  std::vector<SavedTable> tables;
  std::int64_t total = 0;
  try {
    // Everything is checked before the first table changes.
    if (statements.size() > table_map_.size()) {
      throw Error("the package holds " + std::to_string(statements.size()) + " statements but only " +
                  std::to_string(table_map_.size()) + " exports");
    }
    for (std::size_t i = 0; i < statements.size(); ++i) {
      if (FindKeyword("from", statements[i]) == 0) {
        throw Error("the saved statement \"" + statements[i] + "\" names no table (it has no \"from\")");
      }
      SavedTable saved;
      saved.statement = statements[i];
      saved.export_path = FindStagingFile(work_folder_, ExportFileName(table_map_[i]));
      std::string name = ParseSQLList({statements[i]}, SqlPart::kTableNames).front();
      saved.where = ParseSQLList({statements[i]}, SqlPart::kWhereClauses).front();
      auto table = connection.FindTable(name);
      if (!table) throw Error("\"" + name + "\" is not a table of the database");
      saved.table = *table;

      data::DataSet source(connection);
      source.LoadFromFile(saved.export_path);
      total += source.RecordCount();
      data::DataSet target(connection);
      target.SetCommandText("select * from " + data::QuoteIdentifier(saved.table) + " where 1 = 0");
      target.Open();
      for (std::size_t k = 0; k < source.FieldCount(); ++k) {
        const std::string& column = source.Fields(k).FieldName();
        std::size_t match = target.FieldCount();
        for (std::size_t t = 0; t < target.FieldCount(); ++t) {
          if (SameIgnoringCase(target.Fields(t).FieldName(), column)) match = t;
        }
        if (match == target.FieldCount()) {
          throw Error("the saved column \"" + column + "\" has no column of that name in table \"" + saved.table +
                      "\"");
        }
        saved.target_column.push_back(match);
      }
      tables.push_back(std::move(saved));
    }
  } catch (const Error& error) {
    throw Error(std::string(kRestoreFailed) + " " + error.what());
  }

  last_restore_ = RestoreSummary{};
  connection.BeginTransaction();
  try {
    data::Command command(connection);
    auto run = [&](const std::string& sql) {
      InSavepoint(connection, [&] {
        command.SetCommandText(sql);
        command.Execute();
      });
    };
    if (!AutoDel) {
      for (const auto& sql : del_sql_strings_) run(sql);
    }
    std::int64_t done = 0;
    for (const auto& saved : tables) {
      std::string quoted = data::QuoteIdentifier(saved.table);
      if (AutoDel) run("delete from " + quoted + (saved.where.empty() ? "" : " " + saved.where));
      data::DataSet target(connection);
      target.SetCommandText("select * from " + quoted + " where 1 = 0");
      target.Open();
      data::DataSet source(connection);
      source.LoadFromFile(saved.export_path);
      std::vector<Record> group;
      auto post_group = [&] {
        if (group.empty()) return;
        for (bool posted : PostRecords(connection, target, saved, group)) {
          ++done;
          ++(posted ? last_restore_.records_put_back : last_restore_.records_discarded);
          ReportRatio(total == 0 ? 100 : static_cast<int>(done * 100 / total));
        }
        group.clear();
      };
      for (source.First(); !source.Eof(); source.Next()) {
        Record& record = group.emplace_back();
        for (std::size_t k = 0; k < source.FieldCount(); ++k) record.push_back(source.Fields(k).AsVariant());
        if (group.size() == kRecordsPerSavepoint) post_group();
      }
      post_group();
      target.Close();
      source.Close();
      connection.MoveSequencesPastRows(saved.table);
      last_restore_.tables.push_back(saved.table);
    }
    connection.Commit();
  } catch (const Error& error) {
    connection.Rollback();
    last_restore_ = RestoreSummary{};
    throw Error(std::string(kRestoreFailed) + " " + error.what());
  }
}

}  // namespace qs::quillstone
