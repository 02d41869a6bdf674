#pragma once
// Signs test updates with Debian's minisign, under a key pair made for the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "temp_dir.h"

namespace veltrane::testing {

struct Signer {
  TempDir dir;
  std::string name;
  explicit Signer(std::string n) : name(std::move(n)) {
    const std::string cmd = "minisign -G -W -f -p " + (dir.path() / (name + ".pub")).string() + " -s " +
                            (dir.path() / (name + ".key")).string() + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string public_key() const { return *read_whole_file(dir.path() / (name + ".pub")); }
  // The trusted comment names the signed file ("file:NAME"), unless one is given.
  std::string sign(const std::string& content, bool legacy, const std::string& file_name = "payload.bin",
                   const std::string& trusted_comment = "") const {
    const auto file = dir.write(file_name, content);
    const auto sig = dir.path() / "payload.minisig";
    const std::string comment = trusted_comment.empty() ? "" : " -t '" + trusted_comment + "'";
    const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                            (dir.path() / (name + ".key")).string() + " -m " + file.string() + " -x " + sig.string() +
                            comment + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return *read_whole_file(sig);
  }
};

}  // namespace veltrane::testing
