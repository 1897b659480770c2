// The unpacking side of TBackupFile: reading entries, deciding per entry by
// the restore mode, expanding blocks into target files and following the
// archive across volumes.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "components/backup/backup_file.h"
#include "components/backup/block_codec.h"
#include "platform/error.h"
#include "platform/file_system.h"

namespace qs::backup {

namespace {

// Names written here are absolute paths of this system, where "\" and ":"
// are plain characters; names written on Windows use them as separators.
const char* SeparatorsOf(const std::string& stored) { return !stored.empty() && stored[0] == '/' ? "/" : "/\\:"; }

// The text after the stored name's last separator.
std::string StoredFilePart(const std::string& stored) {
  // A name stored as "c:\temp\a.xml" gives "a.xml"; one stored as "/tmp/a:b" gives "a:b".
  auto cut = stored.find_last_of(SeparatorsOf(stored));
  return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

// The steps of a stored name. A "." or ".." step could lead out of the target
// folder, so an entry holding one is refused whole.
std::vector<std::string> PathSteps(const std::string& stored, const std::string& path) {
  std::string separators = SeparatorsOf(stored);
  std::vector<std::string> steps;
  std::string step;
  // Splits on the separators chosen by the stored name and drops empty steps, so "/a//b/" gives
  // "a" and "b", while "a/../b" throws.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || separators.find(path[i]) != std::string::npos) {
      if (step == "." || step == "..") {
        throw CorruptArchiveError("Refused to unpack the entry \"" + stored +
                                  "\": its path leads outside the target folder");
      }
      if (!step.empty()) steps.push_back(step);
      step.clear();
    } else {
      step += path[i];
    }
  }
  return steps;
}

// The stored name below its root: "c:\temp\a.xml" and "/temp/a.xml" both
// give "temp/a.xml".
std::string RelativeStoredPath(const std::string& stored) {
  std::string rest = stored;
  // A drive letter and its colon are cut off first, so both forms reduce to steps joined with "/".
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    rest = rest.substr(2);
  }
  std::string joined;
  for (const auto& step : PathSteps(stored, rest)) joined += (joined.empty() ? "" : "/") + step;
  return joined;
}

}  // namespace

// Reads an archive entry by entry; each name is either a volume record or a file entry with its
// date and one block group. An entry split across volumes keeps current_file_, file_date_ and
// decision_ from its first part, so the part in the next volume is appended to the same target or
// skipped the same way.
class TBackupFile::Unpacker {
 public:
  Unpacker(TBackupFile& owner, const std::string& archive_name, std::string folder)
      : o_(owner), stream_mode_(archive_name == kStreamName), archive_name_(archive_name) {
    // A trailing "/" lets target paths be built by plain joining, so "out" becomes "out/". An
    // empty folder stays empty and means the stored paths are used.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder_ = std::move(folder);
  }

  bool Run();

 private:
  void OpenArchive();
  void HandleEntry(const std::string& name);
  void HandleVolumeChange(const std::string& name);
  std::string TargetPath(const std::string& name) const;
  bool ModeAllows(const std::string& target) const;
  void ReadBlockGroup(platform::Stream* target);
  void ReadBlockGroupInto(platform::FileStream& target);
  void FinishTarget();

  TBackupFile& o_;
  bool stream_mode_;
  std::string archive_name_;
  std::string folder_;
  std::unique_ptr<platform::FileStream> file_;
  platform::Stream* in_ = nullptr;
  std::int32_t file_date_ = -1;
  // Whether the current entry's data is written; false means its blocks are read past.
  bool decision_ = true;
  std::unique_ptr<platform::FileStream> target_;
};

bool TBackupFile::Unpacker::Run() {
  o_.error_code_ = 0;
  o_.continue_flag_ = true;
  if (!stream_mode_ && !platform::FileExists(archive_name_)) return false;
  OpenArchive();
  for (;;) {
    std::int32_t name_length = platform::ReadInt32(*in_);
    // Checked before the name buffer is allocated, so a damaged length cannot ask for a huge
    // string.
    if (name_length > kMaxNameLength) {
      throw CorruptArchiveError("Cannot read archive: an entry name of " + std::to_string(name_length) +
                                " bytes is longer than any archive holds");
    }
    if (name_length > 0) {
      std::string name(static_cast<std::size_t>(name_length), '\0');
      platform::ReadExact(*in_, name.data(), name.size());
      // Names that begin with kNextDiskPrefix are volume records, written where a block group
      // filled its volume.
      if (name.compare(0, 9, kNextDiskPrefix) == 0) {
        HandleVolumeChange(name);
      } else {
        HandleEntry(name);
      }
    }
    // A zero length is the end marker the packer writes after the last entry.
    if (name_length == 0 || !o_.continue_flag_) break;
  }
  file_.reset();
  bool result = o_.error_code_ == 0 && o_.continue_flag_;
  o_.RaiseProgress("", 100);
  if (o_.error_code_ != 0) o_.ReportError(o_.error_code_);
  return result;
}

