#include "storage/file_index.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/text.h"
#include "core/worker_pool.h"
#include "crypto/bytes.h"
#include "platform/folder_files.h"
#include "platform/folder_walk.h"
#include "platform/path_text.h"
#include "storage/index_cache.h"
#include "storage/storage_errors.h"

namespace veltrane {
namespace {

constexpr std::size_t kReadBuffer = 1 << 20;

struct Found {
  std::string folder;  // raw bytes, "/" between names; "" for the root
  std::string name;
  IndexedFile entry;
  bool examined = false;  // the walk gave its metadata
  bool reused = false;    // its digest came from the last index's cache
  bool cacheable = true;  // a regular file (not a link followed to one)
  FileStamp stamp;        // as hashed, or as found unchanged
};

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void describe(IndexedFile& entry, const FileInfo& info) {
  entry.size_bytes = info.size;
  entry.chunk_count = chunk_count_for(entry.size_bytes);
  entry.modified_at = std::max<std::int64_t>(0, whole_seconds(info.modified_ns));
}

std::string index_path_text(std::string_view folder, std::string_view name) {
  std::string raw(folder);
  if (!raw.empty()) raw += '/';
  raw += name;
  std::string text = utf8_lossy(raw);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::uint64_t chunk_count_for(std::uint64_t size) { return size == 0 ? 1 : (size - 1) / kChunkSize + 1; }

namespace {

// One worker's reading buffer and digest, made once for all the files it
// hashes: a fresh 1 MiB buffer per file is a fresh mapping per file, and
// looking the digest up by name per file takes a lock.
struct Hasher {
  std::unique_ptr<unsigned char[]> buffer{new unsigned char[kReadBuffer]};
  std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> md{EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_free};
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

// Feeds the digest from the file: reading and hashing alternate on this thread. A
// short read that brings the total to the size the file had when it was
// opened is taken as its end, without another read to hear so; a file that
// has grown meanwhile is read on to its new end.
bool hash_inline(ReadableFile& file, std::uint64_t size, EVP_MD_CTX* ctx, unsigned char* buffer) {
  for (std::uint64_t total = 0;;) {
    const std::int64_t n = file.read(buffer, kReadBuffer);
    if (n < 0) return false;
    if (n == 0) return true;
    EVP_DigestUpdate(ctx, buffer, static_cast<std::size_t>(n));
    total += static_cast<std::uint64_t>(n);
    if (static_cast<std::size_t>(n) < kReadBuffer && total == size) return true;
  }
}

// Feeds the digest from the file with a reader thread filling one buffer while this
// thread hashes the other: the copy out of the page cache overlaps the hashing.
bool hash_pipelined(ReadableFile& file, EVP_MD_CTX* ctx) {
  struct Slot {
    std::unique_ptr<unsigned char[]> data{new unsigned char[kReadBuffer]};
    std::int64_t size = 0;
    bool full = false;
  };
  Slot slots[2];
  std::mutex m;
  std::condition_variable changed;
  bool failed = false, finished = false, abandoned = false;
  std::thread reader([&] {
    for (std::size_t i = 0;; i ^= 1) {
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return !slots[i].full || abandoned; });
        if (abandoned) return;
      }
      const std::int64_t n = file.read(slots[i].data.get(), kReadBuffer);
      std::lock_guard lock(m);
      if (n <= 0) {
        (n < 0 ? failed : finished) = true;
        changed.notify_all();
        return;
      }
      slots[i].size = n;
      slots[i].full = true;
      changed.notify_all();
    }
  });
  bool ok = true;
  for (std::size_t i = 0;; i ^= 1) {
    {
      std::unique_lock lock(m);
      changed.wait(lock, [&] { return slots[i].full || failed || finished; });
      if (!slots[i].full) {  // the reader stopped; nothing more in order
        ok = !failed;
        break;
      }
    }
    EVP_DigestUpdate(ctx, slots[i].data.get(), static_cast<std::size_t>(slots[i].size));
    std::lock_guard lock(m);
    slots[i].full = false;
    changed.notify_all();
  }
  {
    std::lock_guard lock(m);
    abandoned = true;
    changed.notify_all();
  }
  reader.join();
  return ok;
}

constexpr std::uint64_t kPipelineFrom = 8 << 20;  // below this a second thread costs more than it saves

}  // namespace

namespace {

// `info` receives the metadata of the file as opened. What is not a regular
// file (a named pipe, say) is refused.
Result<std::string> sha256_of_open_file(ReadableFile file, Hasher& hasher, FileInfo& info) {
  if (!file.is_open()) return error(storage_errors::kReadFileFail);
  const auto opened = file.info();
  if (!opened || opened->kind != FileKind::regular) return error(storage_errors::kReadFileFail);
  info = *opened;
  EVP_MD_CTX* ctx = hasher.ctx.get();
  EVP_DigestInit_ex(ctx, hasher.md.get(), nullptr);
  bool ok = false;
  if (info.size >= kPipelineFrom) {
    file.expect_sequential_reading();
    ok = hash_pipelined(file, ctx);
  } else {
    ok = hash_inline(file, info.size, ctx, hasher.buffer.get());
  }
  if (!ok) return error(storage_errors::kReadFileFail);
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  return hex_lower(ByteView(digest, len));
}

}  // namespace

Result<std::string> sha256_of_file(const std::string& path) {
  Hasher hasher;
  FileInfo info;
  return sha256_of_open_file(open_for_reading(path), hasher, info);
}

Result<std::vector<IndexedFile>> index_folder(const std::filesystem::path& root, unsigned threads) {
  WorkerPool pool(threads > 1 ? threads - 1 : 0);  // its threads start only as the run needs them
  return index_folder(root, pool, threads);
}

Result<std::vector<IndexedFile>> index_folder(const std::filesystem::path& root, WorkerPool& pool, unsigned threads,
                                              const IndexCache* previous, IndexCache* cache_out) {
  const std::string root_text = text_of_path(root);
  const std::int64_t started = now_ns();
  // Reusing needs each regular file's metadata from the walk: one stat in
  // place of an open, a read and a close.
  const bool reuse = previous != nullptr && previous->root == root_text && !previous->files.empty();
  std::size_t reused_count = 0;  // by the walk alone
  // The walk hands each file to the hashing threads as it finds it: one
  // thread walks while the others hash, and joins them when the walk is
  // done. Each file's digest lands in its own slot, so the answer keeps the
  // walk's order.
  std::deque<Found> found;  // grows without moving what it holds
  std::mutex m;
  std::condition_variable more;
  std::size_t next = 0;
  bool walk_over = false;
  Status walked = done();
  std::atomic<bool> walker_taken{false};
  std::atomic<bool> failed{false};

  const auto walk = [&] {
    // Regular files are examined once, by the hashing thread that opens them.
    const Status result = walk_folder(
        root_text,
        [&](std::string_view folder, std::string_view name, const FileInfo* info) {
          if (name == "allocation.json") return true;
          Found f;
          f.folder = folder;
          f.name = name;
          f.entry.relative_path = index_path_text(folder, name);
          if (info) describe(f.entry, *info);
          f.examined = info != nullptr;
          f.cacheable = info == nullptr || info->kind == FileKind::regular;
          if (reuse && info && info->kind == FileKind::regular) {
            f.stamp = stamp_of(*info);
            if (const std::string_view digest = previous->reusable(folder, name, f.stamp); !digest.empty()) {
              f.entry.sha256 = digest;
              f.reused = true;
              ++reused_count;
            }
          }
          const bool to_hash = !f.reused;
          {
            std::lock_guard lock(m);
            found.push_back(std::move(f));
          }
          if (to_hash) more.notify_one();  // a file found unchanged wakes nobody
          return !failed.load();           // a file that cannot be read ends the index
        },
        reuse ? WalkExamines::every_entry : WalkExamines::all_but_regular_files);
    {
      std::lock_guard lock(m);
      walked = result;
      walk_over = true;
    }
    more.notify_all();
  };

  const unsigned workers = threads == 0 ? pool.size() : threads;
  const std::function<void()> work = [&] {
    if (!walker_taken.exchange(true)) walk();
    Hasher hasher;
    FolderFiles files(root_text);
    std::vector<Found*> batch;
    for (;;) {
      batch.clear();
      {
        std::unique_lock lock(m);
        more.wait(lock, [&] { return next < found.size() || walk_over || failed.load(); });
        if (failed.load() || next == found.size()) return;
        // A run of files at a time while many wait (fewer turns at the lock),
        // one at a time near the end, so the threads finish together. A
        // deque's elements stay where they are as it grows: each thread
        // works on its own files through pointers, without the lock.
        const std::size_t take = std::clamp<std::size_t>((found.size() - next) / (2 * workers), 1, 16);
        for (std::size_t k = 0; k < take; ++k) batch.push_back(&found[next++]);
      }
      for (Found* f : batch) {
        if (f->reused) continue;
        FileInfo info;
        auto digest = sha256_of_open_file(files.open(f->folder, f->name), hasher, info);
        if (!digest) {
          {
            std::lock_guard lock(m);
            failed = true;
          }
          more.notify_all();
          return;
        }
        f->entry.sha256 = std::move(*digest);
        f->stamp = stamp_of(info);
        if (!f->examined) describe(f->entry, info);
      }
    }
  };
  pool.run_on_all(work, workers);

  // Every file met before a walk failure would have been read before it, so a
  // read failure is the one to report.
  if (failed) return error(storage_errors::kReadFileFail);
  if (!walked) return Error{walked.error()};
  if (cache_out) {
    cache_out->root = root_text;
    cache_out->started_ns = started;
    cache_out->files.clear();
    // Every file of the last index found again, in its order, and nothing
    // else: that cache says all there is to say.
    const bool unchanged =
        reuse && reused_count == previous->files.size() &&
        std::all_of(found.begin(), found.end(), [](const Found& f) { return f.reused || !f.cacheable; });
    cache_out->unchanged = unchanged;
    if (!unchanged) {
      cache_out->files.reserve(found.size());
      for (const auto& f : found)
        if (f.cacheable && f.entry.sha256.size() == 64) cache_out->keep(f.folder, f.name, f.stamp, f.entry.sha256);
    }
  }
  std::vector<IndexedFile> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.entry));
  return out;
}

}  // namespace veltrane
