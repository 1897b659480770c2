/*
 * Walks an archive front to back without writing anything, handing its header, each entry and each
 * volume switch to listener callbacks. Walker reads the header and then a run of entries, each a
 * name, a date and a block group. A name with the next-disk prefix instead opens the next volume
 * and adds that volume's block group to the entry in progress. Every fault throws Error naming the
 * volume and offset.
 */
#include "components/backup/archive_listing.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "components/backup/archive_format.h"
#include "components/backup/block_codec.h"
#include "platform/file_system.h"
#include "platform/stream.h"

namespace qs::backup {

namespace {

class Walker {
 public:
  // A null `stream` opens `name` and the volumes beside it.
  Walker(const std::string& name, platform::Stream* stream, const ArchiveListener& listener)
      : listener_(listener), volume_name_(name), in_(stream), from_stream_(stream != nullptr) {}

  void Run() {
    if (!from_stream_) Open(1);
    ListedHeader header;
    std::int32_t title_length = ReadInt();
    if (title_length < 0 || title_length > kMaxNameLength) Fail("the header is damaged");
    header.title.resize(static_cast<std::size_t>(title_length));
    ReadBytes(header.title.data(), header.title.size());
    header.total_size = ReadInt();
    header.file_count = ReadInt();
    if (listener_.on_header) listener_.on_header(header);

    ListedEntry entry;
    bool in_entry = false;
    for (;;) {
      std::int32_t name_length = ReadInt();
      // A zero length ends the entry list; a negative one is skipped, with nothing read after it.
      if (name_length == 0) break;
      if (name_length < 0) continue;
      if (name_length > kMaxNameLength) Fail("an entry name is " + std::to_string(name_length) + " bytes long");
      std::string name(static_cast<std::size_t>(name_length), '\0');
      ReadBytes(name.data(), name.size());
      if (name.compare(0, 9, kNextDiskPrefix) == 0) {
        // The three characters after the prefix give the number; a record too short to hold them
        // reads as 0 and fails the order check.
        int number = std::atoi(name.substr(9, 3).c_str());
        if (number != volume_ + 1) Fail("the volume record \"" + name + "\" breaks the volume order");
        Open(number);
        std::int64_t more = ReadBlockGroup();
        // The block group in the new volume continues the entry in progress, which now ends in
        // that volume.
        if (in_entry) {
          entry.size += more;
          entry.last_volume = number;
        }
        continue;
      }
      // An entry is reported only once the next one starts or the list ends, because a later
      // volume record may still add to its size.
      if (in_entry && listener_.on_entry) listener_.on_entry(entry);
      // Braced initializers are evaluated left to right, so the date is read right after the name.
      entry = ListedEntry{name, ReadInt(), 0, volume_, volume_};
      entry.size = ReadBlockGroup();
      in_entry = true;
    }
    if (in_entry && listener_.on_entry) listener_.on_entry(entry);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw Error("Cannot read archive " + volume_name_ + ": " + what);
  }

  // An archive cut short is named as such, with the place where it ends.
  void RequireBytes(std::size_t size) {
    if (in_->Position() + static_cast<std::int64_t>(size) > in_->Size()) {
      Fail("it ends early, at offset " + std::to_string(in_->Size()) + "; the file is truncated");
    }
  }
  void ReadBytes(void* buffer, std::size_t size) {
    RequireBytes(size);
    platform::ReadExact(*in_, buffer, size);
  }
  std::int32_t ReadInt() {
    RequireBytes(4);
    return platform::ReadInt32(*in_);
  }

  void Open(int number) {
    if (from_stream_) Fail("the archive continues in volume " + std::to_string(number) + ", but it has only one");
    // VolumeName replaces the extension, so each step turns the previous volume's name into the
    // next one's, "x.002" into "x.003".
    if (number > 1) volume_name_ = VolumeName(volume_name_, number);
    if (!platform::FileExists(volume_name_)) {
      throw Error("Volume " + std::to_string(number) + " of the archive is missing: " + volume_name_);
    }
    if (listener_.on_volume) listener_.on_volume(number, volume_name_);
    // Assigning the new stream destroys the previous volume's stream.
    file_ = std::make_unique<platform::FileStream>(volume_name_, platform::FileStream::Mode::kRead);
    in_ = file_.get();
    volume_ = number;
  }

  std::int64_t ReadBlockGroup() {
    char marker[4];
    ReadBytes(marker, sizeof marker);
    if (std::memcmp(marker, kBlockGroupMarker, sizeof marker) != 0) {
      Fail(ErrorMessage(kErrorInvalidArchive) + " (bad block-group marker at offset " +
           std::to_string(in_->Position() - 4) + ")");
    }
    std::int64_t size = 0;
    for (;;) {
      std::int32_t length = ReadInt();
      if (length == 0) return size;
      // A negative length marks a payload counted as it is, without decoding; payloads of either
      // sign are limited to one block.
      std::int64_t payload = std::abs(static_cast<std::int64_t>(length));
      if (payload > static_cast<std::int64_t>(kBlockSize)) {
        Fail("a block of " + std::to_string(payload) + " bytes is larger than 16384");
      }
      ReadBytes(payload_, static_cast<std::size_t>(payload));
      if (length < 0) {
        size += payload;
        continue;
      }
      // Decoded only to learn its size; the output in out_ is discarded.
      DecodedBlock block = DecodeBlock(payload_, static_cast<std::size_t>(payload), out_);
      if (!block.ok || !block.ended) {
        Fail(ErrorMessage(kErrorCompression) + " in the block at offset " +
             std::to_string(in_->Position() - payload - 4) +
             (block.ok ? " (its data stops short of its end and checksum)" : ""));
      }
      size += static_cast<std::int64_t>(block.size);
    }
  }

  const ArchiveListener& listener_;
  std::string volume_name_;
  std::unique_ptr<platform::FileStream> file_;
  platform::Stream* in_ = nullptr;
  bool from_stream_ = false;
  int volume_ = 1;
  unsigned char payload_[kBlockSize];
  unsigned char out_[kBlockSize];
};

}  // namespace

void ListArchive(const std::string& path, const ArchiveListener& listener) {
  // Created on the heap, so the walker's two 16 KiB buffers take no stack space.
  auto walker = std::make_unique<Walker>(path, nullptr, listener);
  walker->Run();
}

void ListArchive(platform::Stream& stream, const std::string& name, const ArchiveListener& listener) {
  auto walker = std::make_unique<Walker>(name, &stream, listener);
  walker->Run();
}

}  // namespace qs::backup
