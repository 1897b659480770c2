/*
 * Packs a time_t into the MS-DOS date/time layout and unpacks it again, both in local time through
 * localtime_r and mktime.
 */
#include "platform/dos_time.h"

namespace qs::platform {

std::int32_t ToDosDateTime(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return -1;
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  // Example: 15 March 2024, 13:45:30 gives date (44<<9)|(3<<5)|15 = 22639 and clock
  // (13<<11)|(45<<5)|15 = 28079. Odd seconds are lost by the halving.
  std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9) |
                       static_cast<std::uint32_t>((local.tm_mon + 1) << 5) |
                       static_cast<std::uint32_t>(local.tm_mday);
  std::uint32_t clock = static_cast<std::uint32_t>(local.tm_hour << 11) |
                        static_cast<std::uint32_t>(local.tm_min << 5) |
                        static_cast<std::uint32_t>(local.tm_sec / 2);
  // From 2044 on the year sets bit 31 and the result is negative, but it is never -1, because the
  // month bits would then have to read 15.
  return static_cast<std::int32_t>((date << 16) | clock);
}

std::optional<std::time_t> FromDosDateTime(std::int32_t dos) {
  auto bits = static_cast<std::uint32_t>(dos);
  int day = static_cast<int>((bits >> 16) & 0x1F);
  int month = static_cast<int>((bits >> 21) & 0x0F);
  int year = static_cast<int>((bits >> 25) & 0x7F) + 1980;
  int second = static_cast<int>(bits & 0x1F) * 2;
  int minute = static_cast<int>((bits >> 5) & 0x3F);
  int hour = static_cast<int>((bits >> 11) & 0x1F);
  // -1 is caught here: its month bits read 15. Day 0 is caught too, but a day past the month's end
  // needs the mktime check below.
  if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Lets mktime decide whether daylight saving time applies at that local time.
  local.tm_isdst = -1;
  std::time_t time = std::mktime(&local);
  // mktime normalises 31 February into March; such a value names no date.
  if (time == static_cast<std::time_t>(-1) || local.tm_mday != day) return std::nullopt;
  return time;
}

}  // namespace qs::platform