// Takes the stream or opens the file, seeks past the title, and loads the total size and file
// count used for progress. Any Error here, a negative title length included, releases the file and
// becomes the cannot-read-archive message.
void TBackupFile::Unpacker::OpenArchive() {
  try {
    if (stream_mode_) {
      in_ = o_.restore_stream_;
    } else {
      file_ = std::make_unique<platform::FileStream>(archive_name_, platform::FileStream::Mode::kRead);
      in_ = file_.get();
    }
    std::int32_t title_length = platform::ReadInt32(*in_);
    if (title_length < 0) throw Error("negative title length");
    in_->Seek(in_->Position() + title_length);
    o_.total_size_ = platform::ReadInt32(*in_);
    o_.file_count_ = platform::ReadInt32(*in_);
    o_.bytes_done_ = 0;
  } catch (const Error&) {
    file_.reset();
    throw Error(ErrorMessage(kErrorCannotReadArchive));
  }
}

// With no folder the stored path is kept, but only if it starts with "/" and holds no "." or ".."
// step. With RestoreFullPath, folder "/r/" and "c:\temp\a.xml" give "/r/temp/a.xml"; otherwise
// only the last part is used, giving "/r/a.xml". A stored name with no steps, such as "c:", falls
// through to that last case.
std::string TBackupFile::Unpacker::TargetPath(const std::string& name) const {
  if (folder_.empty()) {
    // Back to the stored path: only an absolute path of this system will do.
    if (name.empty() || name[0] != '/') {
      throw CorruptArchiveError("Refused to unpack the entry \"" + name +
                                "\" to its stored path: it is not an absolute path of this "
                                "system; unpack it into a folder instead");
    }
    PathSteps(name, name);
    return name;
  }
  if (o_.RestoreFullPath) {
    std::string relative = RelativeStoredPath(name);
    if (!relative.empty()) return folder_ + relative;
  }
  std::string file_part = StoredFilePart(name);
  PathSteps(name, file_part);
  if (file_part.empty()) {
    throw CorruptArchiveError("Refused to unpack the entry \"" + name + "\": it names no file");
  }
  return folder_ + file_part;
}

bool TBackupFile::Unpacker::ModeAllows(const std::string& target) const {
  bool exists = platform::FileExists(target);
  // Dates compare as integers, and a missing target is never older, so rmExistingNewer also needs
  // the target to exist.
  bool older = exists && platform::FileDosDate(target) < file_date_;
  switch (o_.RestoreMode) {
    case rmAll: return true;
    case rmNoOverwrite: return !exists;
    case rmNewer: return !exists || older;
    case rmExisting: return exists;
    case rmExistingNewer: return older;
  }
  return true;
}

void TBackupFile::Unpacker::HandleEntry(const std::string& name) {
  file_date_ = platform::ReadInt32(*in_);
  bool is_file_list = name == kFileListName;
  if (is_file_list) {
    // The packer's file-ID list is never restored; its data is read past.
    decision_ = false;
  } else {
    o_.current_file_ = TargetPath(name);
    decision_ = ModeAllows(o_.current_file_);
    if (o_.OnRestoreFile) o_.OnRestoreFile(o_, o_.current_file_, file_date_, decision_);
  }
  if (decision_) {
    std::string folder = platform::FolderPart(o_.current_file_);
    // A folder that cannot be created makes the entry a skipped one, and no error is recorded.
    decision_ = folder.empty() || platform::ForceDirectories(folder);
  }
  if (!decision_) {
    // A skipped entry's group still has to be read past, so the next name lines up.
    ReadBlockGroup(nullptr);
    return;
  }
  try {
    target_ = std::make_unique<platform::FileStream>(o_.current_file_, platform::FileStream::Mode::kCreate);
  } catch (const Error&) {
    o_.Fail(kErrorCannotReadFile);
    return;
  }
  ReadBlockGroupInto(*target_);
  FinishTarget();
}

// A damaged archive closes the target, with its callback and date, before the error goes on. Other
// errors only record a read failure and leave the closing to HandleEntry.
void TBackupFile::Unpacker::ReadBlockGroupInto(platform::FileStream& target) {
  try {
    ReadBlockGroup(&target);
  } catch (const CorruptArchiveError&) {
    FinishTarget();
    throw;
  } catch (const Error&) {
    o_.Fail(kErrorCannotReadFile);
  }
}

