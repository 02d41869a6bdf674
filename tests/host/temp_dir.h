#pragma once
// A fresh folder for one test, removed afterwards; optionally made the
// per-user data home of the process for the test's duration.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace veltrane::testing {

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("veltrane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& rel, const std::string& content) const {
    const auto p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Points $XDG_DATA_HOME at a fresh folder while it lives.
// A fresh folder as $variable for the life of the object.
class XdgHome {
 public:
  explicit XdgHome(const char* variable) : variable_(variable) {
    if (const char* old = std::getenv(variable)) old_ = old;
    ::setenv(variable, dir_.path().c_str(), 1);
  }
  ~XdgHome() {
    if (old_.empty())
      ::unsetenv(variable_);
    else
      ::setenv(variable_, old_.c_str(), 1);
  }
  XdgHome(const XdgHome&) = delete;
  XdgHome& operator=(const XdgHome&) = delete;
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  const char* variable_;
  TempDir dir_;
  std::string old_;
};

class DataHome : public XdgHome {
 public:
  DataHome() : XdgHome("XDG_DATA_HOME") {}
  std::filesystem::path data_folder() const { return root() / "veltrane" / "node" / "data"; }
};

}  // namespace veltrane::testing
