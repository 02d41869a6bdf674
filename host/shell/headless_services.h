#pragma once
// The shell services of a host without a window: an opener that records what
// it was asked to open instead of launching anything (--no-external), and
// dialogs whose folder picker answers a preset folder or a cancel (the other
// dialogs have no window to show in).
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ports/dialogs.h"
#include "ports/system_opener.h"

namespace veltrane {

class RecordingOpener final : public SystemOpener {
 public:
  struct Opened {
    std::string kind;  // "folder", "url", "reveal"
    std::string target;
  };
  // on_open, if given, also hears of each request (the bridge logs them).
  explicit RecordingOpener(std::function<void(const Opened&)> on_open = {}) : on_open_(std::move(on_open)) {}

  Status open_folder(const std::string& path) override { return record("folder", path); }
  Status open_url(const std::string& url) override { return record("url", url); }
  Status reveal_item(const std::string& path) override { return record("reveal", path); }
  // The most recent requests (at most kKept), oldest first.
  std::vector<Opened> opened() const;
  static constexpr std::size_t kKept = 256;

 private:
  Status record(const char* kind, const std::string& target);
  std::function<void(const Opened&)> on_open_;
  mutable std::mutex mutex_;
  std::deque<Opened> opened_;
};

class PresetFolderPicker final : public Dialogs {
 public:
  // Without a preset answer there is no dialog at all (has_window() is false).
  PresetFolderPicker() = default;
  explicit PresetFolderPicker(std::optional<std::string> answer) : preset_(true), answer_(std::move(answer)) {}
  std::optional<std::string> pick_folder() override;
  bool has_window() const override { return preset_; }
  void set_answer(std::optional<std::string> answer);

 private:
  std::mutex mutex_;
  bool preset_ = false;
  std::optional<std::string> answer_;
};

}  // namespace veltrane
