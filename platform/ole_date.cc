/*
 * Converts between system-clock instants and OLE Automation dates through the local calendar.
 * ToOleDate splits the instant into local date and wall-clock time with localtime_r. FromOleDate
 * builds local fields for mktime to resolve. Both therefore follow the local time zone and
 * daylight saving.
 */
#include "platform/ole_date.h"

#include <cmath>
#include <ctime>

namespace qs::platform {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::chrono::sys_days kOleEpoch{std::chrono::year{1899} / 12 / 30};
constexpr double kMillisecondsPerDay = 86400000.0;
// 1 January 100 and 31 December 9999, the range the format is defined for.
constexpr double kFirstDay = -657434.0;
constexpr double kLastDay = 2958466.0;

}  // namespace

double ToOleDate(TimePoint time) {
  auto whole = std::chrono::floor<seconds>(time);
  auto millis = std::chrono::duration_cast<milliseconds>(time - whole).count();
  std::time_t clock = std::chrono::system_clock::to_time_t(whole);
  std::tm local{};
  localtime_r(&clock, &local);
  std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                   std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                   std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  // Whole days from the epoch, negative before it.
  auto day_number = static_cast<double>((std::chrono::sys_days{date} - kOleEpoch).count());
  double day_millis = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) * 1000.0 +
                      static_cast<double>(millis);
  double fraction = day_millis / kMillisecondsPerDay;
  // Before the epoch the fraction is subtracted: 29 December 1899 06:00 is day -1 with fraction
  // 0.25, giving -1.25.
  return day_number >= 0 ? day_number + fraction : day_number - fraction;
}

std::optional<TimePoint> FromOleDate(double ole_date) {
  if (!std::isfinite(ole_date) || ole_date < kFirstDay || ole_date >= kLastDay) return std::nullopt;
  // trunc rounds towards zero, so -1.25 splits into day -1 and 0.25 of a day (21,600,000 ms),
  // matching the sign rule of ToOleDate.
  double whole_days = std::trunc(ole_date);
  auto day_millis = static_cast<long long>(std::llround(std::fabs(ole_date - whole_days) *
                                                        kMillisecondsPerDay));
  std::chrono::year_month_day date{kOleEpoch + days{static_cast<long long>(whole_days)}};
  std::tm local{};
  local.tm_year = static_cast<int>(date.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  // mktime carries seconds past midnight into the following day.
  local.tm_sec = static_cast<int>(day_millis / 1000);
  // Lets mktime decide whether daylight saving applies on that date.
  local.tm_isdst = -1;
  std::time_t clock = std::mktime(&local);
  if (clock == static_cast<std::time_t>(-1)) return std::nullopt;
  // Milliseconds below a whole second are added after mktime; 0.5 gives tm_sec 43200 and 0 ms.
  return std::chrono::system_clock::from_time_t(clock) + milliseconds{day_millis % 1000};
}

}  // namespace qs::platform
