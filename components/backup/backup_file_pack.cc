// The packing side of TBackupFile: selecting files, the size pass, and the
// archive written front to back, block by block, volume by volume.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "components/backup/backup_file.h"
#include "components/backup/block_codec.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace qs::backup {

namespace {

// The header keeps the total size in a 32-bit field, so sizes are checked against 2147483647
// bytes: a 1.5 GiB file and a 0.6 GiB file each pass alone, but their total fails.
constexpr std::int64_t kMaxFieldValue = std::numeric_limits<std::int32_t>::max();

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Strips blanks from both ends, so "  a.txt \t" gives "a.txt". An all-blank string gives an empty
// one, because the two ends cross.
std::string Trim(const std::string& text) {
  auto first = std::find_if_not(text.begin(), text.end(), IsBlankOrControl);
  auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlankOrControl).base();
  return first < last ? std::string(first, last) : std::string();
}

// Where the " /s" switch starts, or npos. "/" separates folders here, so the
// switch counts only as a word of its own: "/srv/*.txt" is a plain mask.
std::size_t FindSubfolderSwitch(const std::string& entry) {
  for (std::size_t at = entry.find('/'); at != std::string::npos; at = entry.find('/', at + 1)) {
    bool starts_word = at > 0 && IsBlankOrControl(entry[at - 1]);
    bool is_s = at + 1 < entry.size() && (entry[at + 1] == 's' || entry[at + 1] == 'S');
    bool ends_word = at + 2 == entry.size() || (is_s && IsBlankOrControl(entry[at + 2]));
    if (starts_word && is_s && ends_word) return at;
  }
  return std::string::npos;
}

// The folder of a mask, ending in "/", resolved to an absolute path.
std::string MaskFolder(const std::string& mask) {
  auto cut = mask.find_last_of('/');
  return platform::AbsolutePath(cut == std::string::npos ? "./" : mask.substr(0, cut + 1));
}

std::string MaskPattern(const std::string& mask) {
  auto cut = mask.find_last_of('/');
  return cut == std::string::npos ? mask : mask.substr(cut + 1);
}

}  // namespace

// Appends the absolute paths that one list entry names to selection. With the " /s" switch it
// first recurses into each visible, non-link subfolder with the same pattern and switch, so files
// of deeper folders come before the files of this folder.
void TBackupFile::CollectFiles(const std::string& entry, const std::string& archive_name,
                               std::vector<std::string>& selection) const {
  std::string mask = entry;
  std::size_t switch_at = FindSubfolderSwitch(entry);
  if (switch_at != std::string::npos) {
    mask = Trim(entry.substr(0, switch_at));
    std::string folder = MaskFolder(mask);
    for (const auto& item : platform::ListDirectory(folder)) {
      // Links are not followed: a link back up the tree would never end.
      if (!item.is_directory || item.is_link || item.hidden) continue;
      CollectFiles(folder + item.name + "/" + MaskPattern(mask) + " /s", archive_name, selection);
    }
  }
  std::string folder = MaskFolder(mask);
  std::string pattern = MaskPattern(mask);
  std::string own_archive = platform::AbsolutePath(archive_name);
  for (const auto& item : platform::ListDirectory(folder)) {
    if (item.is_directory || !platform::MatchesMask(pattern, item.name)) continue;
    std::string path = folder + item.name;
    // A linear search keeps each path once even when entries overlap, such as "*.txt" and "a.txt"
    // in the same folder.
    if (std::find(selection.begin(), selection.end(), path) != selection.end()) continue;
    // Packing the archive into itself would read what is being written.
    if (path == own_archive) continue;
    // Incremental mode takes only files whose archive flag is set. With SetArchiveFlag, WriteEntry
    // clears that flag after the entry.
    if (backup_mode_ == bmIncremental && !platform::IsArchiveFlagSet(path)) continue;
    selection.push_back(path);
  }
}

// Writes one archive: a header, then for each entry its name, DOS date and one or more block
// groups, then a zero name length. A block group is the marker, then blocks as length plus
// payload, then a zero length. When a volume fills, a next-disk record follows the group and the
// entry goes on in the next volume's first group.
class TBackupFile::Packer {
 public:
  Packer(TBackupFile& owner, const std::string& archive_name)
      : o_(owner), stream_mode_(archive_name == kStreamName), volume_name_(archive_name) {}

  bool Run(const std::vector<std::string>& list);

 private:
  std::string SizePass(const std::vector<std::string>& selection);
  std::string SaveFileIdList(const std::string& text);
  void OpenOutput(std::int32_t file_count);
  void WriteEntry(const std::string& path, bool is_file_list);
  void WriteBlockGroup(platform::FileStream& source, std::int64_t& remaining);
  void WriteBlock(std::size_t size);
  bool VolumeHasRoom() const;
  void StartNextVolume();

