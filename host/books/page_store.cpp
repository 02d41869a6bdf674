/*
 * Stores text values by key in one SQLite file and moves a version number on with each committed
 * write. PageStore::open prepares and checks the file, creates the tables and loads the version;
 * after that each public call takes the mutex. Writes run through in_transaction, which executes
 * the caller's statements, raises the stored version and commits before the copy in memory
 * changes. A list is split between its text in entries and later items in list_items, and readers
 * join the two with with_items. The private helpers take no lock themselves: their caller must
 * hold it.
 */
#include "books/page_store.h"

#include <sqlite3.h>

#include <functional>
#include <system_error>

#include "books/books_errors.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace veltrane {
namespace {

constexpr int kSchemaVersion = 1;

// entries: each key's text, and whether it is a list's; for a list, the text
// it had when last set, and list_items the items appended to it since, in
// order. Entries are rows with a key index of their own (not keyed rows): a
// search for a key then never reads a long list's text on its way, and
// `list` comes before `value`, so that it is read without it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, list INTEGER NOT NULL DEFAULT 0,"
    " value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS list_items (key TEXT NOT NULL, seq INTEGER NOT NULL, item TEXT NOT NULL,"
    " PRIMARY KEY (key, seq)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS facts (name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO facts (name, value) VALUES ('version', 0), ('imported', 0);";

// The four blanks JSON allows between tokens, whatever the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a list's text closes (its last "]"), or npos when the text is no
// list; `empty` tells "[]" (with any blanks) from a list with items.
std::size_t list_close(const std::string& text, bool& empty) {
  std::size_t first = 0;
  while (first < text.size() && is_space(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && is_space(text[last - 1])) --last;
  // The length test comes first: for a blank text first equals last, and text[last - 1] could lie
  // before the string. Only the outer brackets decide; what stands between them is not parsed.
  if (last - first < 2 || text[first] != '[' || text[last - 1] != ']') return std::string::npos;
  std::size_t inner = first + 1;
  while (inner < last - 1 && is_space(text[inner])) ++inner;
  // For " [ ] " first is 1 and last is 4; inner runs from 2 to 3, which is last - 1, so the list
  // is empty and closes at 3.
  empty = inner == last - 1;
  return last - 1;
}

// A list's text with items appended (the base is known to be a list).
std::string with_items(const std::string& base, const std::vector<std::string>& items) {
  // Plain text takes this way out too, as only lists have items; past here list_close cannot
  // answer npos.
  if (items.empty()) return base;
  bool empty = false;
  const std::size_t close = list_close(base, empty);
  // An upper bound: the text before the bracket, the new bracket and one spare, then a comma with
  // each item. "[1]" with "2" and "3" reserves 4 + 2 + 2 = 8 and needs 7.
  std::size_t size = close + 2;
  for (const auto& item : items) size += item.size() + 1;
  std::string out;
  out.reserve(size);
  out.append(base, 0, close);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The first item needs a comma only when the base has items: "[]" and "7" give "[7]", "[1]"
    // and "7" give "[1,7]".
    if (i > 0 || !empty) out += ',';
    out += items[i];
  }
  out += ']';
  return out;
}

const char* code_of(int rc) {
  // The low byte is the primary result code, with any extended detail above it: 267 (a kind of
  // SQLITE_CORRUPT) & 0xff is 11, SQLITE_CORRUPT itself.
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return books_errors::kDiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return books_errors::kDamaged;
    default:
      return books_errors::kWriteFailed;
  }
}

