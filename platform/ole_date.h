#pragma once
// OLE Automation dates: a binary64 counting days since 30 December 1899
// 00:00 local time, the time of day as the fraction. Before that day the
// whole days count backwards but the fraction still runs forwards, so
// -1.25 is 29 December 1899 06:00.

#include <chrono>
#include <optional>

namespace qs::platform {

using TimePoint = std::chrono::system_clock::time_point;

// The local date and time of `time`, to the millisecond.
double ToOleDate(TimePoint time);
// Rounded to the millisecond; empty for a value that names no date (not a
// number, or beyond the years 100 to 9999).
std::optional<TimePoint> FromOleDate(double ole_date);

}  // namespace qs::platform
