#pragma once
// Builds archive bytes by hand, so tests can feed the reader archives our
// writer never makes: names written on Windows, hostile paths, damage.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace qs::testing {

class ArchiveBuilder {
 public:
  explicit ArchiveBuilder(const std::string& title = "", std::int32_t total_size = 0,
                          std::int32_t file_count = 0) {
    Int(static_cast<std::int32_t>(title.size()));
    bytes_ += title;
    Int(total_size);
    Int(file_count);
  }
  ArchiveBuilder& Int(std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return *this;
  }
  ArchiveBuilder& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  ArchiveBuilder& Name(const std::string& name) {
    Int(static_cast<std::int32_t>(name.size()));
    return Raw(name);
  }
  // An entry whose data is one block group holding `data` compressed.
  ArchiveBuilder& Entry(const std::string& name, const std::string& data, std::int32_t date = -1) {
    Name(name).Int(date).Marker();
    if (!data.empty()) Compressed(data);
    return Int(0);
  }
  ArchiveBuilder& Marker() { return Raw(std::string("EC2\0", 4)); }
  ArchiveBuilder& Compressed(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 1);
    out.resize(size);
    Int(static_cast<std::int32_t>(size));
    return Raw(out);
  }
  ArchiveBuilder& Stored(const std::string& data) {
    Int(-static_cast<std::int32_t>(data.size()));
    return Raw(data);
  }
  ArchiveBuilder& End() { return Int(0); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Little-endian 32-bit value at `offset` of `bytes`.
inline std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
  return static_cast<std::int32_t>(value);
}

}  // namespace qs::testing
