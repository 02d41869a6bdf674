#pragma once
// The pages' store: their keys and text values, kept by the host in one
// database file in the data folder, readable by this account only. A
// browser origin (http://127.0.0.1:PORT) is neither private nor stable, so
// nothing the pages keep about the wallet, its money or its ledger may live
// there.
//
// Every write is one transaction and moves the store's version on by one;
// the pages use the version to order what they hear about other pages'
// writes against their own. A damaged file is reported and left as it is.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

struct sqlite3;

namespace veltrane {

// A key set to a text value, removed, or, for a key that holds a JSON list
// (a ledger), one item (JSON text) appended to that list. An append costs the
// same however long the list is: the items are rows of their own, put
// together into the list's text only when the store is read.
struct StoreChange {
  std::string key;
  std::optional<std::string> value;  // nullopt: the key is removed
  bool append = false;               // value is one item to append
  bool operator==(const StoreChange&) const = default;
};

// A write made on a value read earlier names it: the write is kept only when
// the key still holds that value (nullopt: the key is absent).
struct StoreExpectation {
  std::string key;
  std::optional<std::string> value;
};

using StoreEntries = std::vector<std::pair<std::string, std::string>>;

struct StoreSnapshot {
  std::uint64_t version = 0;
  StoreEntries entries;   // by key
  bool imported = false;  // the window's own earlier storage has been taken in
};

class PageStore {
 public:
  static constexpr const char* kFileName = "pages.sqlite3";

  // Opens the database, making it (owner-only) when there is none.
  static Result<std::unique_ptr<PageStore>> open(const std::filesystem::path& file);
  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  Result<StoreSnapshot> snapshot() const;
  // Some keys' texts as they are now (nullopt: absent), and the version.
  Result<std::pair<std::uint64_t, std::vector<std::optional<std::string>>>> read(
      const std::vector<std::string>& keys) const;
  std::uint64_t version() const;
  // The changes in order, all or none; the new version. An append to a key
  // whose value is no list is refused (the stored text is left as it is),
  // and so is the whole write when a key no longer holds what it expected.
  Result<std::uint64_t> write(const std::vector<StoreChange>& changes,
                              const std::vector<StoreExpectation>& expected = {});
  // Every key goes (the account deactivated); the new version.
  Result<std::uint64_t> clear();

  struct Imported {
    std::uint64_t version = 0;
    std::vector<std::string> taken;  // the keys taken in (those the store did not hold)
    bool first = false;              // false: an earlier import had happened, nothing was taken
  };
  // Takes in, once in the store's life, what the window kept in its own
  // storage before the host kept the store: keys the store already holds
  // keep their values.
  Result<Imported> import_once(const StoreEntries& entries);

 private:
  explicit PageStore(sqlite3* db) : db_(db) {}
  Result<std::uint64_t> in_transaction(const std::function<bool()>& body);
  Result<std::uint64_t> bump_version();
  Result<std::optional<std::string>> read_one(const std::string& key) const;

  sqlite3* db_;
  mutable std::mutex mutex_;  // one statement at a time: pages are served while commands write
  std::uint64_t version_ = 0;
};

}  // namespace veltrane
