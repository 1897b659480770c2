/*
 * Converts volume headers between their struct form and a fixed 136-byte little-endian layout,
 * names the files of a set, and plans how a package is cut into volumes. PlanVolumes sizes the
 * set, CheckVolumePlan refuses counts and names the header fields cannot hold, and MakeVolumeTable
 * builds one header per volume for Pack to serialize. Unpack reverses Pack for any 136 bytes.
 */
#include "components/Quillstone/volume_format.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/error.h"

namespace qs::quillstone {
namespace {

// Byte offsets in the header. The magic fills bytes 0 to 3; bytes 4 to 7, and everything after the
// name field (which ends at 84), are left unwritten.
constexpr std::size_t kSetStampOffset = 8;
constexpr std::size_t kVolumeCountOffset = 16;
constexpr std::size_t kVolumeNumberOffset = 18;
constexpr std::size_t kVolumeSizeOffset = 20;
constexpr std::size_t kNameLengthOffset = 24;
constexpr std::size_t kNameOffset = 25;

// Writes the low `width` bytes of `value`, lowest first: 0x0102 with width 2 gives 0x02 then 0x01.
// Higher bytes of `value` are dropped.
void PutLittleEndian(VolumeHeaderBytes& bytes, std::size_t offset, std::uint64_t value,
                     std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

std::uint64_t GetLittleEndian(const VolumeHeaderBytes& bytes, std::size_t offset,
                              std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

}  // namespace

VolumeHeaderBytes Pack(const VolumeHeader& header) {
  // Checked first so the one-byte length and the name copy below can never overrun the 60-byte
  // field.
  if (header.PackageName.size() > kPackageNameCapacity) {
    throw Error("The package name \"" + header.PackageName + "\" is longer than " +
                std::to_string(kPackageNameCapacity) + " bytes and does not fit a volume header");
  }
  // Value-initialized, so every byte Pack does not write reads zero.
  VolumeHeaderBytes bytes{};
  std::copy(header.Magic.begin(), header.Magic.end(), bytes.begin());
  // The double's bit pattern is stored, so Unpack gets back exactly the same stamp.
  PutLittleEndian(bytes, kSetStampOffset, std::bit_cast<std::uint64_t>(header.SetStamp), 8);
  // Going through the unsigned type stores a negative value in two's complement, so -1 is stored
  // as 0xFFFF.
  PutLittleEndian(bytes, kVolumeCountOffset, static_cast<std::uint16_t>(header.VolumeCount), 2);
  PutLittleEndian(bytes, kVolumeNumberOffset, static_cast<std::uint16_t>(header.VolumeNumber), 2);
  PutLittleEndian(bytes, kVolumeSizeOffset, static_cast<std::uint32_t>(header.VolumeSize), 4);
  bytes[kNameLengthOffset] = static_cast<unsigned char>(header.PackageName.size());
  std::copy(header.PackageName.begin(), header.PackageName.end(), bytes.begin() + kNameOffset);
  return bytes;
}

VolumeHeader Unpack(const VolumeHeaderBytes& bytes) {
  VolumeHeader header;
  std::copy_n(bytes.begin(), header.Magic.size(), header.Magic.begin());
  header.SetStamp = std::bit_cast<double>(GetLittleEndian(bytes, kSetStampOffset, 8));
  // The unsigned-to-signed cast wraps, so 0xFFFF reads back as -1, and a damaged field can come
  // out negative.
  header.VolumeCount =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(GetLittleEndian(bytes, kVolumeCountOffset, 2)));
  header.VolumeNumber = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(GetLittleEndian(bytes, kVolumeNumberOffset, 2)));
  header.VolumeSize =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLittleEndian(bytes, kVolumeSizeOffset, 4)));
  std::size_t length = std::min<std::size_t>(bytes[kNameLengthOffset], kPackageNameCapacity);
  auto name = bytes.begin() + kNameOffset;
  header.PackageName.assign(name, name + static_cast<std::ptrdiff_t>(length));
  return header;
}

