#include "cli/package_access.h"

#include <strings.h>

#include "components/backup/backup_file.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/terminal_interaction.h"

namespace qs::cli {

bool IsVolumeFile(const std::string& path) {
  return platform::FileSize(path) >= static_cast<std::int64_t>(quillstone::kVolumeHeaderSize) &&
         quillstone::ReadVolumeHeader(path).IsVolume();
}

// Joins the set whose first volume is `first_path` into `package_path`,
// checking every volume on the way.
quillstone::VolumeHeader JoinSet(const std::string& first_path, const std::string& package_path) {
  quillstone::VolumeHeader first = quillstone::ReadVolumeHeader(first_path);
  if (first.VolumeNumber != 1) {
    throw Error(first_path + " is volume " + std::to_string(first.VolumeNumber) +
                " of its set; give the first volume");
  }
  quillstone::CheckPackageName(first.PackageName);
  if (first.VolumeCount < 1) {
    throw Error(first_path + " says its set has " + std::to_string(first.VolumeCount) + " volumes; it is damaged");
  }
  std::string folder = platform::FolderPart(first_path);
  std::vector<std::string> paths;
  for (std::int64_t n = 1; n <= first.VolumeCount; ++n) {
    std::string path = folder + quillstone::VolumeFileName(first.PackageName, n);
    if (!platform::FileExists(path)) {
      throw Error("Volume " + std::to_string(n) + " of the set, " + path + ", is missing");
    }
    paths.push_back(path);
  }
  quillstone::JoinVolumes(paths, first.SetStamp, package_path);
  // Every volume but the last is cut to the same size.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::int64_t size = platform::FileSize(paths[i]);
    bool fits = i + 1 < paths.size() ? size == platform::FileSize(paths[0]) : size <= platform::FileSize(paths[0]);
    if (!fits) throw Error(paths[i] + " is " + std::to_string(size) + " bytes long, unlike the set's other volumes");
  }
  return first;
}

// Staging files are looked up by name without regard to letter case.
std::string FindExtracted(const std::string& folder, const std::string& name) {
  for (const auto& entry : platform::ListDirectory(folder)) {
    if (!entry.is_directory && ::strcasecmp(entry.name.c_str(), name.c_str()) == 0) return folder + entry.name;
  }
  throw Error("The package's archive holds no file named \"" + name + "\"");
}

// Opens the archive at the position of `package` and unpacks it into `folder`.
void Extract(platform::FileStream& package, const std::string& shown_name, const std::string& folder) {
  platform::TerminalInteraction ui(false);
  backup::TBackupFile engine(ui);
  std::string reported;
  engine.OnError = [&reported](backup::TBackupFile&, std::int32_t, const std::string& message) {
    reported = message;
  };
  if (!engine.RestoreFromStream(&package, folder)) {
    std::string why = !engine.FailureText().empty() ? engine.FailureText() : reported;
    throw Error("Cannot unpack the archive of " + shown_name + ": " + why);
  }
}

}  // namespace qs::cli
