#pragma once
// Plain HTTP GETs for the updater: https everywhere, http only to this machine.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace veltrane {

// Progress: bytes received so far and the announced length (if any).
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

Result<std::string> http_get(const std::string& url, const DownloadProgress& progress = {});

}  // namespace veltrane
