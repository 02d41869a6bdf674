#include "app/background_page.h"

#include <algorithm>

namespace veltrane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

// A page that has not taken the engine this long after the browser started
// did not come up: the browser is ended and tried again later.
constexpr seconds kStartLimit{45};
// Waits between tries after failures: 5 s, then up to 5 min.
Clock::duration retry_after(int failures) {
  const int s = failures <= 1 ? 5 : std::min(300, 5 << std::min(failures, 6));
  return seconds(s);
}

}  // namespace

std::vector<std::string> BackgroundPage::browser_arguments(const std::filesystem::path& profile,
                                                           const std::string& address) {
  std::vector<std::string> args{
      "--headless",
      "--user-data-dir=" + profile.string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-gpu",
      "--disable-extensions",
      "--disable-sync",
      "--disable-component-update",
      "--disable-background-networking",
      "--mute-audio",
      // Nobody sees it: no decorative motion.
      "--force-prefers-reduced-motion",
      // The page's timers keep their pace: the engine ticks every 5 s.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
  };
  if (running_as_superuser()) args.push_back("--no-sandbox");
  args.push_back(address);
  return args;
}

BackgroundPage::BackgroundPage(std::function<bool()> node_wanted, EngineLease& lease,
                               std::function<std::string()> address, std::function<void(const std::string&)> tell,
                               BackgroundPageSettings settings)
    : node_wanted_(std::move(node_wanted)),
      lease_(lease),
      address_(std::move(address)),
      tell_(std::move(tell)),
      settings_(std::move(settings)),
      thread_([this] { watch(); }) {}

BackgroundPage::~BackgroundPage() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  thread_.join();
  browser_.reset();
}

void BackgroundPage::watch() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    lock.unlock();
    step(Clock::now());
    lock.lock();
    wake_.wait_for(lock, settings_.poll, [this] { return ending_; });
  }
}

void BackgroundPage::set(Reporting now) {
  const Reporting before = reporting_.exchange(now);
  if (before == now) return;
  if (now == Reporting::not_reporting)
    tell_(std::string(kNotReportingText) + ": " +
          (settings_.browser.empty() ? settings_.without_browser : "the node's background page did not start"));
  else if (before == Reporting::not_reporting && now == Reporting::reporting)
    tell_("The node reports to the network again");
}

void BackgroundPage::step(Clock::time_point now) {
  if (browser_ && !browser_->running()) {
    browser_.reset();
    ++failures_;
    next_try_ = now + retry_after(failures_);
  }
  if (!node_wanted_()) {
    browser_.reset();
    failures_ = 0;
    next_try_ = {};
    set(Reporting::stopped);
    return;
  }
  if (lease_.held(now)) {
    if (browser_) {
      failures_ = 0;
      // A page of the person's own asks for the engine: it takes over once
      // the background page's lease lapses, and the browser's cost goes.
      if (lease_.steadily_claimed(now)) browser_.reset();
    }
    set(Reporting::reporting);
    return;
  }
  if (lease_.free_for(now) < settings_.grace) return;
  if (browser_) {
    // Started, and no page has taken the engine yet.
    if (now - started_at_ < kStartLimit) return;
    browser_.reset();
    ++failures_;
    next_try_ = now + retry_after(failures_);
    set(Reporting::not_reporting);
    return;
  }
  if (settings_.browser.empty() || now < next_try_) {
    set(Reporting::not_reporting);
    return;
  }
  auto started = ChildProcess::start(settings_.browser, browser_arguments(settings_.profile, address_()));
  if (!started) {
    ++failures_;
    next_try_ = now + retry_after(failures_);
    set(Reporting::not_reporting);
    return;
  }
  browser_.emplace(std::move(started).value());
  started_at_ = now;
  if (reporting_.load() != Reporting::not_reporting) set(Reporting::starting);
}

}  // namespace veltrane
