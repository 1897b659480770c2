#pragma once
// Reads an archive through without writing anything: what `quillstone list`
// shows and what a check of an archive needs. Every block is read and
// expanded, so a listing that completes has also proven the data readable.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/stream.h"

namespace qs::backup {

struct ListedHeader {
  std::string title;
  std::int32_t total_size = 0;
  std::int32_t file_count = 0;
};

struct ListedEntry {
  std::string name;          // as stored
  std::int32_t file_date = -1;
  std::int64_t size = 0;     // unpacked bytes over all its volumes
  int first_volume = 1;
  int last_volume = 1;
};

struct ArchiveListener {
  std::function<void(const ListedHeader&)> on_header;
  std::function<void(const ListedEntry&)> on_entry;
  // Before reading volume `number` from `path`.
  std::function<void(int number, const std::string& path)> on_volume;
};

// Walks the archive file `path` and the volumes beside it. Throws qs::Error
// naming the fault and where it lies: a missing volume, a bad marker, a block
// that does not inflate, an early end.
void ListArchive(const std::string& path, const ArchiveListener& listener);
// Walks the single-volume archive that starts at the position of `stream`
// (the archive behind a package header); `name` names the stream in
// messages, offsets are the stream's own. An archive that continues in a
// further volume throws.
void ListArchive(platform::Stream& stream, const std::string& name, const ArchiveListener& listener);

}  // namespace qs::backup
