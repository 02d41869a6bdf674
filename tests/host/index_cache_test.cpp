// Re-indexing only what changed: the last index's stamps and digests vouch
// for unchanged files, and the answer is always a full index's.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/worker_pool.h"
#include "platform/files.h"
#include "storage/file_index.h"
#include "storage/index_cache.h"
#include "temp_dir.h"

using namespace veltrane;
using veltrane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kPoison(64, '0');

void expect_same(const std::vector<IndexedFile>& got, const std::vector<IndexedFile>& full, const std::string& why) {
  ASSERT_EQ(got.size(), full.size()) << why;
  for (std::size_t i = 0; i < full.size(); ++i) {
    EXPECT_EQ(got[i].relative_path, full[i].relative_path) << why;
    EXPECT_EQ(got[i].size_bytes, full[i].size_bytes) << why << " " << full[i].relative_path;
    EXPECT_EQ(got[i].sha256, full[i].sha256) << why << " " << full[i].relative_path;
    EXPECT_EQ(got[i].chunk_count, full[i].chunk_count) << why << " " << full[i].relative_path;
    EXPECT_EQ(got[i].modified_at, full[i].modified_at) << why << " " << full[i].relative_path;
  }
}

// Every digest replaced: whatever the index takes from this cache shows.
IndexCache poisoned(const IndexCache& cache) {
  IndexCache copy;
  copy.root = cache.root;
  copy.started_ns = cache.started_ns;
  copy.files = cache.files;
  for (auto& entry : copy.files) entry.sha256 = kPoison;
  return copy;
}

std::string digest_of(const std::vector<IndexedFile>& files, const std::string& path) {
  for (const auto& f : files)
    if (f.relative_path == path) return f.sha256;
  return "absent";
}

void write(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

// Past the second within which a change may hide from a coarse clock.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

}  // namespace

TEST(IndexCache, UnchangedFilesKeepTheirDigestsAndEveryChangeIsHashedAgain) {
  TempDir dir;
  const fs::path root = dir.path() / "store";
  fs::create_directories(root / "sub");
  for (const char* name : {"same.txt", "rewritten.txt", "touched.txt", "removed.txt", "renamed.txt", "sub/deep.txt"})
    write(root / name, std::string("content of ") + name);
  std::error_code no_link;
  fs::create_symlink("same.txt", root / "link", no_link);  // Windows grants links to some accounts only
  settle();

  WorkerPool pool(1);
  IndexCache first;
  auto full = index_folder(root, 2);
  ASSERT_TRUE(full);
  ASSERT_TRUE(index_folder(root, pool, 2, nullptr, &first));
  EXPECT_EQ(first.root, root.string());
  EXPECT_EQ(first.files.size(), 6u) << "the link is no regular file: not kept";
  settle();

  // Unchanged: every regular file comes from the cache, the answer as a full index's.
  const IndexCache poison = poisoned(first);
  auto reused = index_folder(root, pool, 2, &poison, nullptr);
  ASSERT_TRUE(reused);
  for (const char* name : {"same.txt", "rewritten.txt", "sub/deep.txt"})
    EXPECT_EQ(digest_of(*reused, name), kPoison) << name;
  if (!no_link) EXPECT_NE(digest_of(*reused, "link"), kPoison) << "a link is read again";
  IndexCache second;
  auto again = index_folder(root, pool, 2, &first, &second);
  ASSERT_TRUE(again);
  expect_same(*again, *full, "unchanged");
  EXPECT_TRUE(second.unchanged) << "the first cache stands";
  EXPECT_TRUE(second.files.empty());

  // Changed in every way a folder changes.
  const auto old_times = fs::last_write_time(root / "rewritten.txt");
  write(root / "rewritten.txt", "CONTENT OF rewritten.txt");  // same size, other bytes
  fs::last_write_time(root / "rewritten.txt", old_times);     // even with the old modification time
  fs::last_write_time(root / "touched.txt", fs::file_time_type::clock::now());
  fs::remove(root / "removed.txt");
  fs::rename(root / "renamed.txt", root / "sub" / "moved.txt");
  write(root / "added.txt", "new");
  const IndexCache poison2 = poisoned(first);
  auto changed = index_folder(root, pool, 2, &poison2, nullptr);
  ASSERT_TRUE(changed);
  for (const char* name : {"rewritten.txt", "touched.txt", "sub/moved.txt", "added.txt"})
    EXPECT_NE(digest_of(*changed, name), kPoison) << name;
  EXPECT_EQ(digest_of(*changed, "removed.txt"), "absent");
  EXPECT_EQ(digest_of(*changed, "same.txt"), kPoison);
  // With the clock set back since (the last index seeming to start in an
  // hour), the stamps alone still tell every change.
  IndexCache skewed = poisoned(first);
  skewed.started_ns += 3'600'000'000'000;
  auto despite_clock = index_folder(root, pool, 2, &skewed, nullptr);
  ASSERT_TRUE(despite_clock);
  for (const char* name : {"rewritten.txt", "touched.txt", "sub/moved.txt", "added.txt"})
    EXPECT_NE(digest_of(*despite_clock, name), kPoison) << name;
  EXPECT_EQ(digest_of(*despite_clock, "same.txt"), kPoison);
  auto full_now = index_folder(root, 2);
  IndexCache third;
  auto cached_now = index_folder(root, pool, 2, &first, &third);
  ASSERT_TRUE(full_now && cached_now);
  expect_same(*cached_now, *full_now, "changed");
  EXPECT_FALSE(third.unchanged);
  EXPECT_EQ(third.files.size(), 6u);
}

