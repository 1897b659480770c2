/*
 * Implements the stream interface for POSIX files and in-memory buffers, plus little-endian 32-bit
 * helpers built on Read and Write. FileStream wraps one descriptor, retries calls interrupted by
 * signals and turns other failures into Error naming the path. MemoryStream keeps a string and a
 * cursor that may lie past its end; a write there fills the gap with zero bytes.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_time.h"
#include "platform/error.h"

namespace qs::platform {

void ReadExact(Stream& stream, void* buffer, std::size_t size) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // Read may return fewer bytes than asked, so the loop continues until all arrive.
    std::size_t got = stream.Read(out + done, size - done);
    if (got == 0) throw Error("Unexpected end of data: the file is truncated");
    done += got;
  }
}

std::int32_t ReadInt32(Stream& stream) {
  unsigned char bytes[4];
  ReadExact(stream, bytes, 4);
  // Least significant byte first; the top byte is widened to unsigned before the 24-bit shift, so
  // bytes FF FF FF FF give 0xFFFFFFFF, returned as -1.
  std::uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                        (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(value);
}

void WriteInt32(Stream& stream, std::int32_t value) {
  // The unsigned conversion keeps the two's-complement bits, so -1 is written as FF FF FF FF.
  auto bits = static_cast<std::uint32_t>(value);
  unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                            static_cast<unsigned char>(bits >> 16),
                            static_cast<unsigned char>(bits >> 24)};
  stream.Write(bytes, 4);
}

namespace {

int OpenFlags(FileStream::Mode mode) {
  switch (mode) {
    case FileStream::Mode::kRead: return O_RDONLY;
    case FileStream::Mode::kCreate: return O_WRONLY | O_CREAT | O_TRUNC;
    case FileStream::Mode::kAppend: return O_WRONLY | O_APPEND;
    case FileStream::Mode::kReadWrite: return O_RDWR;
  }
  // Reached only for a value outside the enumeration.
  return O_RDONLY;
}

}  // namespace

FileStream::FileStream(const std::string& path, Mode mode) : path_(path) {
  do {
    // Retried while a signal interrupts the open; the 0666 permissions apply only when kCreate
    // makes a new file, reduced by the umask.
    fd_ = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    ThrowSystemError(
        (mode == Mode::kCreate ? "Cannot create file " : "Cannot open file ") + path, errno);
  }
}

FileStream::~FileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileStream::Read(void* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, size);
    // Zero means the end of the file.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowSystemError("Cannot read " + path_, errno);
  }
}

void FileStream::Write(const void* buffer, std::size_t size) {
  const auto* in = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t put = ::write(fd_, in, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError("Cannot write " + path_, errno);
    }
    // A write that stores nothing would loop forever, so it is reported instead.
    if (put == 0) throw Error("Cannot write " + path_ + ": nothing was stored");
    in += put;
    size -= static_cast<std::size_t>(put);
  }
}

std::int64_t FileStream::Position() const {
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) ThrowSystemError("Cannot tell the position in " + path_, errno);
  return pos;
}

void FileStream::Seek(std::int64_t position) {
  if (::lseek(fd_, position, SEEK_SET) < 0) ThrowSystemError("Cannot seek in " + path_, errno);
}

std::int64_t FileStream::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowSystemError("Cannot read the size of " + path_, errno);
  return st.st_size;
}

std::int32_t FileStream::DosDate() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return ToDosDateTime(st.st_mtime);
}

void FileStream::SetDosDate(std::int32_t dos_date) {
  auto time = FromDosDateTime(dos_date);
  if (!time) return;
  struct timespec times[2];
  // UTIME_OMIT leaves the access time alone; only the modification time is set, to whole seconds.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = *time;
  times[1].tv_nsec = 0;
  if (::futimens(fd_, times) != 0) ThrowSystemError("Cannot set the date of " + path_, errno);
}

void FileStream::Close() {
  if (fd_ < 0) return;
  // The descriptor is cleared before close so the destructor never closes it a second time, even
  // when close throws.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) ThrowSystemError("Cannot close " + path_, errno);
}

std::size_t MemoryStream::Read(void* buffer, std::size_t size) {
  if (position_ >= Size()) return 0;
  std::size_t count = std::min(size, static_cast<std::size_t>(Size() - position_));
  std::memcpy(buffer, data_.data() + position_, count);
  position_ += static_cast<std::int64_t>(count);
  return count;
}

void MemoryStream::Write(const void* buffer, std::size_t size) {
  // Writing past the end grows the buffer: size 4, position 10, writing 2 bytes gives size 12 with
  // bytes 4 to 9 zero.
  auto end = static_cast<std::size_t>(position_) + size;
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, buffer, size);
  position_ = static_cast<std::int64_t>(end);
}

void MemoryStream::Seek(std::int64_t position) {
  // Seeking past the end is allowed; Read there returns 0.
  if (position < 0) throw Error("Cannot seek before the start of a buffer");
  position_ = position;
}

}  // namespace qs::platform
