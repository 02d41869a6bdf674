/*
 * Stands between the pages' JSON and the page store. Incoming lists are checked in full before the
 * store is touched, so one bad entry refuses the whole request. The store is opened on first use
 * and shared by all later calls; reads leave a missing file missing, while writes, clears and
 * imports make it. After a change succeeds, tell sends the new version and the changes out as an
 * event, and the caller gets the same version back. Sequence numbers, kept in memory per page, let
 * a repeated write be recognised.
 */
#include "books/books.h"

#include "books/books_errors.h"
#include "platform/known_folders.h"

namespace veltrane {
namespace {

// Pages come and go over weeks; their sequence numbers are only needed
// while a page's last write may still arrive.
constexpr std::size_t kPagesRemembered = 256;

// Accepts three forms: a key with an append text, a key with a value text, and a key whose value
// is null or absent, which becomes a change without a value.
Result<std::vector<StoreChange>> read_changes(const Json& changes) {
  std::vector<StoreChange> out;
  if (!changes.is_array()) return error(books_errors::kBadChange);
  out.reserve(changes.size());
  for (const Json& change : changes) {
    if (!change.is_object()) return error(books_errors::kBadChange);
    const auto key = change.find("key");
    const auto value = change.find("value");
    const auto append = change.find("append");
    if (key == change.end() || !key->is_string() || key->get_ref<const std::string&>().empty())
      return error(books_errors::kBadChange);
    // An append excludes a value, even a null one, so a change cannot ask for both.
    if (append != change.end()) {
      // One item of a list, as JSON text: it must read as JSON, or the list would not.
      if (!append->is_string() || value != change.end() || !Json::accept(append->get_ref<const std::string&>()))
        return error(books_errors::kBadChange);
      out.push_back({key->get<std::string>(), append->get<std::string>(), true});
    } else if (value == change.end() || value->is_null()) {
      out.push_back({key->get<std::string>(), std::nullopt});
    } else if (value->is_string()) {
      out.push_back({key->get<std::string>(), value->get<std::string>()});
    } else {
      return error(books_errors::kBadChange);
    }
  }
  return out;
}

// [{key, value: text or null}]: the values the write was made on.
Result<std::vector<StoreExpectation>> read_expectations(const Json& expected) {
  // Unlike in a change, value must be present here: null is a statement about the stored value,
  // and leaving it out is refused rather than taken as null.
  std::vector<StoreExpectation> out;
  for (const Json& item : expected) {
    if (!item.is_object()) return error(books_errors::kBadChange);
    const auto key = item.find("key");
    const auto value = item.find("value");
    if (key == item.end() || !key->is_string() || key->get_ref<const std::string&>().empty() || value == item.end())
      return error(books_errors::kBadChange);
    if (value->is_null())
      out.push_back({key->get<std::string>(), std::nullopt});
    else if (value->is_string())
      out.push_back({key->get<std::string>(), value->get<std::string>()});
    else
      return error(books_errors::kBadChange);
  }
  return out;
}

// The reverse of read_changes, for the news to the pages. An append is dereferenced unchecked
// because read_changes sets that flag only together with a text.
Json changes_json(const std::vector<StoreChange>& changes) {
  Json out = Json::array();
  for (const StoreChange& c : changes) {
    if (c.append)
      out.push_back({{"key", c.key}, {"append", *c.value}});
    else
      out.push_back({{"key", c.key}, {"value", c.value ? Json(*c.value) : Json()}});
  }
  return out;
}

}  // namespace

// With no data folder the object is still made, without a file, and store() then answers each
// request with the unavailable code.
std::unique_ptr<Books> Books::open_in_data_folder(EventSink& events) {
  auto folder = per_user_data_folder();
  if (!folder) return std::unique_ptr<Books>(new Books(std::nullopt, events));
  return open(*folder / PageStore::kFileName, events);
}

std::unique_ptr<Books> Books::open(const std::filesystem::path& file, EventSink& events) {
  return std::unique_ptr<Books>(new Books(file, events));
}

// The result has three outcomes: an error, a null pointer (no file yet and make not set), or the
// open store. Callers passing false must test for null as well as for an error. The lock is held
// while opening, so two threads cannot open the file twice, and the pointer stays valid as long as
// this object, since store_ is never replaced once set.
Result<PageStore*> Books::store(bool make) const {
  std::lock_guard lock(open_mutex_);
  if (store_) return store_.get();
  if (!file_) return error(books_errors::kUnavailable);
  // A damaged file stays damaged until the person deals with it; a store
  // that could not be made (a full disk) may be made later.
  if (why_ == books_errors::kDamaged) return error(why_);
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as having no file.
  if (!make && !std::filesystem::exists(*file_, ec)) return static_cast<PageStore*>(nullptr);
  auto opened = PageStore::open(*file_);
  if (!opened) {
    // Remembered so that later calls can tell damage from other failures; only damage stops a new
    // attempt.
    why_ = opened.error();
    return error(why_);
  }
  store_ = std::move(opened).value();
  return store_.get();
}

// Failures come back as an object with an error field, not as a failed result.
Json Books::page_snapshot(std::optional<double> since) const {
  auto store = this->store(false);
  if (!store) return Json{{"error", store.error()}};
  const std::uint64_t version = *store ? (*store)->version() : 0;
  // A store not yet made counts as version 0, so a page holding 0 is told unchanged even while
  // there is no file.
  if (since && *since == static_cast<double>(version)) return Json{{"version", version}, {"unchanged", true}};
  if (!*store) return Json{{"version", 0}, {"imported", false}, {"entries", Json::object()}};
  auto snapshot = (*store)->snapshot();
  if (!snapshot) return Json{{"error", snapshot.error()}};
  Json entries = Json::object();
  for (auto& [key, value] : snapshot->entries) entries.emplace(std::move(key), std::move(value));
  return Json{{"version", snapshot->version}, {"imported", snapshot->imported}, {"entries", std::move(entries)}};
}

Result<Json> Books::read(const std::vector<std::string>& keys) const {
  auto store = this->store(false);
  if (!store) return std::move(store).take_error();
  Json entries = Json::object();
  if (!*store) {
    // With no store yet, each key asked for is still answered, as null, in the same shape as a
    // real read.
    for (const auto& key : keys) entries[key] = nullptr;
    return Json{{"version", 0}, {"entries", std::move(entries)}};
  }
  auto read = (*store)->read(keys);
  if (!read) return std::move(read).take_error();
  // The store's values are matched to the keys by position.
  for (std::size_t i = 0; i < keys.size(); ++i)
    entries[keys[i]] = read->second[i] ? Json(*read->second[i]) : Json();
  return Json{{"version", read->first}, {"entries", std::move(entries)}};
}

// Called only after the store has accepted the change, with the version that resulted. News of a
// clear carries a flag instead of a list, so the changes argument is then ignored.
void Books::tell(const std::string& page, std::uint64_t version, Json changes, bool cleared) {
  Json news{{"version", version}, {"page", page}};
  if (cleared)
    news["cleared"] = true;
  else
    news["changes"] = std::move(changes);
  events_.emit(kChangedEvent, news.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The order matters: the sequence number is recorded only after the store has taken the write. A
// write that fails, as stale or for a full disk, leaves the number unused, and the page can send
// it again under the same one.
Result<Json> Books::write(const std::string& page, std::uint64_t seq, const Json& changes, const Json& expected) {
  auto read = read_changes(changes);
  if (!read) return std::move(read).take_error();
  auto expectations = read_expectations(expected);
  if (!expectations) return std::move(expectations).take_error();
  auto store = this->store(true);
  if (!store) return std::move(store).take_error();
  {
    std::lock_guard lock(seq_mutex_);
    const auto last = last_seq_.find(page);
    // If the last number applied is 5, then 5 or 3 is answered as repeated with the current
    // version and sends no news, while 6 goes on to the store. Gaps are allowed.
    if (last != last_seq_.end() && seq <= last->second)
      return Json{{"version", (*store)->version()}, {"repeated", true}};
  }
  auto version = (*store)->write(*read, *expectations);
  if (!version) return std::move(version).take_error();
  {
    std::lock_guard lock(seq_mutex_);
    // Keeps the map bounded: when 256 pages are remembered and another one writes, all are
    // forgotten at once and only the new page is entered. A page already in the map does not
    // trigger this.
    if (last_seq_.size() >= kPagesRemembered && !last_seq_.contains(page)) last_seq_.clear();
    last_seq_[page] = seq;
  }
  tell(page, *version, changes_json(*read));
  return Json{{"version", *version}};
}

// Makes the store if there is none, so that even this clear gets its version from the store. It
// takes no sequence number, so a repeated clear runs again and is told again.
Result<Json> Books::clear(const std::string& page) {
  auto store = this->store(true);
  if (!store) return std::move(store).take_error();
  auto version = (*store)->clear();
  if (!version) return std::move(version).take_error();
  tell(page, *version, Json(), true);
  return Json{{"version", *version}};
}

Result<Json> Books::import_once(const std::string& page, const Json& entries) {
  if (!entries.is_object()) return error(books_errors::kBadChange);
  StoreEntries read;
  for (const auto& [key, value] : entries.items()) {
    if (key.empty() || !value.is_string()) return error(books_errors::kBadChange);
    read.emplace_back(key, value.get<std::string>());
  }
  auto store = this->store(true);
  if (!store) return std::move(store).take_error();
  auto imported = (*store)->import_once(read);
  if (!imported) return std::move(imported).take_error();
  std::vector<StoreChange> taken;
  // The store answers with keys only, so their texts are looked up in the request; the keys it
  // reports taken must therefore be among those given.
  for (const std::string& key : imported->taken) taken.push_back({key, entries[key].get<std::string>()});
  // Only the import the store reports as first is told to the pages; a later one just answers its
  // caller.
  if (imported->first) tell(page, imported->version, changes_json(taken));
  Json keys = Json::array();
  for (const std::string& key : imported->taken) keys.push_back(key);
  return Json{{"version", imported->version}, {"first", imported->first}, {"taken", std::move(keys)}};
}

}  // namespace veltrane
