#pragma once
// The host's books as the pages reach them: the page store behind its
// commands, and the news of every change told to every open page (the
// dashboard, the standalone wallet, the explorer, a second tab), so that no
// page keeps showing or writing back what another has replaced.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "books/page_store.h"
#include "core/json.h"
#include "core/result.h"
#include "ports/event_sink.h"

namespace veltrane {

class Books {
 public:
  // The store in the data folder; when it cannot be opened, why is kept and
  // told to the pages (and every command answers it).
  static std::unique_ptr<Books> open_in_data_folder(EventSink& events);
  static std::unique_ptr<Books> open(const std::filesystem::path& file, EventSink& events);

  // What a page reads before its scripts run:
  // {"version": N, "imported": bool, "entries": {key: value, ...}}, or
  // {"error": CODE} when there is no store.
  Json page_snapshot() const;

  // A page's changes, in its own order: `seq` counts the page's writes, and
  // a write that repeats one already applied (a page sending again what it
  // had in flight as it closed) changes nothing. Answers {"version": N}.
  Result<Json> write(const std::string& page, std::uint64_t seq, const Json& changes);
  Result<Json> clear(const std::string& page);
  // The window's earlier storage (its keys and text values), taken in once.
  Result<Json> import_once(const std::string& page, const Json& entries);

  static constexpr const char* kChangedEvent = "store:changed";

 private:
  Books(std::unique_ptr<PageStore> store, std::string why, EventSink& events)
      : store_(std::move(store)), why_(std::move(why)), events_(events) {}
  void tell(const std::string& page, std::uint64_t version, Json changes, bool cleared = false);

  std::unique_ptr<PageStore> store_;
  std::string why_;  // why there is no store
  EventSink& events_;
  std::mutex seq_mutex_;
  std::map<std::string, std::uint64_t> last_seq_;  // per page
};

}  // namespace veltrane
