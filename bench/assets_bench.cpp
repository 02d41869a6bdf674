// Asset lookup plus Brotli decompression, per request, for every page asset;
// the largest one is the figure that matters.
#include <benchmark/benchmark.h>

#include "config/assets.h"
#include "config/embedded_file.h"

using namespace veltrane;

// The lookup's result goes through DoNotOptimize so that the compiler cannot drop a call whose
// answer nobody reads.
static void BM_LookupAsset(benchmark::State& state, std::string path) {
  // Built once, before the timed loop, so its construction stays out of the figure.
  const EmbeddedAssets assets;
  for (auto _ : state) {
    auto a = lookup_asset(assets, path);
    benchmark::DoNotOptimize(a);
  }
  state.SetLabel(path);
}

int main(int argc, char** argv) {
  // Stays null for an empty table, and the first benchmark is then not registered. The comparison
  // is strict, so of two entries of equal size the earlier one is kept.
  const EmbeddedFile* largest = nullptr;
  for (const auto& f : embedded_asset_table())
    if (!largest || f.original_size > largest->original_size) largest = &f;
  if (largest)
    benchmark::RegisterBenchmark("lookup_largest_asset", BM_LookupAsset, std::string(largest->path))
        ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lookup_index_html", BM_LookupAsset, std::string("/"))->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("lookup_unknown_path_fallback", BM_LookupAsset, std::string("/no/such/script.js"))
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
