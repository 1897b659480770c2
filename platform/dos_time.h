#pragma once
// MS-DOS date/time values (FAT directory format) in local time: the high 16
// bits hold the date, the low 16 bits the time, in two-second steps.

#include <cstdint>
#include <ctime>
#include <optional>

namespace qs::platform {

// -1 when the time lies outside the years 1980 to 2107.
std::int32_t ToDosDateTime(std::time_t time);
// Empty for a value that names no valid date, such as -1.
std::optional<std::time_t> FromDosDateTime(std::int32_t dos);

}  // namespace qs::platform
