// Latency of wallet_exists while long work runs on another lane: an index of
// a 3 GB file, and a slow update download. Target: under 50 ms each (a single
// command thread made it wait out the whole index or download).
//   bench_lanes [rounds]   (default 5)
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/application.h"
#include "platform/process.h"
#include "shell/headless_services.h"

using namespace veltrane;
using Clock = std::chrono::steady_clock;

namespace {

// Turns the queued submit into a blocking call: the reply fulfils the promise on the lane's thread
// while the caller waits here. An answer that arrives before get_future is called is kept in the
// promise's shared state.
Result<Json> run(Application& app, const std::string& name, Json args) {
  std::promise<Result<Json>> done;
  app.submit(name, std::move(args), [&](Result<Json> r) { done.set_value(std::move(r)); });
  return done.get_future().get();
}

// Submits `long_name`, waits 300 ms, then times wallet_exists submitted behind it.
double latency_behind(Application& app, const std::string& long_name, Json long_args) {
  std::promise<void> long_done;
  app.submit(long_name, std::move(long_args), [&](Result<Json>) { long_done.set_value(); });
  // Gives the long command time to leave the queue and be at work; without the pause the timing
  // could start before there is any load.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  (void)run(app, "wallet_exists", Json::object());
  // Read before the wait below, so the rest of the long command does not count towards the
  // latency.
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // The callback writes to a local promise, so this function may not return before it has run. The
  // wait also keeps one round's long work from overlapping the next.
  long_done.get_future().wait();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  char dir_template[] = "/tmp/veltrane-bench-lanes-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
  // Has to precede Application::create, which looks up the per-user data folder, so that the run
  // works in the temporary folder.
  setenv("XDG_DATA_HOME", dir, 1);
  const std::filesystem::path store = std::filesystem::path(dir) / "store";

  // A slow download: 5 s for 3.2 MB.
  httplib::Server peer;
  // Binding first gives the port number that the update address needs; the accept loop starts
  // later on its own thread.
  const int port = peer.bind_to_any_port("127.0.0.1");
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  peer.Get("/api/update", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(Json{{"version", "9.0.0"}, {"url", base + "/slow"}, {"signature", "x"}}.dump(), "application/json");
  });
  peer.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    // The library calls this provider again and again, and n counts the calls. Calls 0 to 49 each
    // sleep 100 ms and send 64 KiB, which makes 5 s and 3,276,800 bytes; the next call ends the
    // response.
    res.set_chunked_content_provider("application/octet-stream", [n = 0](std::size_t, httplib::DataSink& sink) mutable {
      if (n++ == 50) return sink.done(), true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string chunk(64 * 1024, 'u');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  std::thread serving([&] { peer.listen_after_bind(); });

  // These four are declared before app and so are destroyed after it, once its lanes have stopped.
  NullEventSink events;
  RecordingOpener opener;
  PresetFolderPicker picker;
  ThisProcess process({argv[0]});
  auto app = std::move(Application::create(ShellServices{events, opener, picker, process}).value());
  Configuration config;
  config.updater = UpdaterSettings{true, base + "/api/update", ""};
  app->apply_configuration(config);

  if (!run(*app, "storage_allocate", {{"capacityGb", 10}, {"path", store.string()}})) return 1;
  { std::ofstream big(store / "big.bin"); }
  // The ull suffix matters: 3 << 30 is 3,221,225,472, which does not fit a 32-bit int.
  std::filesystem::resize_file(store / "big.bin", 3ull << 30);  // sparse: read as zeros, hashed in full

  double index_worst = 0, download_worst = 0;
  for (int i = 0; i < rounds; ++i) {
    index_worst = std::max(index_worst, latency_behind(*app, "storage_index_files", Json::object()));
    // Checked anew in each round, outside the timing, because the download names its update by the
    // rid in this answer. An answer that is no object has no rid, and the run ends.
    auto meta = run(*app, "plugin:updater|check", Json::object());
    if (!meta || !meta->is_object()) return 1;
    download_worst =
        std::max(download_worst, latency_behind(*app, "plugin:updater|download", {{"rid", (*meta)["rid"]}}));
  }
  std::printf("wallet_exists behind an index of a 3 GB file: worst %7.2f ms of %d (target < 50 ms)\n", index_worst,
              rounds);
  std::printf("wallet_exists behind a 5 s update download:   worst %7.2f ms of %d (target < 50 ms)\n", download_worst,
              rounds);
  // Makes listen_after_bind return; without it the join below would wait for ever.
  peer.stop();
  serving.join();
  std::filesystem::remove_all(dir);
  return 0;
}
