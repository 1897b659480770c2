#pragma once
// Volumes of a split package: each volume file is a fixed 136-byte header
// followed by the next slice of the package. docs/volume-format.md describes
// the layout byte by byte; the names here are the ones used there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qs::quillstone {

inline constexpr std::size_t kVolumeHeaderSize = 136;
inline constexpr std::array<char, 4> kVolumeMagic = {'J', 'S', 'F', 'B'};
// PackageName holds at most this many bytes of the UTF-8 file name.
inline constexpr std::size_t kPackageNameCapacity = 60;
// Fits a 1.44 MB floppy disk with room for its file system.
inline constexpr std::int64_t kDefaultPackSize = 1456000;
// VolumeCount and VolumeNumber are signed 16-bit fields.
inline constexpr std::int64_t kMaxVolumeCount = 32767;

struct VolumeHeader {
  std::array<char, 4> Magic{};
  double SetStamp = 0;  // OLE Automation date, the same in every volume of a set
  std::int16_t VolumeCount = 0;
  std::int16_t VolumeNumber = 0;  // 1 to VolumeCount
  std::int32_t VolumeSize = 0;    // length of the volume file, header included
  std::string PackageName;        // the package's file name, at most 60 bytes

  bool IsVolume() const { return Magic == kVolumeMagic; }
};

using VolumeHeaderBytes = std::array<unsigned char, kVolumeHeaderSize>;

// Little-endian, reserved bytes and the unused end of PackageName zero.
// Throws Error for a PackageName longer than 60 bytes.
VolumeHeaderBytes Pack(const VolumeHeader& header);
// Takes any 136 bytes; a name length above 60 in a damaged header is read as
// 60, so the name never reaches past its field.
VolumeHeader Unpack(const VolumeHeaderBytes& bytes);

// Volume 1 keeps `backup_file_name`; volume n >= 2 has the decimal digits of
// n put before every "." ("Save.dat" → "Save2.dat", "a.b.c" → "a2.b2.c"), or,
// when the name has no ".", after its end ("Save" → "Save2"), so that no two
// volumes of a set share a name.
std::string VolumeFileName(const std::string& backup_file_name, std::int64_t number);
// The text before the first "." of `backup_file_name`, or the whole name when
// it has none.
std::string VolumeStem(const std::string& backup_file_name);
// A file of a folder may be a volume of the set when its name begins with the
// stem, byte for byte. Every VolumeFileName of the set is a candidate.
bool IsVolumeCandidate(const std::string& backup_file_name, const std::string& file_name);

// Refuses (Error) a name that cannot travel in PackageName or that a reader
// could not use as a file name of its own: empty, longer than 60 bytes, ".",
// "..", or holding "/", "\", ":" or a zero byte. Readers check the name of a
// header with it before they build a path from it.
void CheckPackageName(const std::string& name);

// The count and sizes of the volumes of a package, in 64 bits, so packages
// beyond 2 GiB are planned exactly.
struct VolumePlan {
  std::int64_t pack_size = 0;  // size of a full volume, header included
  std::int64_t volume_count = 0;
  std::int64_t last_volume_size = 0;

  // Size of volume `number` (1 to volume_count), header included.
  std::int64_t VolumeSize(std::int64_t number) const;
};

// With B = pack_size - 136: ceil(package_size / B) volumes, all pack_size
// long but the last, which holds the rest (a full pack_size when the package
// fills it exactly). An empty package still makes one volume, a header alone.
// Throws Error for a pack_size of 136 or less or beyond a signed 32-bit value.
VolumePlan PlanVolumes(std::int64_t package_size, std::int64_t pack_size);
// Refuses (Error) a set of more than 32767 volumes or a name that fails
// CheckPackageName. Call it before the first volume is written.
void CheckVolumePlan(const VolumePlan& plan, const std::string& backup_file_name);
// The headers of the set, entry n - 1 for volume n, after CheckVolumePlan.
std::vector<VolumeHeader> MakeVolumeTable(const VolumePlan& plan, double set_stamp,
                                          const std::string& backup_file_name);

}  // namespace qs::quillstone
