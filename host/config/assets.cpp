/*
 * Turns a request path into a page asset. lookup_asset decodes the path and asks an AssetSource
 * for up to four table paths in turn, then pairs the first hit with a content type. EmbeddedAssets
 * decompresses entries of the table in the program, while FolderAssets reads files below its root
 * and turns to that table only for vendored paths. Both answer nullopt for a miss, which sends the
 * lookup to its next step.
 */
#include "config/assets.h"

#include <brotli/decode.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "config/embedded_file.h"

namespace veltrane {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Marks a character that is no hex digit; percent_decode then keeps the "%" as it stands.
  return -1;
}

std::optional<std::string> brotli_decompress(const EmbeddedFile& f) {
  std::string out(f.original_size, '\0');
  // Holds the room available before the call and the bytes written after it; output shorter than
  // original_size counts as a failure.
  std::size_t size = out.size();
  if (f.original_size == 0) return out;
  if (BrotliDecoderDecompress(f.size, f.data, &size, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != f.original_size)
    return std::nullopt;
  return out;
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be there, so a "%4" at the end is kept. "%2F" gives 2 * 16 + 15 = 47, a
    // "/". The output is not decoded again: "%2541" becomes "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string content_type_for(std::string_view path) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},        {".css", "text/css"},   {".js", "text/javascript"},
      {".json", "application/json"}, {".png", "image/png"},  {".ico", "image/vnd.microsoft.icon"},
      {".svg", "image/svg+xml"},     {".txt", "text/plain"},
  };
  // Endings are matched by case, so ".HTML" gets the general type below.
  for (const auto& t : kTypes)
    if (ends_with(path, t.ext)) return std::string(t.type);
  return "application/octet-stream";
}

std::optional<std::string> EmbeddedAssets::read(std::string_view table_path) const {
  for (const EmbeddedFile& f : embedded_asset_table())
    if (f.path == table_path) return brotli_decompress(f);
  return std::nullopt;
}

bool is_vendored_asset(std::string_view table_path) {
  std::string_view list = VELTRANE_VENDORED_ASSETS;
  while (!list.empty()) {
    const auto comma = list.find(',');
    // Whole entries are compared. Without a comma, substr takes the rest of the list, which is
    // then emptied to end the loop.
    if (list.substr(0, comma) == table_path) return true;
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return false;
}

namespace {

// Whether each name of `relative` below `root` is there with exactly these
// letters: a table path is matched case by case, also where the file system
// would find a file under other capitals.
bool spelled_exactly(const std::filesystem::path& root, const std::filesystem::path& relative) {
  std::filesystem::path at = root;
  for (const auto& part : relative) {
    std::error_code ec;
    bool found = false;
    // For "js/app.js" this looks for "js" in root, then "app.js" in root/js. An unreadable folder
    // ends the loop with found false, so the file counts as missing.
    for (std::filesystem::directory_iterator it(at, ec), end; !ec && it != end && !found; it.increment(ec))
      found = it->path().filename() == part;
    if (!found) return false;
    at /= part;
  }
  return true;
}

}  // namespace

std::optional<std::string> FolderAssets::read(std::string_view table_path) const {
  if (table_path.empty() || table_path.front() != '/') return std::nullopt;
  // System calls end a name at a NUL, so the file opened could differ from the path checked.
  if (table_path.find('\0') != std::string_view::npos) return std::nullopt;
  // The table's paths are UTF-8 text, whatever the system's own encoding.
  const std::string_view rest = table_path.substr(1);
  const std::filesystem::path relative(std::u8string(rest.begin(), rest.end()));
  for (const auto& part : relative)
    if (part == ".." || part == ".") return std::nullopt;
  // Neither a root nor a drive ("C:x" would leave the folder on Windows).
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
  // Joined only after the checks above, since "/" with an absolute right-hand side would replace
  // root_.
  const auto full = root_ / relative;
  std::error_code ec;
  // The plain file test comes first and spares the walk through the folders for most misses; a
  // directory is a miss too.
  if (!std::filesystem::is_regular_file(full, ec) || !spelled_exactly(root_, relative))
    return is_vendored_asset(table_path) ? EmbeddedAssets().read(table_path) : std::nullopt;
  std::ifstream in(full, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<ServedAsset> lookup_asset(const AssetSource& source, std::string_view request_path,
                                        const AssetLog& debug_log) {
  std::string_view trimmed = request_path;
  // Only one slash goes, before decoding. "/docs/" becomes "docs" and tries "/docs", "/docs.html",
  // "/docs/index.html" and "/index.html".
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);

  auto answer = [&](const std::string& table_path) -> std::optional<ServedAsset> {
    auto body = source.read(table_path);
    if (!body) return std::nullopt;
    // Path and type are those of the entry that answered: "/missing.png" answered by "/index.html"
    // is text/html.
    return ServedAsset{table_path, content_type_for(table_path), std::move(*body)};
  };
  auto log = [&](const std::string& line) {
    // An empty std::function throws when called, and empty is the default.
    if (debug_log) debug_log(line);
  };

  if (auto a = answer("/" + path)) return a;
  log("Asset `" + path + "` not found; fallback to " + path + ".html");
  if (auto a = answer("/" + path + ".html")) return a;
  log("Asset `" + path + "` not found; fallback to " + path + "/index.html");
  if (auto a = answer("/" + path + "/index.html")) return a;
  log("Asset `" + path + "` not found; fallback to index.html");
  return answer("/index.html");
}

AssetLog default_asset_log() {
#ifdef VELTRANE_ASSET_DEBUG_LOG
  return [](const std::string& line) { std::fprintf(stderr, "[debug] %s\n", line.c_str()); };
#else
  return {};
#endif
}

}  // namespace veltrane
