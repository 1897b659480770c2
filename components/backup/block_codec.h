#pragma once
// One chunk in, one block out: the pure codec under the archive engine. Every
// compressed block is a complete zlib stream, so any block inflates alone.

#include <cstddef>
#include <cstdint>

#include "components/backup/archive_format.h"

namespace qs::backup {

struct EncodedBlock {
  bool ok = false;              // false: zlib failed, nothing to write
  std::int32_t block_length = 0;  // > 0 compressed, < 0 stored
  const unsigned char* payload = nullptr;
  std::size_t payload_size = 0;
};

// Compresses `chunk` (at most kBlockSize bytes) at `zlib_level` into `out`
// (kBlockSize bytes). When the whole zlib stream does not fit, the block is
// the chunk itself with a negative length.
EncodedBlock EncodeBlock(const unsigned char* chunk, std::size_t size, int zlib_level,
                         unsigned char* out);

struct DecodedBlock {
  bool ok = false;       // false: inflate could not start or failed
  std::size_t size = 0;  // bytes produced into `out`, even on failure
  // The zlib stream reached its end, so its Adler-32 matched; a damaged
  // block can inflate without error yet stop short of its end.
  bool ended = false;
};

// Inflates a compressed payload into `out` (kBlockSize bytes) with one call;
// data beyond kBlockSize is dropped.
DecodedBlock DecodeBlock(const unsigned char* payload, std::size_t size, unsigned char* out);

}  // namespace qs::backup