// OnFileRestored gets the stream while it is still open, before the date is set and the file is
// closed. target_ ends up null, so a second call does nothing.
void TBackupFile::Unpacker::FinishTarget() {
  if (!target_) return;
  platform::FileStream* stream = target_.get();
  if (o_.OnFileRestored) o_.OnFileRestored(o_, o_.current_file_, stream);
  try {
    target_->SetDosDate(file_date_);
  } catch (const Error&) {
    // A file whose date cannot be set still holds all its data.
  }
  try {
    target_->Close();
  } catch (const Error&) {
    o_.Fail(kErrorCannotReadFile);
  }
  target_.reset();
}

void TBackupFile::Unpacker::HandleVolumeChange(const std::string& name) {
  file_.reset();
  // The three characters after the first nine must be decimal digits: "002" gives volume 2, and
  // ChangeFileExt derives the next archive name from the same digits.
  std::string digits = name.substr(9, 3);
  bool numeric = digits.size() == 3 && std::all_of(digits.begin(), digits.end(), ::isdigit);
  if (!numeric) throw CorruptArchiveError("Cannot read archive: the volume record \"" + name + "\" is damaged");
  int number = std::atoi(digits.c_str());
  bool found = false;
  // Asks until the next file exists or continue_flag_ turns false. In stream mode found stays
  // false, so only continue_flag_ ends the loop.
  do {
    o_.AskForDisk(number);
    archive_name_ = platform::ChangeFileExt(archive_name_, "." + digits);
    // The caller's stream has no further volumes, whatever files lie about.
    found = !stream_mode_ && platform::FileExists(archive_name_);
  } while (!found && o_.continue_flag_);
  if (!o_.continue_flag_) return;

  file_ = std::make_unique<platform::FileStream>(archive_name_, platform::FileStream::Mode::kRead);
  in_ = file_.get();
  // The rest of the entry on this volume is one block group, handled by the decision made when the
  // entry began.
  if (!decision_) {
    ReadBlockGroup(nullptr);
    return;
  }
  target_ = std::make_unique<platform::FileStream>(o_.current_file_, platform::FileStream::Mode::kAppend);
  try {
    ReadBlockGroup(target_.get());
  } catch (...) {
    FinishTarget();
    throw;
  }
  FinishTarget();
}

// Checks the marker, then reads blocks until a zero length. A positive length is a zlib stream to
// inflate; a negative one is a raw chunk, so -500 copies 500 bytes unchanged.
void TBackupFile::Unpacker::ReadBlockGroup(platform::Stream* target) {
  char marker[4];
  platform::ReadExact(*in_, marker, sizeof marker);
  if (std::memcmp(marker, kBlockGroupMarker, sizeof marker) != 0) {
    throw Error(ErrorMessage(kErrorInvalidArchive));
  }
  std::int32_t block_length = 0;
  do {
    block_length = platform::ReadInt32(*in_);
    // Widening before abs keeps the smallest int32 from overflowing.
    std::int64_t payload = std::abs(static_cast<std::int64_t>(block_length));
    if (payload > static_cast<std::int64_t>(kBlockSize)) {
      throw CorruptArchiveError("Cannot read archive: a block of " + std::to_string(payload) +
                                " bytes is larger than the 16384 bytes a block holds");
    }
    std::size_t written = 0;
    if (block_length != 0 && target != nullptr) {
      platform::ReadExact(*in_, o_.chunk_.get(), static_cast<std::size_t>(payload));
      const unsigned char* data = o_.chunk_.get();
      written = static_cast<std::size_t>(payload);
      if (block_length > 0) {
        DecodedBlock decoded = DecodeBlock(o_.chunk_.get(), written, o_.block_.get());
        // A stream that stops short of its end and checksum, with room left
        // in the block, is damaged data, not a chunk.
        if (!decoded.ok || (!decoded.ended && decoded.size < kBlockSize)) o_.Fail(kErrorCompression);
        data = o_.block_.get();
        written = decoded.size;
      }
      target->Write(data, written);
    } else if (block_length != 0) {
      // With no target, the payload is skipped by seeking instead of reading.
      in_->Seek(in_->Position() + payload);
    }
    o_.ui_.ProcessMessages();
    if (target != nullptr) {
      // Progress counts only bytes written to targets, so skipped entries do not move it.
      o_.bytes_done_ += static_cast<std::int64_t>(written);
      o_.RaiseProgress(o_.current_file_, o_.PercentDone());
    }
  } while (block_length != 0 && o_.continue_flag_);
}

bool TBackupFile::RestoreFiles(const std::string& archive_name, std::string folder) {
  return Unpacker(*this, archive_name, std::move(folder)).Run();
}

bool TBackupFile::RestoreFromStream(platform::Stream* stream, const std::string& folder) {
  failure_text_.clear();
  if (stream == nullptr) return false;
  restore_stream_ = stream;
  return RunCatching([&] { return RestoreFiles(kStreamName, folder); });
}

}  // namespace qs::backup
