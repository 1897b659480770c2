/*
 * Checks conversion between time points and OLE dates, both ways. An OLE date counts days from
 * local midnight of 1899-12-30, with the time of day as the fraction. Milliseconds are kept, and
 * NaN or out-of-range values give nothing.
 */
#include "platform/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace qs::platform {
namespace {

// "yyyy-mm-dd hh:mm:ss" in local time.
TimePoint LocalTime(const char* text) {
  std::tm local{};
  std::istringstream(text) >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(OleDate, CountsLocalDaysFromTheEndOf1899) {
  struct Case {
    TimePoint time;
    double ole;
  };
  // Before the base, the whole part counts days back and the fraction still gives the time of day,
  // both under the minus sign: 1899-12-29 06:00 is day 1 back plus a quarter day, -1.25.
  const Case cases[] = {
      {LocalTime("1899-12-30 00:00:00"), 0.0},
      {LocalTime("1900-01-01 00:00:00"), 2.0},
      {LocalTime("1899-12-29 06:00:00"), -1.25},
      {LocalTime("2024-03-15 18:00:00"), 45366.75},
      {LocalTime("2024-07-01 12:00:00"), 45474.5},  // summer time
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToOleDate(c.time), c.ole);
    EXPECT_EQ(FromOleDate(c.ole), c.time) << c.ole;
  }
}

TEST(OleDate, KeepsMilliseconds) {
  TimePoint time = LocalTime("2024-03-15 13:45:30") + std::chrono::milliseconds{250};
  EXPECT_EQ(FromOleDate(ToOleDate(time)), time);
}

TEST(OleDate, ValuesThatNameNoDateAreEmpty) {
  // NaN and values far outside the date range give no time point.
  EXPECT_FALSE(FromOleDate(std::nan("")).has_value());
  EXPECT_FALSE(FromOleDate(1e300).has_value());
  EXPECT_FALSE(FromOleDate(-1e7).has_value());
}

}  // namespace
}  // namespace qs::platform
