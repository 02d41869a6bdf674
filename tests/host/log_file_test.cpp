// The log keeps a few files of bounded size.
#include "platform/log_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

using namespace veltrane;
using veltrane::testing::TempDir;

namespace {
// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before its size is checked. Append mode also makes the log again after a rotation.
void append(const std::filesystem::path& p, std::size_t bytes, char c) {
  std::ofstream(p, std::ios::app) << std::string(bytes, c);
}
}  // namespace

TEST(LogFile, RotatesPastItsSizeAndKeepsOnlyTheNewestFiles) {
  TempDir dir;
  const auto log = dir.path() / "veltrane-node.log";
  LogFile file(log, 100, 2);
  append(log, 99, 'a');
  file.rotate_if_large();
  EXPECT_EQ(std::filesystem::file_size(log), 99u) << "under its size it stays";
  // The first round grows the 99 bytes to 199; the later ones reach exactly 100, so the limit
  // itself already rotates.
  for (char c : {'b', 'c', 'd'}) {
    append(log, 100, c);
    file.rotate_if_large();
    EXPECT_FALSE(std::filesystem::exists(log)) << "rotated away, made anew at the next write";
  }
  auto first = [](const std::filesystem::path& p) { return static_cast<char>(std::ifstream(p).get()); };
  // Three rotations with two files kept push the first round's file off the end.
  EXPECT_EQ(first(dir.path() / "veltrane-node.log.1"), 'd');
  EXPECT_EQ(first(dir.path() / "veltrane-node.log.2"), 'c');
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "veltrane-node.log.3"));
}
