#include "components/backup/archive_format.h"

#include "platform/file_system.h"

namespace qs::backup {

std::string ErrorMessage(std::int32_t code) {
  switch (code) {
    case kErrorCannotReadFile: return "Cannot read file";
    case kErrorOverwriteFailed: return "Overwriting file failed";
    case kErrorCannotReadArchive: return "Cannot read archive";
    case kErrorCannotWriteArchive: return "Cannot write to archive";
    case kErrorInvalidArchive: return "Invalid archive type";
    case kErrorCompression: return "Compression error";
    case kErrorFileIdTemp: return "Cannot create temporary file to save the file IDs";
    default: return "";
  }
}

std::string VolumeDigits(int number) {
  std::string digits = "00" + std::to_string(number);
  return digits.substr(digits.size() - 3);
}

std::string VolumeName(const std::string& archive_name, int number) {
  return platform::ChangeFileExt(archive_name, "." + VolumeDigits(number));
}

}  // namespace qs::backup
