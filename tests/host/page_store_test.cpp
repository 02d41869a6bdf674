// The page store in its database file: what is written is read back after a
// reopen, a write is all or nothing, the file is the owner's alone, a damaged
// file is reported and left as it is, the window's earlier storage is taken
// in once, and every open page hears of each change.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "books/books.h"
#include "books/books_errors.h"
#include "books/page_store.h"
#include "temp_dir.h"

namespace veltrane {
namespace {

using testing::TempDir;

// Reads in binary mode, so that files can be compared byte for byte.
std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A failed snapshot is recorded as a test failure and gives an empty map, so callers never read
// the value of an error.
StoreEntries entries_of(PageStore& store) {
  auto snapshot = store.snapshot();
  EXPECT_TRUE(snapshot.ok()) << (snapshot ? "" : snapshot.error());
  return snapshot ? snapshot->entries : StoreEntries{};
}

// Parses each payload on arrival, so a payload that is no JSON throws there. The tests read events
// without the lock right after a call returns, which relies on changes being told before the call
// comes back.
class RecordingSink final : public EventSink {
 public:
  void emit(const std::string& name, const std::string& payload_json) override {
    std::lock_guard lock(mutex_);
    events.push_back({name, Json::parse(payload_json)});
  }
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events;
};

TEST(PageStore, KeepsWritesAcrossReopeningInVersionOrder) {
  TempDir dir;
  const auto file = dir.path() / "data" / PageStore::kFileName;
  {
    auto store = PageStore::open(file);
    ASSERT_TRUE(store.ok()) << store.error();
    EXPECT_EQ((*store)->version(), 0u);
    auto v1 = (*store)->write({{"balance", "12.5"}, {"ledger::0xabc", "[{\"amount\":1}]"}, {"ünïcode ∑", "値"}});
    ASSERT_TRUE(v1.ok()) << v1.error();
    // The version counts writes, not changes: these three changes make version 1.
    EXPECT_EQ(*v1, 1u);
    // In order within one write: the later change of a key wins.
    auto v2 = (*store)->write({{"balance", "3"}, {"balance", std::nullopt}, {"staked", "0"}});
    ASSERT_TRUE(v2.ok());
    EXPECT_EQ(*v2, 2u);
  }
  // The block above has closed the first store, so what follows comes from the file.
  auto again = PageStore::open(file);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ((*again)->version(), 2u);
  const StoreEntries expected{
      {"ledger::0xabc", "[{\"amount\":1}]"}, {"staked", "0"}, {"ünïcode ∑", "値"}};
  // The balance is gone: the second write set it to "3" and then removed it, as a change without a
  // value deletes its key.
  EXPECT_EQ(entries_of(**again), expected);
  auto cleared = (*again)->clear();
  ASSERT_TRUE(cleared.ok());
  // Clearing is a change like a write and takes the next version; it does not start again at 0.
  EXPECT_EQ(*cleared, 3u);
  EXPECT_TRUE(entries_of(**again).empty());
}

// Items appended to a list are rows of their own; the list reads as one JSON text.
TEST(PageStore, AppendsToAListWithoutRewritingIt) {
  TempDir dir;
  const auto file = dir.path() / PageStore::kFileName;
  auto store = PageStore::open(file);
  ASSERT_TRUE(store.ok());
  // The third field marks the text as one item to append, not as the key's new value.
  auto append = [](const std::string& key, const std::string& item) { return StoreChange{key, item, true}; };
  // Appending to a key that does not exist yet starts a list.
  ASSERT_TRUE((*store)->write({append("ledger::a", R"({"n":1})"), append("ledger::a", R"({"n":2})")}).ok());
  ASSERT_TRUE((*store)->write({{"ledger::b", " [ 0 ]\n"}, append("ledger::b", "1"), {"ledger::c", "[ ]"}}).ok());
  ASSERT_TRUE((*store)->write({append("ledger::c", R"("x")")}).ok());
  // The stored text is kept up to its closing bracket, spaces included, and the items follow: " [
  // 0 ]\n" and 1 give " [ 0 ,1]", with the newline dropped. An empty list such as "[ ]" takes its
  // first item without a comma.
  const StoreEntries expected{{"ledger::a", R"([{"n":1},{"n":2}])"}, {"ledger::b", " [ 0 ,1]"}, {"ledger::c", R"([ "x"])"}};
  EXPECT_EQ(entries_of(**store), expected);

  // A list that is set anew drops what was appended to the old one.
  ASSERT_TRUE((*store)->write({{"ledger::a", "[3]"}, append("ledger::a", "4")}).ok());
  // Appending to text that is no list (a damaged ledger) is refused whole and the text kept.
  ASSERT_TRUE((*store)->write({{"ledger::d", R"([{"id":)"}}).ok());
  const auto version = (*store)->version();
  // The append to ledger::a is good by itself and comes first, yet it must be undone with the bad
  // one: the version stays, and after reopening the list still reads [3,4].
  auto refused = (*store)->write({append("ledger::a", "5"), append("ledger::d", "1")});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), books_errors::kNotAList);
  EXPECT_EQ((*store)->version(), version);
  // Closes the store by resetting the pointer inside the result, so that the file can be opened
  // afresh.
  store->reset();
  auto reopened = PageStore::open(file);
  ASSERT_TRUE(reopened.ok());
  const StoreEntries after{{"ledger::a", "[3,4]"}, {"ledger::b", " [ 0 ,1]"}, {"ledger::c", R"([ "x"])"}, {"ledger::d", R"([{"id":)"}};
  EXPECT_EQ(entries_of(**reopened), after);
  ASSERT_TRUE((*reopened)->clear().ok());
  ASSERT_TRUE((*reopened)->write({append("ledger::a", "9")}).ok());
  // Had clearing left the appended rows behind, the old 4 would show up in front of the 9.
  EXPECT_EQ(entries_of(**reopened), (StoreEntries{{"ledger::a", "[9]"}}));
}

