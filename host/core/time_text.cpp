#include "core/time_text.h"

#include <cstdio>
#include <ctime>

namespace veltrane {

std::string second_fraction_text(long long nanos) {
  char buf[32];
  if (nanos == 0) return "";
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
    secs -= seconds(1);
    nanos += 1'000'000'000;
  }
  const std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                separator, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf + second_fraction_text(nanos);
}

std::string rfc3339_utc(std::chrono::system_clock::time_point t) { return utc_date_time_text(t, 'T') + "+00:00"; }

}  // namespace veltrane