  TBackupFile& o_;
  bool stream_mode_;
  std::string volume_name_;
  std::unique_ptr<platform::FileStream> file_;
  // Where writes go: file_ or the owner's stream. It is null from the moment a volume is closed
  // until the next one opens.
  platform::Stream* out_ = nullptr;
  int disk_number_ = 1;
};

bool TBackupFile::Packer::Run(const std::vector<std::string>& list) {
  o_.error_code_ = 0;
  std::vector<std::string> selection;
  for (const auto& entry : list) o_.CollectFiles(entry, volume_name_, selection);
  // Counted before the file-ID list is added and before vanished files are dropped; this is the
  // count the header records.
  auto file_count = static_cast<std::int32_t>(selection.size());

  bool result = false;
  o_.continue_flag_ = true;
  o_.RaiseProgress("", 0);

  std::string file_ids = SizePass(selection);
  std::string file_id_path;
  if (o_.SaveFileID) {
    file_id_path = SaveFileIdList(file_ids);
    if (!file_id_path.empty()) {
      // Putting the list first means the unpacker meets it before any file. It is stored under
      // kFileListName, not under its temp path.
      selection.insert(selection.begin(), file_id_path);
      // The list's bytes join the total the header records, so the 32-bit limit is checked again.
      o_.total_size_ += static_cast<std::int64_t>(file_ids.size());
      if (o_.total_size_ > kMaxFieldValue) {
        throw Error("Cannot pack the selection: with its file-ID list it reaches 2 GiB; an archive holds "
                    "totals below 2 GiB");
      }
    }
  }

  // The list file goes on every path, an exception's included.
  struct RemoveOnExit {
    const std::string& path;
    ~RemoveOnExit() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } remove_file_ids{file_id_path};

  OpenOutput(file_count);
  for (std::size_t i = 0; i < selection.size() && o_.continue_flag_; ++i) {
    if (!platform::FileExists(selection[i])) continue;  // gone since it was selected
    WriteEntry(selection[i], !file_id_path.empty() && i == 0);
  }
  if (o_.continue_flag_ && out_ != nullptr) {
    try {
      platform::WriteInt32(*out_, 0);
      if (file_) file_->Close();
      result = true;
    } catch (const Error&) {
      o_.Fail(kErrorCannotWriteArchive);
    }
  }
  file_.reset();
  o_.RaiseProgress("", 100);
  if (o_.error_code_ != 0) o_.ReportError(o_.error_code_);
  return result;
}

// Sums the sizes of the files that still exist. With SaveFileID it also builds one line per file:
// path, tab, DOS date, "=", size and CRLF, so a 42-byte file adds a line ending in "=42\r\n".
std::string TBackupFile::Packer::SizePass(const std::vector<std::string>& selection) {
  o_.total_size_ = 0;
  std::string file_ids;
  for (const auto& path : selection) {
    if (!platform::FileExists(path)) continue;
    platform::FileStream source(path, platform::FileStream::Mode::kRead);
    std::int64_t size = source.Size();
    // Checking both the single size and the running total throws before anything is written, so
    // the header's 32-bit size field is never given a larger value.
    if (size > kMaxFieldValue || o_.total_size_ + size > kMaxFieldValue) {
      throw Error("Cannot pack " + path +
                  ": an archive holds files and totals below 2 GiB; pack it on its own or split "
                  "the selection");
    }
    o_.total_size_ += size;
    if (o_.SaveFileID) {
      file_ids += path + "\t" + std::to_string(source.DosDate()) + "=" + std::to_string(size) + "\r\n";
    }
  }
  return file_ids;
}

std::string TBackupFile::Packer::SaveFileIdList(const std::string& text) {
  try {
    std::string path = platform::CreateUniqueTempFile(platform::PrivateTempFolder(), "FID");
    platform::FileStream list(path, platform::FileStream::Mode::kCreate);
    list.Write(text.data(), text.size());
    list.Close();
    return path;
  } catch (const Error&) {
    o_.Fail(kErrorFileIdTemp);
    return "";
  }
}

// Opens the first volume or takes the stream, then writes the header: title length, title, total
// size and file count. A write failure is recorded through Fail instead of thrown.
void TBackupFile::Packer::OpenOutput(std::int32_t file_count) {
  disk_number_ = 1;
  o_.file_count_ = file_count;
  o_.bytes_done_ = 0;
  try {
    if (stream_mode_) {
      out_ = o_.backup_stream_;
    } else {
      file_ = std::make_unique<platform::FileStream>(volume_name_, platform::FileStream::Mode::kCreate);
      out_ = file_.get();
    }
    platform::WriteInt32(*out_, static_cast<std::int32_t>(o_.BackupTitle.size()));
    out_->Write(o_.BackupTitle.data(), o_.BackupTitle.size());
    platform::WriteInt32(*out_, static_cast<std::int32_t>(o_.total_size_));
    platform::WriteInt32(*out_, file_count);
  } catch (const Error&) {
    o_.Fail(kErrorCannotWriteArchive);
  }
}

