#pragma once
// The program's own page for the node. The node's duties run in a page
// (the engine's tick, heartbeats, the registry record, forwarding proofs,
// accrual): while the person has left the node running and no open page
// holds the engine lease (no tab open on the bridge, the window's page gone),
// the program keeps the same pages running in a headless browser of its own,
// with a profile of its own, and ends it when the node stops. Without a
// browser to run it, it says that the node is running but not reporting,
// once, and keeps looking.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tray_text.h"
#include "node/engine_lease.h"
#include "platform/child_process.h"

namespace veltrane {

class Application;

struct BackgroundPageSettings {
  std::string browser;              // the program; empty: none found
  std::filesystem::path profile;    // the browser's own profile folder
  // Why nothing reports when there is no browser to start, said after
  // kNotReportingText.
  std::string without_browser =
      "no browser was found to keep the node's page running (install Chromium, or open the program's address in a "
      "browser)";
  // A page holds the engine within this long of the node being wanted, or
  // the background page is started (the takeover must come within 10 s).
  std::chrono::milliseconds grace{3000};
  std::chrono::milliseconds poll{1000};
};

class BackgroundPage {
 public:
  enum class Reporting {
    stopped,        // the node is not wanted running
    reporting,      // a page holds the engine
    starting,       // the background page is starting
    not_reporting,  // no page runs the node: "Running — not reporting: no page open"
  };
  // `address` answers an address that opens the pages (used once); `tell`
  // receives a sentence for the person when reporting stops or comes back.
  BackgroundPage(std::function<bool()> node_wanted, EngineLease& lease, std::function<std::string()> address,
                 std::function<void(const std::string&)> tell, BackgroundPageSettings settings);
  ~BackgroundPage();  // ends the browser
  BackgroundPage(const BackgroundPage&) = delete;
  BackgroundPage& operator=(const BackgroundPage&) = delete;

  Reporting reporting() const { return reporting_.load(); }
  // The headless browser's arguments for a page at `address`.
  static std::vector<std::string> browser_arguments(const std::filesystem::path& profile, const std::string& address);

 private:
  void watch();
  void step(std::chrono::steady_clock::time_point now);
  void set(Reporting now);

  std::function<bool()> node_wanted_;
  EngineLease& lease_;
  std::function<std::string()> address_;
  std::function<void(const std::string&)> tell_;
  const BackgroundPageSettings settings_;
  std::atomic<Reporting> reporting_{Reporting::stopped};
  std::optional<ChildProcess> browser_;
  std::chrono::steady_clock::time_point started_at_{};
  std::chrono::steady_clock::time_point next_try_{};
  int failures_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace veltrane
