#include "node/proof.h"

#include <cstdio>
#include <ctime>

#include "crypto/digest.h"

namespace veltrane {

std::string proof_time_text(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto since_epoch = t.time_since_epoch();
  auto secs = duration_cast<seconds>(since_epoch);
  auto nanos = duration_cast<nanoseconds>(since_epoch - secs).count();
  if (nanos < 0) {  // before 1970: borrow a second so the fraction stays positive
    secs -= seconds(1);
    nanos += 1'000'000'000;
  }
  const std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out(buf, static_cast<std::size_t>(n));
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) n = std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    else if (nanos % 1'000 == 0) n = std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(nanos / 1'000));
    else n = std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(nanos));
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out + " UTC";
}

std::string proof_input(std::chrono::system_clock::time_point t, std::uint64_t nonce) {
  return "veltrane:" + proof_time_text(t) + ":" + std::to_string(nonce);
}

std::string proof_hash(std::string_view input) { return hex_lower(sha256(as_bytes(input))); }

bool meets_difficulty(std::string_view hash, std::string_view difficulty) {
  return hash.substr(0, difficulty.size()) == difficulty;
}

}  // namespace veltrane