#ifndef _WIN32
TEST(PageStore, IsTheOwnersAloneEvenWhenAnOlderFileWasNot) {
  TempDir dir;
  const auto file = dir.path() / PageStore::kFileName;
  {
    auto store = PageStore::open(file);
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE((*store)->write({{"balance", "1"}}).ok());
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::chmod(file.c_str(), 0644);
  auto store = PageStore::open(file);
  ASSERT_TRUE(store.ok());
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Opening alone narrows 0644 back to 0600, before anything is written.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The write-ahead journal beside it takes the file's permissions.
  ASSERT_TRUE((*store)->write({{"balance", "2"}}).ok());
  const auto journal = dir.path() / (std::string(PageStore::kFileName) + "-wal");
  // Looked at while the store is still open, since SQLite normally removes this journal when the
  // last connection closes.
  ASSERT_EQ(::stat(journal.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

// A write the file system refuses half-way (a full disk, a file size limit)
// keeps nothing of itself, answers an error, and the store goes on.
TEST(PageStore, AFailedWriteKeepsNothingOfItself) {
  TempDir dir;
  const auto file = dir.path() / PageStore::kFileName;
  auto store = PageStore::open(file);
  ASSERT_TRUE(store.ok());
  ASSERT_TRUE((*store)->write({{"balance", "7"}}).ok());

  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error the store can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit tight = old;
  // Lowers just the soft limit; with the hard limit untouched, the process may raise it again.
  tight.rlim_cur = 64 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &tight);
  // The new balance would fit under 64 KiB but the 256 KiB value cannot, so the balance must be
  // undone along with it.
  auto failed = (*store)->write({{"balance", "8"}, {"ledger::0xabc", std::string(256 * 1024, 'x')}});
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and signal are put back before the first assertion, because a failed ASSERT leaves the
  // test at once and later tests would inherit them.
  std::signal(SIGXFSZ, SIG_DFL);

  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error() == books_errors::kDiskFull || failed.error() == books_errors::kWriteFailed)
      << failed.error();
  // A failed write uses up no version: the next good one becomes 2, as the reopened store shows.
  EXPECT_EQ((*store)->version(), 1u);
  EXPECT_EQ(entries_of(**store), (StoreEntries{{"balance", "7"}}));
  ASSERT_TRUE((*store)->write({{"balance", "9"}}).ok());
  store->reset();
  auto reopened = PageStore::open(file);
  ASSERT_TRUE(reopened.ok());
  EXPECT_EQ(entries_of(**reopened), (StoreEntries{{"balance", "9"}}));
  EXPECT_EQ((*reopened)->version(), 2u);
}
#endif

TEST(PageStore, ADamagedFileIsReportedAndLeftAsItIs) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string torn;
  {
    const auto good = dir.path() / "good.sqlite3";
    auto store = PageStore::open(good);
    ASSERT_TRUE(store.ok());
    // Long enough to spread over several database pages, so there is content beyond the first 4096
    // bytes to damage.
    ASSERT_TRUE((*store)->write({{"ledger::0xabc", std::string(20000, 'l')}}).ok());
    store->reset();
    // Read after closing, when SQLite has moved its write-ahead journal into the database file.
    // The first 4096 bytes stay whole, so the header looks right and the damage must be found
    // further in.
    torn = read_bytes(good);
    // A database whose pages after the header are overwritten.
    for (std::size_t i = 4096; i < torn.size(); i += 7) torn[i] = static_cast<char>(0xA5);
  }
  // The second case gives its length, 16, so that the zero byte is part of the string; a real
  // database says "format 3" there.
  const Case cases[] = {
      {"text that is no database", std::string("{\"balance\":\"12\"}") + std::string(2000, ' ')},
      {"a header of the wrong kind", std::string("SQLite format 2\0", 16) + std::string(4080, '\x01')},
      {"pages overwritten", torn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance from the start of the array is the case's index, which gives each case a file
    // of its own.
    const auto file = dir.write(std::string("damaged-") + std::to_string(&c - cases) + ".sqlite3", c.bytes);
    auto store = PageStore::open(file);
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error(), books_errors::kDamaged);
    // Opening must not repair, empty or replace the file, as its bytes may be all that is left of
    // the data.
    EXPECT_EQ(read_bytes(file), c.bytes);
  }
}

TEST(PageStore, TakesInTheWindowsEarlierStorageOnce) {
  TempDir dir;
  auto store = PageStore::open(dir.path() / PageStore::kFileName);
  ASSERT_TRUE(store.ok());
  ASSERT_TRUE((*store)->write({{"network", "mainnet"}}).ok());
  // The network is already in the store as mainnet, so the imported testnet must not replace it;
  // the other two keys are new and are taken.
  auto first = (*store)->import_once({{"network", "testnet"}, {"balance", "22.7"}, {"ledger::0xabc", "[]"}});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first->first);
  EXPECT_EQ(first->taken, (std::vector<std::string>{"balance", "ledger::0xabc"}));  // the store's own value stays
  auto second = (*store)->import_once({{"staked", "5"}});
  ASSERT_TRUE(second.ok());
  // The first import closes the door for good: staked is refused although the store has no such
  // key.
  EXPECT_FALSE(second->first);
  EXPECT_TRUE(second->taken.empty());
  auto snapshot = (*store)->snapshot();
  ASSERT_TRUE(snapshot.ok());
  EXPECT_TRUE(snapshot->imported);
  EXPECT_EQ(snapshot->entries,
            (StoreEntries{{"balance", "22.7"}, {"ledger::0xabc", "[]"}, {"network", "mainnet"}}));
}

