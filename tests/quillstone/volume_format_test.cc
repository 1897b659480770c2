/*
 * Tests the rules of the volume format without touching any files. PlanVolumes turns a package
 * size and a volume size into a count of volumes, each full except the last, with 136 header bytes
 * per volume. CheckVolumePlan and MakeVolumeTable refuse plans that the header fields cannot hold.
 * VolumeFileName gives each volume its name, and IsVolumeCandidate decides which files in a folder
 * may belong to a set. Pack and Unpack move a VolumeHeader to and from its fixed byte layout.
 */
#include "components/Quillstone/volume_format.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/error.h"

namespace qs::quillstone {
namespace {

constexpr std::int64_t kPack = 1000;
// With 1000-byte volumes, each volume carries 864 package bytes.
constexpr std::int64_t kBody = kPack - 136;

TEST(VolumePlan, SizesFollowTheBodyLength) {
  struct Case {
    std::int64_t package_size;
    std::int64_t count;
    std::int64_t last_size;
  };
  // For example, 2 × 864 + 7 = 1735 bytes make two full volumes and a third of 7 + 136 = 143
  // bytes.
  const Case cases[] = {
      {3 * kBody, 3, kPack},      // fills the last volume exactly
      {kBody + 1, 2, 137},        // header and one byte
      {kBody, 1, kPack},          //
      {500, 1, 636},              // at most B: one volume, S + 136
      {1, 1, 137},                //
      {0, 1, 136},                // an empty package still makes a volume
      {2 * kBody + 7, 3, 143},    //
  };
  for (const Case& c : cases) {
    VolumePlan plan = PlanVolumes(c.package_size, kPack);
    EXPECT_EQ(plan.volume_count, c.count) << c.package_size;
    // Only the last volume may be short, and every earlier one is exactly kPack.
    for (std::int64_t n = 1; n < plan.volume_count; ++n) EXPECT_EQ(plan.VolumeSize(n), kPack);
    EXPECT_EQ(plan.VolumeSize(plan.volume_count), c.last_size) << c.package_size;
  }
}

TEST(VolumePlan, PackagesBeyond2GiBAreComputedIn64Bits) {
  // 3,000,000,000 bytes at the floppy size: S + B - 1 does not fit 32 bits.
  VolumePlan plan = PlanVolumes(3'000'000'000, kDefaultPackSize);
  // The asserted values fit a default size of 1,456,000: the body is 1,455,864 bytes, 2060 full
  // bodies take 2,999,079,840 bytes, and the 920,160 bytes left plus the header give 920,296.
  EXPECT_EQ(plan.volume_count, 2061);
  EXPECT_EQ(plan.VolumeSize(1), kDefaultPackSize);
  EXPECT_EQ(plan.VolumeSize(2061), 920296);
  EXPECT_NO_THROW(CheckVolumePlan(plan, "Save.dat"));
}

TEST(VolumePlan, RefusesWhatTheHeaderCannotHoldBeforeAnythingIsWritten) {
  // A volume of 136 bytes leaves no room for package bytes, and a size of 2^31 or more and a
  // negative package size are refused as well.
  EXPECT_THROW(PlanVolumes(100, 136), Error);
  EXPECT_THROW(PlanVolumes(100, 0), Error);
  EXPECT_THROW(PlanVolumes(100, std::int64_t{1} << 31), Error);
  EXPECT_THROW(PlanVolumes(-1, kPack), Error);

  // At 137 bytes a volume carries one package byte, so 32767 bytes make 32767 volumes, the most a
  // set can number, and one byte more is refused by both checks.
  EXPECT_NO_THROW(CheckVolumePlan(PlanVolumes(32767, 137), "Save.dat"));
  EXPECT_THROW(CheckVolumePlan(PlanVolumes(32768, 137), "Save.dat"), Error);
  EXPECT_THROW(MakeVolumeTable(PlanVolumes(32768, 137), 1.0, "Save.dat"), Error);

  // The refused names are: one longer than 60 bytes, an empty name, dot names, paths with a
  // separator or a drive, and a name with an embedded NUL.
  const std::string names[] = {std::string(61, 'x'), "", ".", "..", "../Save.dat",
                               "sets/Save.dat", "sets\\Save.dat", "A:Save.dat",
                               std::string("Save\0.dat", 9)};
  for (const std::string& name : names) {
    EXPECT_THROW(CheckVolumePlan(PlanVolumes(100, kPack), name), Error) << name;
  }
  // A name of exactly 60 bytes passes, and so do non-ASCII names.
  EXPECT_NO_THROW(CheckPackageName(std::string(60, 'x')));
  EXPECT_NO_THROW(CheckPackageName("2024-03-15 数据.dat"));
}

TEST(VolumePlan, RefusalsSayWhatToChange) {
  try {
    CheckVolumePlan(PlanVolumes(40000, 137), "Save.dat");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "The package would need 40000 volumes, more than the 32767 a set can number; "
                 "choose a larger volume size");
  }
}

TEST(VolumeNames, NumberEveryDotOrTheEnd) {
  struct Case {
    std::string name;
    std::int64_t number;
    std::string expected;
  };
  // Volume 1 keeps the name unchanged, and later numbers go before every dot, or at the end when
  // there is no dot, so volume 2 of "a.b.c" is "a2.b2.c".
  const Case cases[] = {
      {"Save.dat", 1, "Save.dat"},  {"Save.dat", 2, "Save2.dat"},     {"Save.dat", 9, "Save9.dat"},
      {"Save.dat", 10, "Save10.dat"}, {"Save.dat", 100, "Save100.dat"}, {"a.b.c", 2, "a2.b2.c"},
      {"a.b.c", 3, "a3.b3.c"},      {"Save", 1, "Save"},              {"Save", 2, "Save2"},
      {"Save", 12, "Save12"},       {"数据.dat", 2, "数据2.dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VolumeFileName(c.name, c.number), c.expected) << c.name << " " << c.number;
  }
}

TEST(VolumeNames, EveryVolumeHasItsOwnNameAndIsACandidate) {
  for (const std::string name : {"Save.dat", "Save", "a.b.c"}) {
    std::set<std::string> seen;
    // Using 200 numbers per name covers the step from one digit to two and to three.
    for (std::int64_t n = 1; n <= 200; ++n) {
      std::string file = VolumeFileName(name, n);
      EXPECT_TRUE(seen.insert(file).second) << file << " used twice";
      EXPECT_TRUE(IsVolumeCandidate(name, file)) << file;
    }
  }
}

TEST(VolumeNames, CandidatesBeginWithTheStemExactly) {
  struct Case {
    std::string backup_file_name;
    std::string file_name;
    bool candidate;
  };
  // A file must start with the part of the name before its first dot, matching case, and whatever
  // follows does not matter, as "Save.txt" shows.
  const Case cases[] = {
      {"Save.dat", "Save.txt", true},  {"Save.dat", "Save4.dat", true},
      {"Save.dat", "save2.dat", false}, {"Save.dat", "Sav", false},
      {"Save", "Save7", true},         {"Save", "Other.dat", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsVolumeCandidate(c.backup_file_name, c.file_name), c.candidate)
        << c.backup_file_name << " / " << c.file_name;
  }
}

TEST(VolumeHeader, FieldsStandAtTheirOffsets) {
  // The fields are given in order: magic, stamp, count 3, number 2, size 1,456,000 and name.
  VolumeHeader header{kVolumeMagic, 45366.75, 3, 2, 1456000, "Save.dat"};
  VolumeHeaderBytes bytes = Pack(header);
  struct Field {
    std::size_t offset;
    std::vector<unsigned char> content;
  };
  // Each entry is an offset and the exact bytes expected there, and the name at offset 24 is a
  // length byte followed by its characters and a 0.
  const Field fields[] = {
      {0, {'J', 'S', 'F', 'B'}},
      {4, {0, 0, 0, 0}},
      {8, {0x00, 0x00, 0x00, 0x00, 0xD8, 0x26, 0xE6, 0x40}},
      {16, {0x03, 0x00}},
      {18, {0x02, 0x00}},
      {20, {0x80, 0x37, 0x16, 0x00}},
      {24, {8, 'S', 'a', 'v', 'e', '.', 'd', 'a', 't', 0}},
  };
  for (const Field& f : fields) {
    std::vector<unsigned char> actual(bytes.begin() + static_cast<std::ptrdiff_t>(f.offset),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(f.offset + f.content.size()));
    EXPECT_EQ(actual, f.content) << "at offset " << f.offset;
  }
  // Every byte after the name, up to the end of the header, must be zero.
  for (std::size_t i = 33; i < kVolumeHeaderSize; ++i) EXPECT_EQ(bytes[i], 0) << "at offset " << i;

  VolumeHeader back = Unpack(bytes);
  EXPECT_TRUE(back.IsVolume());
  EXPECT_EQ(back.SetStamp, 45366.75);
  EXPECT_EQ(back.VolumeCount, 3);
  EXPECT_EQ(back.VolumeNumber, 2);
  EXPECT_EQ(back.VolumeSize, 1456000);
  EXPECT_EQ(back.PackageName, "Save.dat");
}

TEST(VolumeHeader, ADamagedNameLengthStaysInsideItsField) {
  VolumeHeaderBytes bytes = Pack(VolumeHeader{kVolumeMagic, 1.0, 1, 1, 137, std::string(60, 'n')});
  // A length byte of 200 and a byte just past the 60-character field must not leak into the name,
  // because Unpack reads at most 60 characters.
  bytes[24] = 200;
  bytes[85] = 'X';
  EXPECT_EQ(Unpack(bytes).PackageName, std::string(60, 'n'));
  // A header without the magic does not count as a volume.
  EXPECT_FALSE(Unpack(VolumeHeaderBytes{}).IsVolume());
  // Pack refuses a 61-character name rather than cutting it short.
  EXPECT_THROW(Pack(VolumeHeader{kVolumeMagic, 1.0, 1, 1, 137, std::string(61, 'n')}), Error);
}

TEST(VolumeTable, OneStampCountAndNamePerSet) {
  // 2 × 864 + 5 = 1733 bytes make three volumes, and the last is 5 + 136 = 141 bytes.
  std::vector<VolumeHeader> table = MakeVolumeTable(PlanVolumes(2 * kBody + 5, kPack), 45366.5, "Save.dat");
  ASSERT_EQ(table.size(), 3u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(table[i].IsVolume());
    EXPECT_EQ(table[i].SetStamp, 45366.5);
    EXPECT_EQ(table[i].VolumeCount, 3);
    EXPECT_EQ(table[i].VolumeNumber, static_cast<std::int16_t>(i + 1));
    EXPECT_EQ(table[i].PackageName, "Save.dat");
  }
  EXPECT_EQ(table[0].VolumeSize, kPack);
  EXPECT_EQ(table[2].VolumeSize, 141);
}

}  // namespace
}  // namespace qs::quillstone
