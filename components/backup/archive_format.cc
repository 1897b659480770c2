/*
 * Turns engine error codes into English messages and builds the three-digit names of further
 * archive volumes.
 */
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
  // Only the last three digits count, padded with zeros: 7 gives "007" and 1012 gives "012".
  std::string digits = std::to_string(number % 1000);
  digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

std::string VolumeName(const std::string& archive_name, int number) {
  // The whole extension is replaced, so "data.arc" with volume 3 gives "data.003".
  return platform::ChangeFileExt(archive_name, "." + VolumeDigits(number));
}

}  // namespace qs::backup
