#pragma once
// Wrong PINs slow down. Each try costs one key derivation (tens of
// milliseconds), so unchecked a program that can send commands would try all
// million PINs in hours. After five wrong PINs in a row for one keystore each
// further try waits: 30 seconds, doubling with every wrong PIN, up to an
// hour. The count lives beside the keystore so that a restart does not reset
// it; a right PIN, or another keystore (a new save, a recovery), starts anew.
// A try is counted before it is made, and not made when the count cannot be
// kept: the wait fails closed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrane {

class PinAttempts {
 public:
  // keystore_id: what tells this keystore from any other (its salt).
  PinAttempts(std::filesystem::path folder, std::string keystore_id, std::int64_t now_seconds);

  // Seconds until the next try is allowed; nullopt when it is allowed now.
  std::optional<std::int64_t> wait() const;
  // Counts a try as wrong before it is made, so that neither a killed
  // program nor a restart forgets it; false when the count could not be
  // kept on disk (a full disk): then the try must not be made.
  [[nodiscard]] bool begin_try();
  // A begun try that turned out to be no try at all (an unreadable keystore).
  void not_a_try();
  void failed();
  void succeeded();

  static constexpr int kFreeTries = 5;
  static constexpr std::int64_t kFirstWait = 30;
  static constexpr std::int64_t kLongestWait = 3600;
  // The wait after `failures` wrong PINs in a row.
  static std::int64_t wait_after(int failures);

 private:
  void read();
  bool save() const;
  void remember() const;

  std::filesystem::path file_;
  std::string keystore_id_;
  std::int64_t now_;
  int failures_ = 0;
  std::int64_t last_failure_ = 0;
  std::int64_t before_try_ = 0;  // last_failure_ before the begun try
};

}  // namespace veltrane
