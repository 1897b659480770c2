// Bringing the volumes of a set into the work folder, from the folder of the
// chosen volume or disk by disk from drive A:, and joining them back into the
// package in the spool folder.

#include <cstdio>
#include <vector>

#include "components/Quillstone/quillstone.h"
#include "components/Quillstone/volume_files.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/removable_media.h"
#include "platform/stream.h"

namespace qs::quillstone {

namespace {

// The header at the start of `path`, or a header without magic when the file
// is shorter than one. An unreadable file throws.
VolumeHeader ReadHeaderIfLongEnough(const std::string& path) {
  platform::FileStream file(path, platform::FileStream::Mode::kRead);
  VolumeHeaderBytes bytes{};
  if (file.Size() < static_cast<std::int64_t>(bytes.size())) return {};
  platform::ReadExact(file, bytes.data(), bytes.size());
  return Unpack(bytes);
}

// A table of `volume_count` empty entries, to be filled from the headers
// found. Throws Error for a count no set can have.
std::vector<VolumeHeader> EmptyVolumeTable(std::int16_t volume_count, const std::string& package_name) {
  if (volume_count < 1) {
    throw Error("The first volume of " + package_name + " says its set has " + std::to_string(volume_count) +
                " volumes; it is damaged or no volume, so choose the first volume of a complete set");
  }
  return std::vector<VolumeHeader>(static_cast<std::size_t>(volume_count));
}

// Why the file `path` on the disk is not volume `number` of the set, or ""
// when it is; `header` receives its header. `set_stamp` is null until
// volume 1, which fixes the set, has been accepted.
std::string CheckFloppyVolume(const std::string& path, std::size_t number, const double* set_stamp,
                              VolumeHeader& header) {
  std::string n = std::to_string(number);
  if (!platform::FileExists(path)) return "没有发现备份数据 " + n + " 号盘, ";
  try {
    header = ReadVolumeHeader(path);
  } catch (const Error&) {
    return "读备份数据 " + n + " 号盘错误, ";
  }
  if (set_stamp != nullptr && header.SetStamp != *set_stamp) return "备份数据 " + n + " 号盘序列号错误, ";
  // A first volume that counts no volumes is the first volume of no set.
  bool is_volume_n = header.IsVolume() && static_cast<std::size_t>(header.VolumeNumber) == number &&
                     (number >= 2 || header.VolumeCount >= 1);
  if (!is_volume_n) return "不是备份数据 " + n + " 号盘, ";
  return {};
}

}  // namespace

void TQuillstone::CollectVolumesFromFolder(const std::string& folder) {
  // The name comes from a header; it must not lead a copy out of WorkFolder.
  CheckPackageName(BackUpFileName);
  volume_table_ = EmptyVolumeTable(first_header_.VolumeCount, BackUpFileName);
  for (const platform::DirEntry& entry : platform::ListDirectory(folder)) {
    std::string path = folder + entry.name;
    if (entry.is_directory || entry.hidden || !platform::FileExists(path)) continue;
    if (!IsVolumeCandidate(BackUpFileName, entry.name)) continue;
    VolumeHeader header = ReadHeaderIfLongEnough(path);
    // A number outside the set belongs to no volume the join will look for.
    bool in_set = header.IsVolume() && header.SetStamp == first_header_.SetStamp &&
                  header.VolumeNumber >= 1 && static_cast<std::size_t>(header.VolumeNumber) <= volume_table_.size();
    if (in_set) volume_table_[static_cast<std::size_t>(header.VolumeNumber - 1)] = header;
    if (platform::CopyFile(path, work_folder_ + entry.name, false) != 0) throw Error("拷贝失败!");
  }
}

bool TQuillstone::CollectVolumesFromFloppy() {
  CheckPackageName(BackUpFileName);
  std::string disk_folder = platform::FolderPart(platform::MapDriveA(source_file_));
  volume_table_.assign(1, VolumeHeader{});
  std::size_t volume_count = 1;
  for (std::size_t n = 1; n <= volume_count;) {
    if (n >= 2) {
      auto answer = ui_.ShowMessage("请在 A:\\ 驱中放入 " + std::to_string(n) + " 号数据盘。", "恢复数据",
                                    platform::MessageIcon::kWarning, platform::MessageButtons::kYesNo);
      if (answer != platform::MessageResult::kYes) return true;
    }
    std::string name = VolumeFileName(BackUpFileName, static_cast<std::int64_t>(n));
    VolumeHeader header;
    const double* set_stamp = n >= 2 ? &volume_table_[0].SetStamp : nullptr;
    std::string reason = CheckFloppyVolume(disk_folder + name, n, set_stamp, header);
    bool copied = reason.empty() && platform::CopyFile(disk_folder + name, work_folder_ + name, false) == 0;
    if (copied) {
      if (n == 1) {
        volume_table_ = EmptyVolumeTable(header.VolumeCount, BackUpFileName);
        volume_count = volume_table_.size();
      }
      volume_table_[n - 1] = header;
      ++n;
      continue;
    }
    auto retry = ui_.ShowMessage("拷贝失败: " + reason + "重新拷贝吗？", "错误", platform::MessageIcon::kWarning,
                                 platform::MessageButtons::kOkCancel);
    if (retry != platform::MessageResult::kOk) return false;
  }
  return true;
}

bool TQuillstone::JoinVolumes() {
  CheckPackageName(BackUpFileName);
  std::string package_path = spool_folder_ + BackUpFileName;
  platform::FileStream package(package_path, platform::FileStream::Mode::kCreate);
  try {
    for (std::size_t n = 1; n <= volume_table_.size(); ++n) {
      std::string copy = work_folder_ + VolumeFileName(BackUpFileName, static_cast<std::int64_t>(n));
      const VolumeHeader& entry = volume_table_[n - 1];
      if (!entry.IsVolume() || !platform::FileExists(copy)) {
        throw Error("Volume " + std::to_string(n) + " of " + BackUpFileName + " (" + platform::FileNamePart(copy) +
                    ") was not found among the volumes collected; bring the complete set together and try again");
      }
      AppendVolumeBody(copy, n, volume_table_.size(), entry.SetStamp, package);
      std::remove(copy.c_str());
    }
    package.Close();
  } catch (const Error& error) {
    // A package without all its volumes must never be unpacked.
    std::remove(package_path.c_str());
    ui_.ShowMessage(error.what(), kMessageCaption, platform::MessageIcon::kError, platform::MessageButtons::kOk);
    return false;
  }
  return true;
}

}  // namespace qs::quillstone