// One prepared statement, finalised however the scope ends.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, which sqlite3_finalize accepts, and the code in rc_.
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Meaningful before the first step only, since step() overwrites rc_ with SQLITE_ROW or
  // SQLITE_DONE.
  bool ok() const { return rc_ == SQLITE_OK; }
  int rc() const { return rc_; }
  void bind(int at, const std::string& text) {
    // SQLITE_TRANSIENT makes the library copy the bytes, so a temporary string may be bound, as
    // read_fact does.
    sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int at, std::int64_t value) { sqlite3_bind_int64(stmt_, at, value); }
  // SQLITE_ROW, SQLITE_DONE or an error code (kept as rc()).
  int step() { return rc_ = sqlite3_step(stmt_); }
  void reset() {
    // A stepped statement must be reset before it can be bound again. rc_ keeps the last step's
    // result.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string text(int column) const {
    // The text is asked for before its size: the first call may convert the value, and the size
    // then counts the converted bytes. SQL NULL gives an empty string.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

Result<std::int64_t> read_fact(sqlite3* db, const char* name) {
  Statement s(db, "SELECT value FROM facts WHERE name = ?1");
  if (!s.ok()) return error(code_of(s.rc()));
  s.bind(1, std::string(name));
  const int rc = s.step();
  if (rc == SQLITE_ROW) return s.integer(0);
  // A missing row reads as 0, the same value kSchema inserts.
  if (rc == SQLITE_DONE) return std::int64_t{0};
  return error(code_of(rc));
}

// The file made owner-only before the database library first opens it (the
// library makes its journal with the same permissions).
Status make_private(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return error(books_errors::kUnavailable);
  if (!std::filesystem::exists(file, ec)) {
    // SQLite takes an empty file for a new database.
    if (!write_file_atomically(file, "")) return error(books_errors::kUnavailable);
  }
  // Also applied to a file that was there before; the mode is replaced, not added to.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  return done();
}

}  // namespace

Result<std::unique_ptr<PageStore>> PageStore::open(const std::filesystem::path& file) {
  if (auto made = make_private(file); !made) return std::move(made).take_error();
  sqlite3* db = nullptr;
  // NOMUTEX turns off the library's own locking of the connection, so mutex_ has to cover every
  // use of db_ once the store is shared.
  const int opened = sqlite3_open_v2(text_of_path(file).c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // The store owns the handle before the result is looked at, so each early return below closes
  // it.
  std::unique_ptr<PageStore> store(new PageStore(db));
  if (opened != SQLITE_OK) return error(books_errors::kUnavailable);
  // A file that is not a database fails here, before anything is written to it.
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check.ok()) return error(code_of(check.rc()) == books_errors::kDamaged ? books_errors::kDamaged
                                                                                  : books_errors::kUnavailable);
    // quick_check answers the single row "ok" for a sound file and describes problems otherwise,
    // so the first row is enough.
    if (check.step() != SQLITE_ROW || check.text(0) != "ok") return error(books_errors::kDamaged);
  }
  // Each commit reaches the disk before it is acknowledged: a killed program
  // or a power cut loses at most the write that was never answered.
  if (exec(db, "PRAGMA journal_mode = WAL") != SQLITE_OK || exec(db, "PRAGMA synchronous = FULL") != SQLITE_OK)
    return error(books_errors::kUnavailable);
  {
    // A new file reads 0 and passes, as does 1; 2 is refused. The block finalises the statement
    // before the schema runs.
    Statement schema_version(db, "PRAGMA user_version");
    if (!schema_version.ok() || schema_version.step() != SQLITE_ROW) return error(books_errors::kDamaged);
    if (schema_version.integer(0) > kSchemaVersion) return error(books_errors::kUnavailable);  // a newer program's
  }
  // Runs at each open: the statements skip tables and rows that exist, so kept values and the
  // version survive.
  if (exec(db, kSchema) != SQLITE_OK) return error(code_of(sqlite3_errcode(db)));
  exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  auto version = read_fact(db, "version");
  if (!version) return std::move(version).take_error();
  store->version_ = static_cast<std::uint64_t>(*version);
  return store;
}

// Accepts a null handle too, in case opening gave none.
PageStore::~PageStore() { sqlite3_close_v2(db_); }

std::uint64_t PageStore::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

Result<StoreSnapshot> PageStore::snapshot() const {
  // Held to the end, so that the version, the import mark and the entries describe one state.
  std::lock_guard lock(mutex_);
  StoreSnapshot out;
  out.version = version_;
  auto imported = read_fact(db_, "imported");
  if (!imported) return std::move(imported).take_error();
  out.imported = *imported != 0;
  // Both tables in key order: each list's items join its text as it is read.
  Statement s(db_, "SELECT key, value FROM entries ORDER BY key");
  Statement items(db_, "SELECT key, item FROM list_items ORDER BY key, seq");
  if (!s.ok() || !items.ok()) return error(code_of(s.ok() ? items.rc() : s.rc()));
  // The items cursor moves once through the whole table. item_rc outlives each entry's turn, so an
  // item read too early waits for its own key.
  int item_rc = items.step();
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    std::string key = s.text(0);
    std::vector<std::string> appended;
    for (; item_rc == SQLITE_ROW; item_rc = items.step()) {
      const std::string item_key = items.text(0);
      // This item belongs to a later key. With entries a and c and one item each, c's item stops
      // the loop at a and is taken at c. This needs both queries in the same byte order that
      // std::string compares by.
      if (item_key > key) break;
      if (item_key == key) appended.push_back(items.text(1));
    }
    // An error must not pass for the end of the items, or lists would come out short.
    if (item_rc != SQLITE_ROW && item_rc != SQLITE_DONE) return error(code_of(item_rc));
    out.entries.emplace_back(std::move(key), with_items(s.text(1), appended));
  }
  if (rc != SQLITE_DONE) return error(code_of(rc));
  return out;
}

