#pragma once
// Byte buffers and the wiping of secrets.
#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Overwrites memory that held a secret; the compiler may not elide it.
inline void wipe(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }
template <std::size_t N>
void wipe(std::array<std::uint8_t, N>& a) {
  wipe(a.data(), a.size());
}
inline void wipe(Bytes& b) { wipe(b.data(), b.size()); }
inline void wipe(std::string& s) { wipe(s.data(), s.size()); }

// A fixed-size secret that is wiped when it goes out of scope.
template <std::size_t N>
class Secret {
 public:
  Secret() = default;
  explicit Secret(ByteView bytes) {
    for (std::size_t i = 0; i < N && i < bytes.size(); ++i) bytes_[i] = bytes[i];
  }
  Secret(const Secret& o) : bytes_(o.bytes_) {}
  Secret& operator=(const Secret& o) {
    bytes_ = o.bytes_;
    return *this;
  }
  ~Secret() { wipe(bytes_); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return N; }
  ByteView view() const { return {bytes_.data(), N}; }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

std::string hex_lower(ByteView bytes);

}  // namespace veltrane