TEST(IndexCache, AFileChangedWithinASecondOfTheLastIndexIsHashedAgain) {
  TempDir dir;
  const fs::path root = dir.path() / "store";
  fs::create_directories(root);
  write(root / "fresh.txt", "written just now");
  WorkerPool pool(1);
  IndexCache cache;
  ASSERT_TRUE(index_folder(root, pool, 2, nullptr, &cache));
  // Its stamp is the same, but it changed less than a second before that index began.
  const IndexCache poison = poisoned(cache);
  auto again = index_folder(root, pool, 2, &poison, nullptr);
  ASSERT_TRUE(again);
  EXPECT_NE(digest_of(*again, "fresh.txt"), kPoison);
  // Another folder's cache vouches for nothing.
  IndexCache other = poisoned(cache);
  other.root = (dir.path() / "elsewhere").string();
  other.started_ns += 10'000'000'000;
  auto elsewhere = index_folder(root, pool, 2, &other, nullptr);
  ASSERT_TRUE(elsewhere);
  EXPECT_NE(digest_of(*elsewhere, "fresh.txt"), kPoison);
}

TEST(IndexCache, TheFileReadsBackAsWrittenAndAnyDoubtReusesNothing) {
  TempDir dir;
  const fs::path file = dir.path() / "storage_index.cache";
  IndexCache cache;
  cache.root = std::string("/data/st\xff\tore\n");
  cache.started_ns = 1'767'225'600'000'000'000;
  cache.keep("a/b\tc", "d", FileStamp{12, -5'000'000'000, 1'767'225'500'000'000'000, 42, 7}, std::string(64, 'a'));
  cache.keep("", "x.bin", FileStamp{0, 1, 2, 3, 4}, std::string(64, 'f'));
  ASSERT_TRUE(write_index_cache(file, cache));
  {
    // Let go of before the file is written again (it is mapped).
    const IndexCache back = read_index_cache(file, cache.root);
    EXPECT_EQ(back.started_ns, cache.started_ns);
    EXPECT_EQ(back.files, cache.files);
    // Asked out of the walk's order, found by name.
    EXPECT_EQ(back.reusable("x.bin", FileStamp{0, 1, 2, 3, 5}), "") << "another device";
    EXPECT_EQ(back.reusable("a/b\tc/d", cache.files[0].stamp), std::string(64, 'a'));
    EXPECT_EQ(back.reusable("x.bin", cache.files[1].stamp), std::string(64, 'f'));
    EXPECT_EQ(back.reusable("y.bin", cache.files[1].stamp), "");
  }

  const std::string text = *read_whole_file(file);
  const auto with = [&](std::string_view what, std::string_view instead) {
    std::string changed = text;
    return changed.replace(changed.find(what), what.size(), instead);
  };
  // The second file's record (4 bytes of length, its path, stamp and digest), once more.
  const std::size_t second = text.find("x.bin") - 4;
  const std::string twice =
      with("files\t2", "files\t3").insert(text.rfind("end"), text.substr(second, 4 + 5 + 40 + 64));
  struct Case {
    const char* why;
    std::string text;
    std::string root;
  };
  const Case doubts[] = {
      {"another folder", text, "/data/other"},
      {"cut off before its end", text.substr(0, text.size() - 4), cache.root},
      {"cut off within a record", text.substr(0, text.size() - 40), cache.root},
      {"another version", "veltrane-index-cache 1" + text.substr(text.find('\n')), cache.root},
      {"a digest that is none", with(std::string(64, 'f'), "g" + std::string(63, 'f')), cache.root},
      {"more files said than there are", with("files\t2", "files\t3"), cache.root},
      {"fewer files said than there are", with("files\t2", "files\t1"), cache.root},
      {"a path longer than the file", with(std::string("\x05\0\0\0x.bin", 9), std::string("\xff\xff\0\0x.bin", 9)),
       cache.root},
      {"a path with a zero byte", with("x.bin", std::string("x\0bin", 5)), cache.root},
      {"not a cache", "{}", cache.root},
      {"a file twice", twice, cache.root},
  };
  for (const auto& doubt : doubts) {
    write(file, doubt.text);
    EXPECT_TRUE(read_index_cache(file, doubt.root).files.empty()) << doubt.why;
  }
  EXPECT_TRUE(read_index_cache(dir.path() / "absent", cache.root).files.empty());
}