Result<std::optional<std::string>> PageStore::read_one(const std::string& key) const {
  Statement value(db_, "SELECT value FROM entries WHERE key = ?1");
  Statement items(db_, "SELECT item FROM list_items WHERE key = ?1 ORDER BY seq");
  if (!value.ok() || !items.ok()) return error(code_of(value.ok() ? items.rc() : value.rc()));
  value.bind(1, key);
  int rc = value.step();
  // An absent key is a nullopt answer, not an error.
  if (rc == SQLITE_DONE) return std::optional<std::string>{};
  if (rc != SQLITE_ROW) return error(code_of(rc));
  std::vector<std::string> appended;
  // Plain text finds no rows here, because write drops a key's items whenever it sets or removes
  // the key.
  items.bind(1, key);
  while ((rc = items.step()) == SQLITE_ROW) appended.push_back(items.text(0));
  if (rc != SQLITE_DONE) return error(code_of(rc));
  return std::optional<std::string>{with_items(value.text(0), appended)};
}

Result<std::pair<std::uint64_t, std::vector<std::optional<std::string>>>> PageStore::read(
    const std::vector<std::string>& keys) const {
  // One lock over all keys, so the texts and the version belong together. Answers keep the order
  // of keys, duplicates included.
  std::lock_guard lock(mutex_);
  std::vector<std::optional<std::string>> out;
  for (const std::string& key : keys) {
    auto one = read_one(key);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(*one));
  }
  return std::make_pair(version_, std::move(out));
}

Result<std::uint64_t> PageStore::bump_version() {
  Statement s(db_, "UPDATE facts SET value = value + 1 WHERE name = 'version'");
  if (!s.ok() || s.step() != SQLITE_DONE) return error(code_of(s.rc()));
  // Only the row has moved so far; in_transaction sets version_ once the commit has succeeded.
  return version_ + 1;
}

// Runs body inside one transaction that also moves the version on; body
// answers false after a failed statement (whose code sqlite3_errcode keeps).
Result<std::uint64_t> PageStore::in_transaction(const std::function<bool()>& body) {
  // IMMEDIATE takes the write lock now, so a busy database shows here and not halfway through the
  // body.
  if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return error(code_of(sqlite3_errcode(db_)));
  // The code is passed in because ROLLBACK is a call of its own and would replace what
  // sqlite3_errcode answers.
  auto fail = [this](int rc) -> Result<std::uint64_t> {
    exec(db_, "ROLLBACK");
    return error(code_of(rc));
  };
  if (!body()) return fail(sqlite3_errcode(db_));
  auto version = bump_version();
  if (!version) return fail(sqlite3_errcode(db_));
  if (exec(db_, "COMMIT") != SQLITE_OK) return fail(sqlite3_errcode(db_));
  // With version_ at 4, the row becomes 5 inside the transaction, while version_ stays 4 if
  // anything up to COMMIT fails.
  version_ = *version;
  return *version;
}

