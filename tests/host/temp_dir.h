#pragma once
// A fresh folder for one test, removed afterwards; optionally made the
// per-user data home of the process for the test's duration.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace veltrane::testing {

// The process's environment, changed for a test.
inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}
inline void unset_env(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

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
    set_env(variable, dir_.path().string());
  }
  ~XdgHome() {
    if (old_.empty())
      unset_env(variable_);
    else
      set_env(variable_, old_);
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
