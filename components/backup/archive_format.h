#pragma once
// Constants of the archive stream. docs/archive-format.md describes the
// layout byte by byte; everything here is named there.

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace qs::backup {

// Source data is cut into chunks of this size; no block payload is larger.
inline constexpr std::size_t kBlockSize = 16384;
// Every block group starts with "EC2" and a zero byte.
inline constexpr char kBlockGroupMarker[4] = {'E', 'C', '2', '\0'};
// A volume-change record: this prefix and the next volume's three digits.
inline constexpr const char* kNextDiskPrefix = "NEXT:DISK";
inline constexpr std::int32_t kNextDiskNameLength = 12;
// The name of the file-ID list entry.
inline constexpr const char* kFileListName = "FILE:LIST";
// The archive name that makes the engine use the caller's stream.
inline constexpr const char* kStreamName = ":STREAM";
// Volume numbers have three digits.
inline constexpr int kMaxVolumes = 999;
// A volume takes no further block once its position reaches MaxSize minus this.
inline constexpr std::int64_t kVolumeReserve = 100 + static_cast<std::int64_t>(kBlockSize);
// No writer stores a name this long; a longer one is a damaged archive.
inline constexpr std::int32_t kMaxNameLength = 65536;

// Error codes kept by the engine and reported once at the end of a job.
inline constexpr std::int32_t kErrorCannotReadFile = 1;
inline constexpr std::int32_t kErrorOverwriteFailed = 2;
inline constexpr std::int32_t kErrorCannotReadArchive = 3;
inline constexpr std::int32_t kErrorCannotWriteArchive = 4;
inline constexpr std::int32_t kErrorInvalidArchive = 5;
inline constexpr std::int32_t kErrorCompression = 6;
inline constexpr std::int32_t kErrorFileIdTemp = 7;

// Damage the engine will not read past: an oversized block or name, a
// path that leads out of the target folder. It leaves the unpacking job at
// once instead of being kept as a code.
class CorruptArchiveError : public Error {
 public:
  using Error::Error;
};

// The English message of a code; empty outside 1 to 7.
std::string ErrorMessage(std::int32_t code);

// The file name of volume `number` (2 to 999) of an archive: its extension
// replaced by "." and the three digits.
std::string VolumeName(const std::string& archive_name, int number);
// The three digits of a volume number, with leading zeros.
std::string VolumeDigits(int number);

}  // namespace qs::backup
