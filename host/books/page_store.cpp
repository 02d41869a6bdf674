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

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS facts (name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO facts (name, value) VALUES ('version', 0), ('imported', 0);";

const char* code_of(int rc) {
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
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int rc() const { return rc_; }
  void bind(int at, const std::string& text) {
    sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int at, std::int64_t value) { sqlite3_bind_int64(stmt_, at, value); }
  // SQLITE_ROW, SQLITE_DONE or an error code (kept as rc()).
  int step() { return rc_ = sqlite3_step(stmt_); }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::string text(int column) const {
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
    if (!write_file_atomically(file, "")) return error(books_errors::kUnavailable);
  }
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  return done();
}

}  // namespace

Result<std::unique_ptr<PageStore>> PageStore::open(const std::filesystem::path& file) {
  if (auto made = make_private(file); !made) return std::move(made).take_error();
  sqlite3* db = nullptr;
  const int opened = sqlite3_open_v2(text_of_path(file).c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<PageStore> store(new PageStore(db));
  if (opened != SQLITE_OK) return error(books_errors::kUnavailable);
  // A file that is not a database fails here, before anything is written to it.
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check.ok()) return error(code_of(check.rc()) == books_errors::kDamaged ? books_errors::kDamaged
                                                                                  : books_errors::kUnavailable);
    if (check.step() != SQLITE_ROW || check.text(0) != "ok") return error(books_errors::kDamaged);
  }
  // Each commit reaches the disk before it is acknowledged: a killed program
  // or a power cut loses at most the write that was never answered.
  if (exec(db, "PRAGMA journal_mode = WAL") != SQLITE_OK || exec(db, "PRAGMA synchronous = FULL") != SQLITE_OK)
    return error(books_errors::kUnavailable);
  {
    Statement schema_version(db, "PRAGMA user_version");
    if (!schema_version.ok() || schema_version.step() != SQLITE_ROW) return error(books_errors::kDamaged);
    if (schema_version.integer(0) > kSchemaVersion) return error(books_errors::kUnavailable);  // a newer program's
  }
  if (exec(db, kSchema) != SQLITE_OK) return error(code_of(sqlite3_errcode(db)));
  exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  auto version = read_fact(db, "version");
  if (!version) return std::move(version).take_error();
  store->version_ = static_cast<std::uint64_t>(*version);
  return store;
}

PageStore::~PageStore() { sqlite3_close_v2(db_); }

std::uint64_t PageStore::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

Result<StoreSnapshot> PageStore::snapshot() const {
  std::lock_guard lock(mutex_);
  StoreSnapshot out;
  out.version = version_;
  auto imported = read_fact(db_, "imported");
  if (!imported) return std::move(imported).take_error();
  out.imported = *imported != 0;
  Statement s(db_, "SELECT key, value FROM entries ORDER BY key");
  if (!s.ok()) return error(code_of(s.rc()));
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) out.entries.emplace_back(s.text(0), s.text(1));
  if (rc != SQLITE_DONE) return error(code_of(rc));
  return out;
}

Result<std::uint64_t> PageStore::bump_version() {
  Statement s(db_, "UPDATE facts SET value = value + 1 WHERE name = 'version'");
  if (!s.ok() || s.step() != SQLITE_DONE) return error(code_of(s.rc()));
  return version_ + 1;
}

// Runs body inside one transaction that also moves the version on; body
// answers false after a failed statement (whose code sqlite3_errcode keeps).
Result<std::uint64_t> PageStore::in_transaction(const std::function<bool()>& body) {
  if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return error(code_of(sqlite3_errcode(db_)));
  auto fail = [this](int rc) -> Result<std::uint64_t> {
    exec(db_, "ROLLBACK");
    return error(code_of(rc));
  };
  if (!body()) return fail(sqlite3_errcode(db_));
  auto version = bump_version();
  if (!version) return fail(sqlite3_errcode(db_));
  if (exec(db_, "COMMIT") != SQLITE_OK) return fail(sqlite3_errcode(db_));
  version_ = *version;
  return *version;
}

Result<std::uint64_t> PageStore::write(const std::vector<StoreChange>& changes) {
  std::lock_guard lock(mutex_);
  return in_transaction([&] {
    Statement put(db_, "INSERT INTO entries (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2");
    Statement remove(db_, "DELETE FROM entries WHERE key = ?1");
    if (!put.ok() || !remove.ok()) return false;
    for (const StoreChange& change : changes) {
      Statement& s = change.value ? put : remove;
      s.bind(1, change.key);
      if (change.value) s.bind(2, *change.value);
      const int rc = s.step();
      s.reset();
      if (rc != SQLITE_DONE) return false;
    }
    return true;
  });
}

Result<std::uint64_t> PageStore::clear() {
  std::lock_guard lock(mutex_);
  return in_transaction([&] { return exec(db_, "DELETE FROM entries") == SQLITE_OK; });
}

Result<PageStore::Imported> PageStore::import_once(const StoreEntries& entries) {
  std::lock_guard lock(mutex_);
  Imported out;
  auto already = read_fact(db_, "imported");
  if (!already) return std::move(already).take_error();
  if (*already != 0) {
    out.version = version_;
    return out;
  }
  auto version = in_transaction([&] {
    Statement put(db_, "INSERT OR IGNORE INTO entries (key, value) VALUES (?1, ?2)");
    Statement mark(db_, "UPDATE facts SET value = 1 WHERE name = 'imported'");
    if (!put.ok() || !mark.ok()) return false;
    for (const auto& [key, value] : entries) {
      put.bind(1, key);
      put.bind(2, value);
      const int rc = put.step();
      put.reset();
      if (rc != SQLITE_DONE) return false;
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
