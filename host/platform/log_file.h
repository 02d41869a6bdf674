#pragma once
// The window program's log: what it and its libraries write to standard
// error goes to a file when no terminal shows it, kept small by rotation
// (the file and a few older ones, each at most a set size).
#include <cstddef>
#include <filesystem>

#include "core/result.h"

namespace veltrane {

class LogFile {
 public:
  LogFile(std::filesystem::path path, std::size_t max_bytes, int kept);
  // Sends standard error to the file (after rotating a large one).
  Status attach();
  // Rotates the file once it has grown past its size; call now and then.
  void rotate_if_large();

 private:
  Status reopen();
  void rotate();

  std::filesystem::path path_;
  std::size_t max_bytes_;
  int kept_;
  bool attached_ = false;
};

}  // namespace veltrane
