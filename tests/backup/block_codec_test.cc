/*
 * Tests the single-block codec on its own. EncodeBlock turns one chunk of at most kBlockSize bytes
 * into either a zlib stream with a positive length or the raw chunk with a negative length, and
 * DecodeBlock inflates one payload into a buffer of kBlockSize bytes. The helpers wrap the
 * pointer-based calls in strings. Plain zlib uncompress then checks that each compressed payload
 * is a complete stream that any reader could inflate.
 */
#include "components/backup/block_codec.h"

#include "components/backup/backup_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace qs::backup {
namespace {

// A fixed seed gives the same bytes on every run, so the incompressible cases are repeatable;
// mt19937 output cut to a char does not deflate.
std::string RandomBytes(std::size_t size, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

struct Encoded {
  std::int32_t length;
  std::string payload;
};

// The payload is copied into a string before returning, so the result does not depend on the local
// out buffer; the sign of block_length tells stored from compressed.
Encoded Encode(const std::string& chunk, TCompressionLevel level) {
  unsigned char out[kBlockSize];
  auto block = EncodeBlock(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size(),
                           ZlibLevel(level), out);
  EXPECT_TRUE(block.ok);
  return {block.block_length,
          std::string(reinterpret_cast<const char*>(block.payload), block.payload_size)};
}

// The destination is capped at kBlockSize, so a payload that is not a full stream, or that expands
// past one block, fails the EXPECT_EQ.
std::string PlainInflate(const std::string& payload) {
  std::string out(kBlockSize, '\0');
  uLongf size = kBlockSize;
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(payload.data()), payload.size()),
            Z_OK);
  out.resize(size);
  return out;
}

TEST(BlockCodec, ChoosesCompressedOrStoredByWhatFits) {
  std::string text;
  while (text.size() < kBlockSize) text += "line of a table export, id=42; ";
  text.resize(kBlockSize);
  // In these cases only a full-size chunk is ever stored, either because it would not shrink or
  // because the level is clNone. A shorter chunk is compressed even at clNone, or when it grows;
  // 3616 is the tail of a 20000-byte file (20000 - 16384).
  struct Case {
    const char* what;
    std::string chunk;
    TCompressionLevel level;
    bool stored;
  } cases[] = {
      {"compressible full chunk", text, clFastest, false},
      {"compressible at max", text, clMax, false},
      {"incompressible full chunk", RandomBytes(kBlockSize), clFastest, true},
      {"any full chunk at clNone", text, clNone, true},
      {"short incompressible chunk fits as a longer stream", RandomBytes(100), clFastest, false},
      {"short chunk at clNone", std::string(3616, 'x'), clNone, false},
  };
  // Stored cases must give minus the chunk size, for example -16384 for a full random chunk;
  // compressed cases must give exactly the payload size.
  for (const auto& c : cases) {
    Encoded block = Encode(c.chunk, c.level);
    if (c.stored) {
      EXPECT_EQ(block.length, -static_cast<std::int32_t>(c.chunk.size())) << c.what;
      EXPECT_EQ(block.payload, c.chunk) << c.what;
    } else {
      EXPECT_EQ(block.length, static_cast<std::int32_t>(block.payload.size())) << c.what;
      EXPECT_EQ(PlainInflate(block.payload), c.chunk) << c.what << ": a complete zlib stream";
    }
  }
  // Shows that the short random case really did grow past 100 bytes and was still written as a
  // stream.
  EXPECT_GT(Encode(RandomBytes(100), clFastest).payload.size(), 100u);
}

TEST(BlockCodec, DecodesOneBlockAndKeepsToItsBuffer) {
  unsigned char out[kBlockSize];
  // 3 * kBlockSize bytes inflate to more than out can hold; decoding must stop at kBlockSize
  // rather than write past the buffer.
  std::string big(3 * kBlockSize, 'z');  // never written by our packer
  uLongf size = compressBound(big.size());
  std::string payload(size, '\0');
  compress(reinterpret_cast<Bytef*>(payload.data()), &size, reinterpret_cast<const Bytef*>(big.data()),
           big.size());
  auto decoded = DecodeBlock(reinterpret_cast<const unsigned char*>(payload.data()), size, out);
  EXPECT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.size, kBlockSize);

  // A zlib header followed by text that is not deflate data must give ok == false, not partial
  // output.
  std::string garbage = "\x78\x01garbage that is no deflate data";
  decoded = DecodeBlock(reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size(), out);
  EXPECT_FALSE(decoded.ok);
}

}  // namespace
}  // namespace qs::backup
