#pragma once
// A whole file seen as bytes without reading it into the heap: a downloaded
// update of hundreds of megabytes is verified from the page cache.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/result.h"
#include "crypto/bytes.h"

namespace veltrane {

class MappedFile {
 public:
  static Result<MappedFile> open(const std::filesystem::path& path);
  ByteView bytes() const { return {data_.get(), size_}; }

 private:
  MappedFile(std::shared_ptr<const std::uint8_t> data, std::size_t size) : data_(std::move(data)), size_(size) {}
  std::shared_ptr<const std::uint8_t> data_;
  std::size_t size_ = 0;
};

}  // namespace veltrane