Result<std::uint64_t> PageStore::write(const std::vector<StoreChange>& changes,
                                       const std::vector<StoreExpectation>& expected) {
  std::lock_guard lock(mutex_);
  bool not_a_list = false;
  bool stale = false;
  auto written = in_transaction([&] {
    // Checked inside the transaction and before the first change, so no other write can come
    // between check and change.
    for (const StoreExpectation& expectation : expected) {
      auto now = read_one(expectation.key);
      if (!now) return false;
      // Compares the joined text byte for byte: a list stored as "[1]" with the item 2 matches
      // "[1,2]" only. nullopt matches only an absent key.
      if (*now != expectation.value) {
        stale = true;
        return false;
      }
    }
    Statement put(db_,
                  "INSERT INTO entries (key, list, value) VALUES (?1, ?3, ?2)"
                  " ON CONFLICT (key) DO UPDATE SET list = ?3, value = ?2");
    Statement remove(db_, "DELETE FROM entries WHERE key = ?1");
    Statement drop_items(db_, "DELETE FROM list_items WHERE key = ?1");
    Statement base(db_, "SELECT list FROM entries WHERE key = ?1");
    // Numbers run per key: MAX over no rows is NULL, so the first item gets 1, and numbering
    // starts again after drop_items.
    Statement add_item(db_,
                       "INSERT INTO list_items (key, seq, item) VALUES (?1,"
                       " (SELECT IFNULL(MAX(seq), 0) + 1 FROM list_items WHERE key = ?1), ?2)");
    if (!put.ok() || !remove.ok() || !drop_items.ok() || !base.ok() || !add_item.ok()) return false;
    auto run = [](Statement& s, const std::string& key, const std::string* value = nullptr) {
      s.bind(1, key);
      if (value) {
        s.bind(2, *value);
        bool empty = false;
        // The flag stored with an entry lets a later append see that it is a list without reading
        // its text.
        s.bind(3, std::int64_t{list_close(*value, empty) != std::string::npos});
      }
      const int rc = s.step();
      s.reset();
      return rc == SQLITE_DONE;
    };
    // Each change sees those before it: setting "[1]" and then appending 2 to the same key reads
    // as "[1,2]".
    for (const StoreChange& change : changes) {
      if (change.append) {
        // Appended to a list only: an absent key starts as an empty one.
        base.bind(1, change.key);
        const int rc = base.step();
        const bool absent = rc == SQLITE_DONE;
        const bool list = rc == SQLITE_ROW && base.integer(0) != 0;
        base.reset();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
        if (!absent && !list) {
          not_a_list = true;
          return false;
        }
        const std::string empty_list = "[]";
        // The empty list is stored first, with its list flag set; appending 7 to an absent key
        // thus leaves "[]" and one item, read as "[7]".
        if (absent && !run(put, change.key, &empty_list)) return false;
        // An append change must carry a value, which is stored as given.
        if (!run(add_item, change.key, &*change.value)) return false;
        continue;
      }
      // Earlier items go whether the key is set or removed; otherwise they would be joined to the
      // new text, or return when the key is set again.
      if (!run(drop_items, change.key)) return false;
      if (!(change.value ? run(put, change.key, &*change.value) : run(remove, change.key))) return false;
    }
    return true;
  });
  // When the body refuses without a failed statement, the code from in_transaction does not tell
  // why, so the flags choose the answer.
  if (!written && not_a_list) return error(books_errors::kNotAList);
  if (!written && stale) return error(books_errors::kStale);
  return written;
}

Result<std::uint64_t> PageStore::clear() {
  std::lock_guard lock(mutex_);
  // The facts rows stay: the version still moves on, and the import mark holds, so a later
  // import_once takes nothing.
  return in_transaction(
      [&] { return exec(db_, "DELETE FROM entries") == SQLITE_OK && exec(db_, "DELETE FROM list_items") == SQLITE_OK; });
}

Result<PageStore::Imported> PageStore::import_once(const StoreEntries& entries) {
  std::lock_guard lock(mutex_);
  Imported out;
  auto already = read_fact(db_, "imported");
  if (!already) return std::move(already).take_error();
  // No transaction here, so the version stays as it is; first remains false and taken empty.
  if (*already != 0) {
    out.version = version_;
    return out;
  }
  auto version = in_transaction([&] {
    Statement put(db_, "INSERT OR IGNORE INTO entries (key, list, value) VALUES (?1, ?3, ?2)");
    // Set in the same transaction as the rows, so a failed import leaves neither and can be tried
    // again. An import of no entries sets it too.
    Statement mark(db_, "UPDATE facts SET value = 1 WHERE name = 'imported'");
    if (!put.ok() || !mark.ok()) return false;
    for (const auto& [key, value] : entries) {
      put.bind(1, key);
      put.bind(2, value);
      bool empty = false;
      put.bind(3, std::int64_t{list_close(value, empty) != std::string::npos});
      const int rc = put.step();
      put.reset();
      if (rc != SQLITE_DONE) return false;
      // 1 for an inserted row, 0 for an ignored one. If entries names a key twice, the first value
      // stays and the key is listed once.
      if (sqlite3_changes(db_) > 0) out.taken.push_back(key);
    }
    return mark.step() == SQLITE_DONE;
  });
  if (!version) return std::move(version).take_error();
  out.version = *version;
  out.first = true;
  return out;
}

}  // namespace veltrane
