/*
 * Turns one chunk of up to kBlockSize bytes into a self-contained zlib stream in a kBlockSize
 * buffer, or falls back to the raw chunk with a negative length when the stream does not fit. A
 * compressed stream is inflated back with one call. Both directions use a 15-bit window with the
 * zlib header and Adler-32 trailer.
 */
#include "components/backup/block_codec.h"

#include <zlib.h>

namespace qs::backup {

EncodedBlock EncodeBlock(const unsigned char* chunk, std::size_t size, int zlib_level,
                         unsigned char* out) {
  EncodedBlock block;
  z_stream stream{};
  if (deflateInit2(&stream, zlib_level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return block;
  stream.next_in = const_cast<unsigned char*>(chunk);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(kBlockSize);
  int result = deflate(&stream, Z_FINISH);
  std::size_t produced = kBlockSize - stream.avail_out;
  deflateEnd(&stream);
  // With Z_FINISH, Z_STREAM_END means the whole stream fit and Z_OK means out filled first; any
  // other result leaves ok false.
  if (result == Z_STREAM_END) {
    block = {true, static_cast<std::int32_t>(produced), out, produced};
  } else if (result == Z_OK) {
    // The stream did not fit the block: store the chunk as it is.
    block = {true, -static_cast<std::int32_t>(size), chunk, size};
  }
  return block;
}

DecodedBlock DecodeBlock(const unsigned char* payload, std::size_t size, unsigned char* out) {
  DecodedBlock block;
  z_stream stream{};
  if (inflateInit2(&stream, 15) != Z_OK) return block;
  stream.next_in = const_cast<unsigned char*>(payload);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(kBlockSize);
  int result = inflate(&stream, Z_NO_FLUSH);
  block.size = kBlockSize - stream.avail_out;
  // Only negative zlib codes count as failure.
  block.ok = result >= 0;
  block.ended = result == Z_STREAM_END;
  inflateEnd(&stream);
  return block;
}

}  // namespace qs::backup
