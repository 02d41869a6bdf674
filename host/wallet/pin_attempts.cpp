#include "wallet/pin_attempts.h"

#include <algorithm>
#include <mutex>

#include "core/json_parse.h"
#include "platform/files.h"

namespace veltrane {
namespace {
constexpr const char* kAttemptsFile = "pin_attempts.json";
constexpr int kMostCounted = 1000;  // far past the longest wait; keeps the arithmetic small

// The latest count is also kept in memory, so that a folder that refuses the
// write does not lift the wait while the program runs.
struct Remembered {
  std::mutex mutex;
  std::filesystem::path file;
  std::string keystore_id;
  int failures = 0;
  std::int64_t last_failure = 0;
};
Remembered& remembered() {
  static Remembered r;
  return r;
}
}  // namespace

PinAttempts::PinAttempts(std::filesystem::path folder, std::string keystore_id, std::int64_t now_seconds)
    : file_(std::move(folder) / kAttemptsFile), keystore_id_(std::move(keystore_id)), now_(now_seconds) {
  read();
  auto& r = remembered();
  std::lock_guard lock(r.mutex);
  if (r.file == file_ && r.keystore_id == keystore_id_ && r.failures > failures_) {
    failures_ = r.failures;
    last_failure_ = r.last_failure;
  }
}

void PinAttempts::read() {
  auto text = read_record_file(file_);
  if (!text) return;
  // A record of another keystore, or one that does not read, counts nothing.
  const Json record = parse_json(*text);
  if (!record.is_object()) return;
  auto id = record.find("keystore");
  auto failures = record.find("failures");
  auto last = record.find("last_failure");
  if (id == record.end() || !id->is_string() || id->get<std::string>() != keystore_id_) return;
  if (failures == record.end() || !failures->is_number_integer() || last == record.end() || !last->is_number_integer())
    return;
  failures_ = static_cast<int>(std::clamp<std::int64_t>(failures->get<std::int64_t>(), 0, kMostCounted));
  last_failure_ = last->get<std::int64_t>();
}

std::int64_t PinAttempts::wait_after(int failures) {
  if (failures < kFreeTries) return 0;
  std::int64_t wait = kFirstWait;
  for (int i = kFreeTries; i < failures && wait < kLongestWait; ++i) wait *= 2;
  return std::min(wait, kLongestWait);
}

std::optional<std::int64_t> PinAttempts::wait() const {
  const std::int64_t full = wait_after(failures_);
  if (full == 0) return std::nullopt;
  // A clock set back never makes the wait longer than its full length.
  const std::int64_t left = std::min(last_failure_ + full - now_, full);
  if (left <= 0) return std::nullopt;
  return left;
}

bool PinAttempts::begin_try() {
  const int failures = failures_;
  before_try_ = last_failure_;
  failures_ = std::min(failures_ + 1, kMostCounted);
  last_failure_ = now_;
  if (save()) return true;
  // Not made, so not counted: the wait stays what the kept count says.
  failures_ = failures;
  last_failure_ = before_try_;
  remember();
  return false;
}

void PinAttempts::not_a_try() {
  failures_ = std::max(failures_ - 1, 0);
  last_failure_ = before_try_;
  save();
}

void PinAttempts::failed() {
  failures_ = std::min(failures_ + 1, kMostCounted);
  last_failure_ = now_;
  save();
}

void PinAttempts::succeeded() {
  if (failures_ == 0) return;
  failures_ = 0;
  save();
}

void PinAttempts::remember() const {
  auto& r = remembered();
  std::lock_guard lock(r.mutex);
  r.file = file_;
  r.keystore_id = keystore_id_;
  r.failures = failures_;
  r.last_failure = last_failure_;
}

bool PinAttempts::save() const {
  remember();
  const Json record{{"keystore", keystore_id_}, {"failures", failures_}, {"last_failure", last_failure_}};
  return write_file_atomically(file_, record.dump()).ok();
}

}  // namespace veltrane