TEST(Books, TellsEveryPageOfEachChangeAndDropsARepeatedWrite) {
  TempDir dir;
  RecordingSink sink;
  // In a folder that does not exist yet, so the test can tell whether opening alone creates
  // anything.
  const auto file = dir.path() / "data" / PageStore::kFileName;
  auto books = Books::open(file, sink);
  // Nothing is made on disk until a page first writes.
  EXPECT_EQ(books->page_snapshot(), Json::parse(R"({"version":0,"imported":false,"entries":{}})"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
  // The second change has a key and no value, which removes the key; the event below tells it as
  // null.
  auto written = books->write("page-a", 1, Json::array({{{"key", "staked"}, {"value", "5"}}, {{"key", "old"}}}));
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ((*written)["version"], 1);
  // The same write sent again as the page closed changes nothing.
  auto repeated = books->write("page-a", 1, Json::array({{{"key", "staked"}, {"value", "0"}}}));
  ASSERT_TRUE(repeated.ok());
  // A write is known by its page and number, not by its content: this one carries another value,
  // "0", and is still dropped.
  EXPECT_EQ((*repeated)["repeated"], true);
  // Another page's first write is its own.
  ASSERT_TRUE(books->write("page-b", 1, Json::array({{{"key", "claimable"}, {"value", "0.5"}}})).ok());
  ASSERT_TRUE(books->write("page-b", 2, Json::array({{{"key", "ledger::0xabc"}, {"append", R"({"amount":1})"}}})).ok());
  ASSERT_TRUE(books->clear("page-b").ok());

  // Two writes by page-b, one by page-a and the clearing. The repeated write told no one and took
  // no version, which is why the versions run from 1 to 4 without a gap.
  ASSERT_EQ(sink.events.size(), 4u);
  EXPECT_EQ(sink.events[0].first, Books::kChangedEvent);
  EXPECT_EQ(sink.events[0].second, Json::parse(R"({"version":1,"page":"page-a","changes":[
    {"key":"staked","value":"5"},{"key":"old","value":null}]})"));
  EXPECT_EQ(sink.events[1].second["page"], "page-b");
  // An append is told as the item alone, so pages can add it without being sent the whole list.
  EXPECT_EQ(sink.events[2].second, Json::parse(R"({"version":3,"page":"page-b","changes":[
    {"key":"ledger::0xabc","append":"{\"amount\":1}"}]})"));
  EXPECT_EQ(sink.events[3].second, Json::parse(R"({"version":4,"page":"page-b","cleared":true})"));

  const Json snapshot = books->page_snapshot();
  EXPECT_EQ(snapshot["version"], 4);
  EXPECT_EQ(snapshot["entries"], Json::object());
}

