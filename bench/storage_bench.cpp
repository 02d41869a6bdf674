// Times one storage operation on a folder, for bench/storage.sh.
//   bench_storage index DIR [threads]   index_folder: seconds, bytes hashed, peak RSS
//   bench_storage usage DIR             folder_usage: seconds, files
//   bench_storage reindex DIR CACHE     index_folder with the cache CACHE read and written,
//                                       as the storage command does: seconds, bytes, files, peak
//                                       RSS, and a fingerprint of the answer (the same as index's);
//                                       BENCH_PHASES=1 adds the time of each phase on standard error
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <functional>

#include "core/worker_pool.h"
#include "storage/file_index.h"
#include "storage/folder_usage.h"
#include "storage/index_cache.h"

using namespace veltrane;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_storage index|usage|reindex DIR [threads|CACHE]\n");
    return 2;
  }
  const std::string what = argv[1];
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t bytes = 0, files = 0;
  std::size_t fingerprint = 0;
  const auto take = [&](const std::vector<IndexedFile>& index) {
    for (const auto& f : index) {
      bytes += f.size_bytes;
      for (const std::string& part :
           {f.relative_path, f.sha256, std::to_string(f.size_bytes), std::to_string(f.modified_at)})
        fingerprint = fingerprint * 1099511628211u ^ std::hash<std::string>{}(part);
    }
    files = index.size();
  };
  if (what == "index") {
    auto index = index_folder(argv[2], argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0);
    if (!index) {
      std::fprintf(stderr, "%s\n", index.error().c_str());
      return 1;
    }
    take(*index);
  } else if (what == "reindex" && argc > 3) {
    WorkerPool pool(1);
    const IndexCache previous = read_index_cache(argv[3], argv[2]);
    const auto t1 = std::chrono::steady_clock::now();
    IndexCache next;
    auto index = index_folder(argv[2], pool, 0, &previous, &next);
    if (!index) {
      std::fprintf(stderr, "%s\n", index.error().c_str());
      return 1;
    }
    const auto t2 = std::chrono::steady_clock::now();
    if (!next.unchanged)  // as the storage command does
      if (auto written = write_index_cache(argv[3], next); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
      }
    const auto t3 = std::chrono::steady_clock::now();
    if (std::getenv("BENCH_PHASES"))
      std::fprintf(stderr, "read %.3f index %.3f write %.3f\n", std::chrono::duration<double>(t1 - start).count(),
                   std::chrono::duration<double>(t2 - t1).count(), std::chrono::duration<double>(t3 - t2).count());
    take(*index);
  } else {
    auto usage = folder_usage(argv[2]);
    if (!usage) {
      std::fprintf(stderr, "%s\n", usage.error().c_str());
      return 1;
    }
    bytes = usage->bytes_used;
    files = usage->file_count;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%.6f %llu %llu %ld %zx\n", seconds, static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(files), ru.ru_maxrss, fingerprint);
  return 0;
}
