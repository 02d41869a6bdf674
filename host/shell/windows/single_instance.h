#pragma once
// One desktop program per user session: a named mutex held for the
// program's life. A second start asks the first to show its window (a
// message to the first's window, found by its class) and ends.
#include <windows.h>

#include <chrono>
#include <optional>

namespace veltrane {

class SingleInstance {
 public:
  // The hold, or nothing when another program has it after waiting this
  // long (a restart after an update waits for the program it replaces).
  static std::optional<SingleInstance> take(std::chrono::milliseconds wait);

  SingleInstance(SingleInstance&& other) noexcept : mutex_(other.mutex_) { other.mutex_ = nullptr; }
  SingleInstance& operator=(SingleInstance&&) = delete;
  SingleInstance(const SingleInstance&) = delete;
  ~SingleInstance();

 private:
  explicit SingleInstance(HANDLE mutex) : mutex_(mutex) {}
  HANDLE mutex_;
};

// The class of the running program's window, and the message that shows it.
inline constexpr const wchar_t* kDesktopWindowClass = L"network.veltrane.Node.Desktop";
UINT show_window_message();

}  // namespace veltrane
