// Cutting the finished package into volumes and, for drive A:, copying them
// disk by disk with the user changing disks in between.

#include <chrono>

#include "components/Quillstone/quillstone.h"
#include "components/Quillstone/volume_files.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"

namespace qs::quillstone {

namespace {

// Why a copy to the disk failed, by Windows error code.
std::string CopyFailureReason(int code) {
  // Each message ends in a comma because the caller appends its retry question right after it; any
  // code not listed falls to the default.
  switch (code) {
    case 5:
    case 30: return "磁盘写错误，磁盘损坏，";
    case 19: return "A 盘被写保护，";
    case 21:
    case 107: return "未插入磁盘，";
    case 31: return "磁盘写错误，";
    case 39:
    case 112: return "磁盘空间满，";
    case 82: return "不能在 A 盘创建文件，";
    case 1124: return "未知错误，";
    case 1393: return "磁盘被损坏，";
    default: return "其他错误，";
  }
}

}  // namespace

void TQuillstone::CheckVolumeSettings() const {
  CheckPackageName(BackUpFileName);
  // With a package size of zero only the pack-size check can throw; the plan itself is discarded.
  quillstone::PlanVolumes(0, PackSize);  // refuses a PackSize no volume can have
}

bool TQuillstone::WriteVolumes() {
  std::string package_path = spool_folder_ + BackUpFileName;
  VolumePlan plan = quillstone::PlanVolumes(platform::FileSize(package_path), PackSize);
  // This runs outside the try, so a set of too many volumes or a refused name leaves as an Error.
  // Every header gets the same stamp, the current time as an OLE date.
  volume_table_ = MakeVolumeTable(plan, platform::ToOleDate(std::chrono::system_clock::now()), BackUpFileName);
  try {
    written_files_ = quillstone::SplitPackage(package_path, volume_table_, volume_folder_);
  } catch (const Error& error) {
    ui_.ShowMessage(error.what(), kMessageCaption, platform::MessageIcon::kError, platform::MessageButtons::kOk);
    return false;
  }
  // Outside floppy mode, the split volumes in volume_folder_ are the result.
  return !floppy_mode_ || CopyVolumesToFloppies();
}

bool TQuillstone::CopyVolumesToFloppies() {
  StringList copied;
  for (std::size_t n = 1; n <= volume_table_.size(); ++n) {
    std::string name = VolumeFileName(BackUpFileName, static_cast<std::int64_t>(n));
    // Repeats the prompt for disk n until a copy succeeds; cancelling either box ends the whole
    // job with false.
    for (;;) {
      auto answer = ui_.ShowMessage("请在 A:\\ 驱中放一张空白软盘，然后按确定按钮",
                                    "拷贝第 " + std::to_string(n) + " 号盘", platform::MessageIcon::kInformation,
                                    platform::MessageButtons::kOkCancel);
      if (answer != platform::MessageResult::kOk) return false;
      int code = platform::CopyFile(volume_folder_ + name, dest_folder_ + name, false);
      if (code == 0) break;
      ui_.Beep();
      auto retry = ui_.ShowMessage("拷贝失败: " + CopyFailureReason(code) + "重新拷贝吗？", "错误",
                                   platform::MessageIcon::kWarning, platform::MessageButtons::kOkCancel);
      if (retry != platform::MessageResult::kOk) return false;
    }
    copied.push_back(dest_folder_ + name);
  }
  // Replaced only after every disk was written, so a cancelled run leaves written_files_ listing
  // the split files.
  written_files_ = copied;
  return true;
}

}  // namespace qs::quillstone
