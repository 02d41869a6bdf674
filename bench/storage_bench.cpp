// Times one storage operation on a folder, for bench/storage.sh.
//   bench_storage index DIR [threads]   index_folder: seconds, bytes hashed, peak RSS
//   bench_storage usage DIR             folder_usage: seconds, files
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/file_index.h"
#include "storage/folder_usage.h"

using namespace veltrane;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_storage index|usage DIR [threads]\n");
    return 2;
  }
  const std::string what = argv[1];
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t bytes = 0, files = 0;
  if (what == "index") {
    auto index = index_folder(argv[2], argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0);
    if (!index) { std::fprintf(stderr, "%s\n", index.error().c_str()); return 1; }
    for (const auto& f : *index) bytes += f.size_bytes;
    files = index->size();
  } else {
    auto usage = folder_usage(argv[2]);
    if (!usage) { std::fprintf(stderr, "%s\n", usage.error().c_str()); return 1; }
    bytes = usage->bytes_used;
    files = usage->file_count;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%.6f %llu %llu %ld\n", seconds, static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(files), ru.ru_maxrss);
  return 0;
}