TEST(Books, RefusesMalformedChangesWholeAndTellsNoOne) {
  TempDir dir;
  RecordingSink sink;
  auto books = Books::open(dir.path() / PageStore::kFileName, sink);
  // The first case pairs a good change with a bad one, so taking the good half would show in the
  // entries at the end. Values and appended items must be strings, and an appended string must
  // itself be JSON.
  const Json malformed[] = {
      Json::array({{{"key", "a"}, {"value", "1"}}, {{"key", "b"}, {"value", 2}}}),
      Json::array({{{"key", ""}, {"value", "1"}}}),
      Json::array({{{"value", "1"}}}),
      Json::array({"balance"}),
      Json::array({{{"key", "ledger::a"}, {"append", "{not json"}}}),
      Json::array({{{"key", "ledger::a"}, {"append", 1}}}),
      Json::object(),
  };
  for (const Json& changes : malformed) {
    SCOPED_TRACE(changes.dump());
    auto refused = books->write("page", 1, changes);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), books_errors::kBadChange);
  }
  // The import holds its values to the same rule: a number in place of text is refused.
  EXPECT_FALSE(books->import_once("page", Json{{"balance", 1}}).ok());
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(books->page_snapshot()["entries"], Json::object());
}

TEST(Books, ADamagedStoreIsToldToThePagesAndRefusesWrites) {
  TempDir dir;
  RecordingSink sink;
  const auto file = dir.write(PageStore::kFileName, std::string(4096, 'x'));
  auto books = Books::open(file, sink);
  // Opening gives a Books object even over a damaged file; the error reaches the page as the
  // snapshot's single field, in place of version and entries.
  EXPECT_EQ(books->page_snapshot(), (Json{{"error", books_errors::kDamaged}}));
  auto refused = books->write("page", 1, Json::array({{{"key", "balance"}, {"value", "1"}}}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), books_errors::kDamaged);
  // The refused write left the damaged file as it was, byte for byte.
  EXPECT_EQ(read_bytes(file), std::string(4096, 'x'));
}

}  // namespace
}  // namespace veltrane
