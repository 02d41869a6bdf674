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
  // The store in the data folder, opened when first needed: nothing is made
  // on disk before the pages first write. When it cannot be opened, why is
  // told to the pages (and every command answers it).
  static std::unique_ptr<Books> open_in_data_folder(EventSink& events);
  static std::unique_ptr<Books> open(const std::filesystem::path& file, EventSink& events);

  // What a page reads before its scripts run:
  // {"version": N, "imported": bool, "entries": {key: value, ...}}, or
  // {"error": CODE} when there is no store.
  // With `since` (a version the page holds) and no change since then, only
  // {"version": N, "unchanged": true}.
  Json page_snapshot(std::optional<double> since = std::nullopt) const;

  // Some keys as they are now: {"version": N, "entries": {key: text or null}}.
  Result<Json> read(const std::vector<std::string>& keys) const;
  // A page's changes, in its own order: `seq` counts the page's writes, and
  // a write that repeats one already applied (a page sending again what it
  // had in flight as it closed) changes nothing. `expected` ([{key, value}])
  // names the values a write was made on: when another page has changed one
  // since, nothing is written (STORE_STALE) and the page reads it again.
  // Answers {"version": N}.
  Result<Json> write(const std::string& page, std::uint64_t seq, const Json& changes,
                     const Json& expected = Json::array());
  Result<Json> clear(const std::string& page);
  // The window's earlier storage (its keys and text values), taken in once.
  Result<Json> import_once(const std::string& page, const Json& entries);

  static constexpr const char* kChangedEvent = "store:changed";

 private:
  Books(std::optional<std::filesystem::path> file, EventSink& events) : file_(std::move(file)), events_(events) {}
  void tell(const std::string& page, std::uint64_t version, Json changes, bool cleared = false);
  // The open store; made when `make` is set and there is no file yet, else
  // nullptr while there is none.
  Result<PageStore*> store(bool make) const;

  std::optional<std::filesystem::path> file_;  // none: no data folder
  EventSink& events_;
  mutable std::mutex open_mutex_;
  mutable std::unique_ptr<PageStore> store_;
  mutable std::string why_;  // why the store cannot be opened, once that is known
  std::mutex seq_mutex_;
  std::map<std::string, std::uint64_t> last_seq_;  // per page
};

}  // namespace veltrane
