// Milliseconds per wallet_save and wallet_load against one raw libargon2
// call with the same parameters, measured side by side in one run: the
// commands should add almost nothing on top of the key derivation. Medians of
// interleaved rounds, so that a burst of load on the machine weighs on none.
//   bench_wallet [rounds]   (default 20)
#include <argon2.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/application.h"
#include "platform/process.h"
#include "shell/headless_services.h"

using namespace veltrane;

namespace {
double ms(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  char dir_template[] = "/tmp/veltrane-bench-wallet-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
  setenv("XDG_DATA_HOME", dir, 1);

  NullEventSink events;
  RecordingOpener opener;
  PresetFolderPicker picker;
  ThisProcess process({argv[0]});
  auto app = std::move(Application::create(ShellServices{events, opener, picker, process}).value());
  if (!app->invoke("wallet_create", {})) return 1;

  auto raw_call = [] {
    unsigned char salt[16] = {1}, out[32];
    argon2id_hash_raw(2, 19456, 1, "123456", 6, salt, sizeof salt, out, sizeof out);
  };
  auto save_call = [&] { (void)app->invoke("wallet_save", {{"pin", "123456"}}); };
  auto load_call = [&] { (void)app->invoke("wallet_load", {{"pin", "123456"}}); };
  raw_call(), save_call(), load_call();  // warm-up
  // Interleaved, so that all three see the same machine.
  std::vector<double> raws, saves, loads;
  for (int i = 0; i < rounds; ++i) {
    raws.push_back(ms(raw_call));
    saves.push_back(ms(save_call));
    loads.push_back(ms(load_call));
  }
  const double raw = median(raws), save = median(saves), load = median(loads);

  std::printf("raw argon2id (19456 KiB, 2 passes): %8.2f ms\n", raw);
  std::printf("wallet_save:                        %8.2f ms  (%.3fx the raw derivation)\n", save, save / raw);
  std::printf("wallet_load:                        %8.2f ms  (%.3fx the raw derivation)\n", load, load / raw);
  std::filesystem::remove_all(dir);
  return 0;
}
