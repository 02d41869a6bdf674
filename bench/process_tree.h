#pragma once
// Measurements shared by the window benchmarks.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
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
inline long tree_rss_kib() {
  std::map<int, int> parent;
  std::map<int, long> rss;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream status(std::string("/proc/") + e->d_name + "/status");
      std::string line;
      while (std::getline(status, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "PPid:") in >> parent[pid];
        if (key == "VmRSS:") in >> rss[pid];
      }
    }
    closedir(proc);
  }
  std::set<int> tree{getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent)
      if (tree.count(ppid) && tree.insert(pid).second) grew = true;
  }
  long total = 0;
  for (int pid : tree) total += rss[pid];
  return total;
}

}  // namespace veltrane::bench