void TBackupFile::Packer::WriteEntry(const std::string& path, bool is_file_list) {
  std::string name = is_file_list ? kFileListName : path;
  platform::WriteInt32(*out_, static_cast<std::int32_t>(name.size()));
  out_->Write(name.data(), name.size());

  o_.current_file_ = path;
  std::unique_ptr<platform::FileStream> source;
  std::int64_t remaining = 0;
  try {
    source = std::make_unique<platform::FileStream>(path, platform::FileStream::Mode::kRead);
    platform::WriteInt32(*out_, source->DosDate());
    remaining = source->Size();
  } catch (const Error&) {
    o_.Fail(kErrorCannotReadFile);
  }
  if (source) {
    // The do-while gives even an empty file one block group, which the reader always expects after
    // the date.
    do {
      WriteBlockGroup(*source, remaining);
    } while (o_.continue_flag_ && remaining > 0);
  }
  source.reset();
  if (o_.SetArchiveFlag) platform::ClearArchiveFlag(path);
}

bool TBackupFile::Packer::VolumeHasRoom() const {
  // MaxSize 0 means a single volume with no bound. Otherwise a new block starts only while the
  // position is below MaxSize minus kVolumeReserve; those reserved bytes hold what is written
  // after the last check.
  return o_.MaxSize == 0 || out_->Position() < static_cast<std::int64_t>(o_.MaxSize) - kVolumeReserve;
}

// Writes one group and lowers remaining by what it read. It stops when the file is done, when
// continue_flag_ turns false, or when the volume is full. An entry that starts on an already full
// volume gets an empty group there.
void TBackupFile::Packer::WriteBlockGroup(platform::FileStream& source, std::int64_t& remaining) {
  try {
    out_->Write(kBlockGroupMarker, sizeof kBlockGroupMarker);
    while (remaining > 0 && o_.continue_flag_ && VolumeHasRoom()) {
      std::size_t size = source.Read(o_.chunk_.get(), kBlockSize);
      if (size == 0) {  // the file shrank since the size pass
        remaining = 0;
        break;
      }
      remaining -= static_cast<std::int64_t>(size);
      o_.bytes_done_ += static_cast<std::int64_t>(size);
      WriteBlock(size);
      o_.ui_.ProcessMessages();
      o_.RaiseProgress(o_.current_file_, o_.PercentDone());
    }
    platform::WriteInt32(*out_, 0);
    // The record has to follow the group's closing zero, so that the reader, back in its entry
    // loop, reads it as a name.
    if (remaining > 0 && o_.continue_flag_) StartNextVolume();
  } catch (const Error&) {
    o_.Fail(kErrorCannotWriteArchive);
  }
}

void TBackupFile::Packer::WriteBlock(std::size_t size) {
  EncodedBlock block = EncodeBlock(o_.chunk_.get(), size, ZlibLevel(o_.CompressionLevel), o_.block_.get());
  if (!block.ok) {
    o_.Fail(kErrorCompression);
    return;
  }
  platform::WriteInt32(*out_, block.block_length);
  out_->Write(block.payload, block.payload_size);
}

// Ends the full volume with a next-disk record, closes it, asks for the next disk and opens the
// next volume. The following group goes straight into the new volume, with no header.
void TBackupFile::Packer::StartNextVolume() {
  if (disk_number_ == kMaxVolumes) {
    // Three digits name no further volume.
    o_.Fail(kErrorCannotWriteArchive);
    return;
  }
  ++disk_number_;
  std::string record = kNextDiskPrefix + VolumeDigits(disk_number_);
  platform::WriteInt32(*out_, kNextDiskNameLength);
  out_->Write(record.data(), record.size());
  if (file_) file_->Close();
  file_.reset();
  out_ = nullptr;
  if (!o_.AskForDisk(disk_number_)) return;
  volume_name_ = VolumeName(volume_name_, disk_number_);
  if (stream_mode_) {
    out_ = o_.backup_stream_;
  } else {
    file_ = std::make_unique<platform::FileStream>(volume_name_, platform::FileStream::Mode::kCreate);
    out_ = file_.get();
  }
}

bool TBackupFile::BackupFiles(const std::vector<std::string>& list, const std::string& archive_name) {
  return Packer(*this, archive_name).Run(list);
}

bool TBackupFile::BackupToStream(const std::vector<std::string>& list, platform::Stream* stream) {
  failure_text_.clear();
  if (stream == nullptr) return false;
  backup_stream_ = stream;
  // Zero turns splitting off, because a caller's stream has no further volumes.
  MaxSize = 0;
  return RunCatching([&] { return BackupFiles(list, kStreamName); });
}

}  // namespace qs::backup
