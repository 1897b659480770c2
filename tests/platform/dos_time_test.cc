/*
 * Checks packing of local times into the FAT date word (high 16 bits) and time word, the reverse
 * decoding, the loss of odd seconds, and rejection of values that name no date.
 */
#include "platform/dos_time.h"

#include <gtest/gtest.h>

namespace qs::platform {
namespace {

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(DosTime, EncodesTheFatLayoutInLocalTime) {
  // 2024-03-15 13:45:30: date (44<<9)|(3<<5)|15, time (13<<11)|(45<<5)|15.
  std::int32_t dos = ToDosDateTime(LocalTime(2024, 3, 15, 13, 45, 30));
  // 44 is 2024 minus the FAT base year 1980, and the seconds field 15 is 30 seconds counted in
  // twos.
  EXPECT_EQ(static_cast<std::uint32_t>(dos), (0x586Fu << 16) | 0x6DAFu);
  EXPECT_EQ(FromDosDateTime(dos), LocalTime(2024, 3, 15, 13, 45, 30));
}

TEST(DosTime, RoundsOddSecondsDownAndCoversSummerTime) {
  std::time_t summer = LocalTime(2023, 7, 1, 23, 59, 59);
  // Seconds are stored in pairs, so 59 is stored as 29 and decodes as 58.
  EXPECT_EQ(FromDosDateTime(ToDosDateTime(summer)), summer - 1);
}

TEST(DosTime, RejectsValuesThatNameNoDate) {
  for (std::int32_t bad : {-1, 0, static_cast<std::int32_t>((44u << 25 >> 0) | (13u << 21) | (1u << 16)),
                           static_cast<std::int32_t>((44u << 25) | (2u << 21) | (31u << 16))}) {
    // -1, 0, month 13 and February 31 all decode to nothing.
    EXPECT_FALSE(FromDosDateTime(bad).has_value()) << bad;
  }
  // A year before 1980 cannot be packed and gives -1.
  EXPECT_EQ(ToDosDateTime(LocalTime(1979, 12, 31, 12, 0, 0)), -1);
}

}  // namespace
}  // namespace qs::platform
