#pragma once
// Plain HTTP GETs for the updater: https everywhere, http only to this
// machine, for the first address and every redirect alike (and never from
// https down to http). Every answer has a size limit: an endless or huge
// answer fails once past it instead of filling memory or the disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace veltrane {

// Progress: bytes received so far and the announced length (if any).
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

inline constexpr std::uint64_t kMaxHttpAnswer = 1 << 20;  // answers held in memory

// The answer's body, at most max_bytes of it.
Result<std::string> http_get(const std::string& url, std::uint64_t max_bytes = kMaxHttpAnswer,
                             const DownloadProgress& progress = {});
// Streams the answer's body into `file` (created or replaced, readable by
// this account only), at most max_bytes; on failure the file is removed.
Status http_download(const std::string& url, const std::filesystem::path& file, std::uint64_t max_bytes,
                     const DownloadProgress& progress = {});

}  // namespace veltrane
