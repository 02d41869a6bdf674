#pragma once
// Measurements shared by the window benchmarks.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace veltrane::bench {

inline double now_epoch_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Resident memory of this process and every process below it (WebKit's
// web and network processes), in KiB.
namespace detail {
// This process and every process below it, by their ids.
inline std::set<int> process_tree() {
  std::map<int, int> parent;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream status(std::string("/proc/") + e->d_name + "/status");
      std::string line;
      while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0) parent[pid] = std::atoi(line.c_str() + 5);
    }
    closedir(proc);
  }
  std::set<int> tree{getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent)
      if (tree.count(ppid) && tree.insert(pid).second) grew = true;
  }
  return tree;
}
}  // namespace detail

// User and system CPU time used so far by this process and every process
// below it, in seconds.
inline double tree_cpu_seconds() {
  double ticks = 0;
  for (int pid : detail::process_tree()) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    // Fields after the name: state is 3; utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i)
      if (i == 14 || i == 15) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline long tree_rss_kib() {
  long total = 0;
  for (int pid : detail::process_tree()) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmRSS:", 0) == 0) total += std::atol(line.c_str() + 6);
  }
  return total;
}

}  // namespace veltrane::bench