std::string VolumeFileName(const std::string& backup_file_name, std::int64_t number) {
  if (number == 1) return backup_file_name;
  std::string digits = std::to_string(number);
  if (backup_file_name.find('.') == std::string::npos) return backup_file_name + digits;
  std::string name;
  for (char c : backup_file_name) {
    if (c == '.') name += digits;
    name += c;
  }
  return name;
}

std::string VolumeStem(const std::string& backup_file_name) {
  // find returns npos for a name without a '.', and substr up to npos keeps the whole name.
  return backup_file_name.substr(0, backup_file_name.find('.'));
}

bool IsVolumeCandidate(const std::string& backup_file_name, const std::string& file_name) {
  // A plain prefix test on the stem: for "Save.dat" it also accepts "Saved.txt", so passing it
  // does not prove a file belongs to the set.
  return file_name.starts_with(VolumeStem(backup_file_name));
}

void CheckPackageName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") {
    throw Error("\"" + name + "\" is not a package file name; choose a name such as Save.dat");
  }
  // The explicit length 4 keeps the zero byte in the set; built from the literal alone, the string
  // would stop before it.
  if (name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) {
    throw Error("The package name \"" + name +
                "\" contains a path separator; give a plain file name");
  }
  if (name.size() > kPackageNameCapacity) {
    throw Error("The package name \"" + name + "\" is " + std::to_string(name.size()) +
                " bytes long; a split package's name may have at most " +
                std::to_string(kPackageNameCapacity) + " bytes, so choose a shorter name");
  }
}

std::int64_t VolumePlan::VolumeSize(std::int64_t number) const {
  return number < volume_count ? pack_size : last_volume_size;
}

VolumePlan PlanVolumes(std::int64_t package_size, std::int64_t pack_size) {
  constexpr auto kHeader = static_cast<std::int64_t>(kVolumeHeaderSize);
  if (pack_size <= kHeader || pack_size > std::numeric_limits<std::int32_t>::max()) {
    throw Error("The volume size " + std::to_string(pack_size) + " is not usable: it must be above " +
                std::to_string(kHeader) + " bytes (the volume header) and below 2 GiB");
  }
  if (package_size < 0) throw Error("The package size cannot be negative");
  std::int64_t body = pack_size - kHeader;
  VolumePlan plan;
  plan.pack_size = pack_size;
  // Ceiling division: with pack_size 1000 the body is 864, and a package of 2000 bytes gives 2,
  // plus 1 for the remainder 272, so three volumes. The max turns an empty package into one
  // volume.
  plan.volume_count = std::max<std::int64_t>(1, package_size / body + (package_size % body != 0));
  // Bytes left for the last volume: 2000 - 2 * 864 = 272, so it is 408 bytes long. A package of
  // exactly 1728 bytes leaves 864 and a last volume of the full 1000.
  std::int64_t rest = package_size - (plan.volume_count - 1) * body;
  plan.last_volume_size = rest + kHeader;
  return plan;
}

void CheckVolumePlan(const VolumePlan& plan, const std::string& backup_file_name) {
  CheckPackageName(backup_file_name);
  if (plan.volume_count > kMaxVolumeCount) {
    throw Error("The package would need " + std::to_string(plan.volume_count) +
                " volumes, more than the " + std::to_string(kMaxVolumeCount) +
                " a set can number; choose a larger volume size");
  }
}

std::vector<VolumeHeader> MakeVolumeTable(const VolumePlan& plan, double set_stamp,
                                          const std::string& backup_file_name) {
  CheckVolumePlan(plan, backup_file_name);
  // The narrowing casts below stay in range because CheckVolumePlan has bounded the count and
  // PlanVolumes the sizes.
  std::vector<VolumeHeader> table(static_cast<std::size_t>(plan.volume_count));
  for (std::size_t i = 0; i < table.size(); ++i) {
    VolumeHeader& header = table[i];
    header.Magic = kVolumeMagic;
    header.SetStamp = set_stamp;
    header.VolumeCount = static_cast<std::int16_t>(plan.volume_count);
    header.VolumeNumber = static_cast<std::int16_t>(i + 1);
    header.VolumeSize = static_cast<std::int32_t>(plan.VolumeSize(static_cast<std::int64_t>(i + 1)));
    header.PackageName = backup_file_name;
  }
  return table;
}

}  // namespace qs::quillstone
