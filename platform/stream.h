#pragma once
// Byte streams as the archive engine and the package code see them: a file on
// disk or a buffer in memory, positioned, with 64-bit offsets. Every failure is
// an Error; a write never stores fewer bytes silently.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qs::platform {

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to `size` bytes; returns how many were read, 0 at the end.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
  // Writes all `size` bytes or throws.
  virtual void Write(const void* buffer, std::size_t size) = 0;
  virtual std::int64_t Position() const = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;
};

// Reads exactly `size` bytes or throws Error naming the early end.
void ReadExact(Stream& stream, void* buffer, std::size_t size);
std::int32_t ReadInt32(Stream& stream);
void WriteInt32(Stream& stream, std::int32_t value);

// A file opened through a POSIX descriptor. The destructor closes quietly;
// call Close() to learn whether the last data reached the disk.
class FileStream final : public Stream {
 public:
  enum class Mode {
    kRead,      // existing file, reading
    kCreate,    // new or truncated file, writing
    kAppend,    // existing file, writing at its end
    kReadWrite  // existing file, reading and writing from its start
  };

  FileStream(const std::string& path, Mode mode);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t size) override;
  void Write(const void* buffer, std::size_t size) override;
  std::int64_t Position() const override;
  void Seek(std::int64_t position) override;
  std::int64_t Size() const override;

  // Modification time as an MS-DOS date/time, -1 when unavailable.
  std::int32_t DosDate() const;
  // Sets the modification time; an invalid MS-DOS value changes nothing.
  void SetDosDate(std::int32_t dos_date);
  void Close();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// A growable buffer; tests write archives into it and corrupt chosen bytes.
class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string data) : data_(std::move(data)) {}

  std::size_t Read(void* buffer, std::size_t size) override;
  void Write(const void* buffer, std::size_t size) override;
  std::int64_t Position() const override { return position_; }
  void Seek(std::int64_t position) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }

  const std::string& data() const { return data_; }
  std::string& data() { return data_; }

 private:
  std::string data_;
  std::int64_t position_ = 0;
};

}  // namespace qs::platform
