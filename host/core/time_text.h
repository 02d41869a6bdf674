#pragma once
// UTC times as text.
#include <chrono>
#include <string>

namespace veltrane {

// A moment's calendar date and time of day in UTC, from the proleptic
// Gregorian calendar (no system call: the same on every system).
struct UtcCalendar {
  int year = 1970;
  unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
UtcCalendar utc_calendar(std::chrono::system_clock::time_point t);

// ".500", ".000007", ".123456789" or "" for a whole second: 3, 6 or 9 digits as
// the value needs.
std::string second_fraction_text(long long nanoseconds);
// "YYYY-MM-DD" + separator + "hh:mm:ss" + fraction, in UTC.
std::string utc_date_time_text(std::chrono::system_clock::time_point t, char separator);
// RFC 3339 with "+00:00": "2026-05-01T09:30:12.345678900+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point t);

}  // namespace veltrane
