/*
 * Splits a clock value into whole seconds and a nanosecond remainder, formats the first through
 * the calendar and the second as a fraction, then joins them.
 */
#include "core/time_text.h"

#include <cstdio>

namespace veltrane {

UtcCalendar utc_calendar(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Floor, not truncation, keeps the time of day positive before 1970: one second before the epoch
  // is day -1 at 23:59:59.
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(t) - day};
  return UtcCalendar{static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()),
                     static_cast<unsigned>(time.hours().count()),
                     static_cast<unsigned>(time.minutes().count()),
                     static_cast<unsigned>(time.seconds().count())};
}

std::string second_fraction_text(long long nanos) {
  char buf[32];
  if (nanos == 0) return "";
  // The shortest width that loses nothing wins: 500'000'000 is 500 whole milliseconds, while 7'000
  // is only whole in microseconds and needs six digits.
  if (nanos % 1'000'000 == 0)
    std::snprintf(buf, sizeof buf, ".%03lld", nanos / 1'000'000);
  else if (nanos % 1'000 == 0)
    std::snprintf(buf, sizeof buf, ".%06lld", nanos / 1'000);
  else
    std::snprintf(buf, sizeof buf, ".%09lld", nanos);
  return buf;
}

std::string utc_date_time_text(std::chrono::system_clock::time_point t, char separator) {
  using namespace std::chrono;
  auto secs = duration_cast<seconds>(t.time_since_epoch());
  auto nanos = duration_cast<nanoseconds>(t.time_since_epoch() - secs).count();
  if (nanos < 0) {  // before 1970: borrow a second so the fraction stays positive
    // A quarter second before the epoch truncates to 0 s and -250'000'000 ns; borrowing gives -1 s
    // and 750'000'000 ns, printed as 23:59:59.750.
    secs -= seconds(1);
    nanos += 1'000'000'000;
  }
  const UtcCalendar c = utc_calendar(system_clock::time_point(duration_cast<system_clock::duration>(secs)));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02u:%02u:%02u", c.year, c.month, c.day, separator, c.hour, c.minute,
                c.second);
  return buf + second_fraction_text(nanos);
}

std::string rfc3339_utc(std::chrono::system_clock::time_point t) { return utc_date_time_text(t, 'T') + "+00:00"; }

}  // namespace veltrane
