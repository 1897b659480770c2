/*
 * Cuts a package file into volume files and joins them again. Each volume is a 136-byte packed
 * header followed by its slice of the package. SplitPackage reads the package once from front to
 * back and takes each slice's length from the table's VolumeSize. JoinVolumes creates the package
 * and appends each volume through AppendVolumeBody. AppendVolumeBody checks the header against the
 * expected number, count, stamp and the file's length before it copies anything. ReadHeader leaves
 * the stream at the body, which is where CopyBytes starts reading.
 */
#include "components/Quillstone/volume_files.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/error.h"
#include "platform/stream.h"

namespace qs::quillstone {
namespace {

constexpr std::size_t kCopyBufferSize = 65536;

using platform::FileStream;

// Moves exactly `count` bytes from `from` to `to`.
void CopyBytes(platform::Stream& from, platform::Stream& to, std::int64_t count) {
  std::vector<char> buffer(kCopyBufferSize);
  while (count > 0) {
    // Moves at most one buffer at a time: 150000 bytes go as 65536, 65536 and 18928.
    auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyBufferSize));
    platform::ReadExact(from, buffer.data(), chunk);
    to.Write(buffer.data(), chunk);
    count -= static_cast<std::int64_t>(chunk);
  }
}

// Leaves `file` positioned at the body.
VolumeHeader ReadHeader(FileStream& file) {
  // Guarantees that Unpack always receives a full header's worth of bytes.
  if (file.Size() < static_cast<std::int64_t>(kVolumeHeaderSize)) {
    throw Error(file.path() + " is shorter than a volume header and so is no volume file");
  }
  VolumeHeaderBytes bytes{};
  platform::ReadExact(file, bytes.data(), bytes.size());
  return Unpack(bytes);
}

void CheckJoinable(const VolumeHeader& header, const std::string& path, std::size_t number,
                   std::size_t count, double set_stamp, std::int64_t file_size) {
  std::string fault;
  if (!header.IsVolume()) {
    fault = "is not a volume file";
  } else if (header.SetStamp != set_stamp) {
    fault = "belongs to another backup set";
  } else if (static_cast<std::size_t>(header.VolumeNumber) != number) {
    fault = "is volume " + std::to_string(header.VolumeNumber) + ", not volume " +
            std::to_string(number);
  } else if (static_cast<std::size_t>(header.VolumeCount) != count) {
    fault = "belongs to a set of " + std::to_string(header.VolumeCount) + " volumes, not " +
            std::to_string(count);
  } else if (header.VolumeSize != file_size) {
    fault = "is " + std::to_string(file_size) + " bytes long but its header says " +
            std::to_string(header.VolumeSize) + " (an incomplete copy)";
  }
  if (!fault.empty()) {
    throw Error("Cannot join the volumes: " + path + " " + fault +
                "; bring the complete set of volumes together and try again");
  }
}

}  // namespace

std::vector<std::string> SplitPackage(const std::string& package_path,
                                      const std::vector<VolumeHeader>& volume_table,
                                      const std::string& volume_folder) {
  FileStream package(package_path, FileStream::Mode::kRead);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < volume_table.size(); ++i) {
    const VolumeHeader& header = volume_table[i];
    // Volumes are numbered from 1, matching the numbers the join passes to CheckJoinable.
    std::string path = volume_folder + VolumeFileName(header.PackageName, static_cast<std::int64_t>(i + 1));
    FileStream volume(path, FileStream::Mode::kCreate);
    VolumeHeaderBytes bytes = Pack(header);
    volume.Write(bytes.data(), bytes.size());
    // The body is VolumeSize less the header: a VolumeSize of 1457664 copies 1457528 package
    // bytes.
    CopyBytes(package, volume, header.VolumeSize - static_cast<std::int64_t>(kVolumeHeaderSize));
    volume.Close();
    paths.push_back(path);
  }
  char extra = 0;
  // Reading one more byte after the last slice shows whether the package is longer than the table
  // covers; 0 bytes read means its end was reached.
  if (package.Read(&extra, 1) != 0) {
    throw Error("The package " + package_path +
                " grew while it was being split; its volumes are incomplete, so run the backup again");
  }
  return paths;
}

void JoinVolumes(const std::vector<std::string>& volume_paths, double set_stamp,
                 const std::string& package_path) {
  if (volume_paths.empty()) throw Error("Cannot join the volumes: no volume file was given");
  try {
    // The stream is scoped inside the try, so it is destroyed, and the file closed, before the
    // catch block removes the file.
    FileStream package(package_path, FileStream::Mode::kCreate);
    for (std::size_t i = 0; i < volume_paths.size(); ++i) {
      AppendVolumeBody(volume_paths[i], i + 1, volume_paths.size(), set_stamp, package);
    }
    package.Close();
  } catch (const Error&) {
    // The incomplete package is deleted and the original Error is rethrown unchanged.
    std::remove(package_path.c_str());
    throw;
  }
}

void AppendVolumeBody(const std::string& path, std::size_t number, std::size_t count, double set_stamp,
                      platform::Stream& package) {
  FileStream volume(path, FileStream::Mode::kRead);
  VolumeHeader header = ReadHeader(volume);
  // The check comes before the copy, so a volume that fails it adds nothing to the package.
  CheckJoinable(header, path, number, count, set_stamp, volume.Size());
  CopyBytes(volume, package, header.VolumeSize - static_cast<std::int64_t>(kVolumeHeaderSize));
}

VolumeHeader ReadVolumeHeader(const std::string& path) {
  FileStream file(path, FileStream::Mode::kRead);
  return ReadHeader(file);
}

}  // namespace qs::quillstone
