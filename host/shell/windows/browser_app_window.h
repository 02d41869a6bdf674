#pragma once
// The pages in an application window of a Chromium browser: Edge, which
// ships with Windows, or the browser --browser names, in app mode (--app=,
// no tabs or address bar) with a profile of its own under LocalAppData. The
// browser runs in a job object: Quit closes its windows and ends it with us.
// Without such a browser the address opens in the default browser.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/windows/app_window.h"

namespace veltrane {

class BrowserAppWindow final : public AppWindow {
 public:
  BrowserAppWindow(std::optional<std::filesystem::path> browser, std::filesystem::path profile);
  ~BrowserAppWindow() override;
  BrowserAppWindow(const BrowserAppWindow&) = delete;
  BrowserAppWindow& operator=(const BrowserAppWindow&) = delete;

  void show(const std::string& address) override;
  void close() override;

 private:
  bool raise_open_window() const;
  bool launch(const std::string& address);

  std::optional<std::filesystem::path> browser_;
  std::filesystem::path profile_;
  HANDLE job_ = nullptr;
};

// Edge's program, from its App Paths entry or its usual folders.
std::optional<std::filesystem::path> find_edge();

// The browser's arguments for an application window on this address.
std::vector<std::string> app_mode_arguments(const std::string& address, const std::filesystem::path& profile);

}  // namespace veltrane
