/*
 * Stands in for desktop services by keeping requests in a bounded list and answering folder
 * requests from a stored value.
 */
#include "shell/headless_services.h"

namespace veltrane {

Status RecordingOpener::record(const char* kind, const std::string& target) {
  Opened o{kind, target};
  {
    std::lock_guard lock(mutex_);
    opened_.push_back(o);
    if (opened_.size() > kKept) opened_.pop_front();
  }
  // Called after the lock is released, so the callback may itself call opened().
  if (on_open_) on_open_(o);
  return done();
}

std::vector<RecordingOpener::Opened> RecordingOpener::opened() const {
  std::lock_guard lock(mutex_);
  return {opened_.begin(), opened_.end()};
}

std::optional<std::string> PresetFolderPicker::pick_folder() {
  std::lock_guard lock(mutex_);
  return answer_;
}

void PresetFolderPicker::set_answer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  // An empty answer counts as preset too: it means cancel.
  preset_ = true;
  answer_ = std::move(answer);
}

}  // namespace veltrane
