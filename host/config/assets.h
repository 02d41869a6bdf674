#pragma once
// Serving the page assets: the lookup with its fallbacks, over the compressed
// table compiled into the program or, for page development, a folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

struct ServedAsset {
  std::string path;          // the table path that answered, "/index.html"
  std::string content_type;  // by the path's extension
  std::string body;          // decompressed bytes
};

// Where asset bytes come from; lookups are exact and case-sensitive.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual std::optional<std::string> read(std::string_view table_path) const = 0;
};

class EmbeddedAssets final : public AssetSource {
 public:
  std::optional<std::string> read(std::string_view table_path) const override;
};

// Files below a folder; paths that would leave the folder are never read.
// Third-party page code (built from the npm packages, not kept under ui/)
// comes from the program's table when the folder lacks it.
class FolderAssets final : public AssetSource {
 public:
  explicit FolderAssets(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::string> read(std::string_view table_path) const override;

 private:
  std::filesystem::path root_;
};

using AssetLog = std::function<void(const std::string&)>;

// The lookup of a request path (without query), with its four fallback steps.
// Answers nothing only if even "/index.html" is missing.
std::optional<ServedAsset> lookup_asset(const AssetSource& source, std::string_view request_path,
                                        const AssetLog& debug_log = {});

std::string content_type_for(std::string_view path);
// Whether a table path is third-party page code built in from the npm packages.
bool is_vendored_asset(std::string_view table_path);
std::string percent_decode(std::string_view s);
// The debug log the build chose for fallback lines (stderr, or nothing).
AssetLog default_asset_log();

}  // namespace veltrane
