#include "storage/index_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "crypto/bytes.h"
#include "platform/files.h"
#include "platform/mapped_file.h"

namespace veltrane {
namespace {

// Line one names the format and its version; a file of another version is
// not read.
constexpr std::string_view kHeader = "veltrane-index-cache 1";
constexpr std::size_t kMaxCacheBytes = std::size_t{512} << 20;
constexpr std::int64_t kSettleNs = 1'000'000'000;

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

template <typename Number>
bool read_number(std::string_view text, Number& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The next field up to `sep` (or the end); false when there is none.
bool next_field(std::string_view& rest, std::string_view& field, char sep = '\t') {
  if (rest.empty()) return false;
  const std::size_t at = rest.find(sep);
  field = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool from_hex(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.resize(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(hex[i]), low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<char>(high * 16 + low);
  }
  return true;
}

bool is_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool read_file_line(std::string_view line, IndexCache& cache) {
  std::string_view path, size, modified, changed, inode, device, digest;
  if (!next_field(line, path) || !next_field(line, size) || !next_field(line, modified) || !next_field(line, changed) ||
      !next_field(line, inode) || !next_field(line, device) || !next_field(line, digest) || !line.empty())
    return false;
  CachedFile entry;
  if (!from_hex(path, entry.path) || entry.path.empty() || !read_number(size, entry.stamp.size) ||
      !read_number(modified, entry.stamp.modified_ns) || !read_number(changed, entry.stamp.changed_ns) ||
      !read_number(inode, entry.stamp.inode) || !read_number(device, entry.stamp.device) || !is_digest(digest))
    return false;
  std::copy(digest.begin(), digest.end(), entry.sha256.begin());
  cache.files.push_back(std::move(entry));
  return true;
}

}  // namespace

FileStamp stamp_of(const struct stat& st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim),
                   static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

namespace {

bool is_path(std::string_view path, std::string_view folder, std::string_view name) {
  if (folder.empty()) return path == name;
  return path.size() == folder.size() + 1 + name.size() && path.starts_with(folder) && path[folder.size()] == '/' &&
         path.ends_with(name);
}

}  // namespace

const CachedFile* IndexCache::find(std::string_view folder, std::string_view name) const {
  if (cursor_ < files.size() && is_path(files[cursor_].path, folder, name)) return &files[cursor_++];
  if (by_path_.empty() && !files.empty()) {
    by_path_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) by_path_.emplace(files[i].path, i);
  }
  std::string joined(folder);
  if (!joined.empty()) joined += '/';
  joined += name;
  const auto found = by_path_.find(joined);
  if (found == by_path_.end()) return nullptr;
  cursor_ = found->second + 1;
  return &files[found->second];
}

std::string_view IndexCache::trusted(const CachedFile* cached, const FileStamp& now) const {
  if (!cached || !(cached->stamp == now)) return {};
  const std::int64_t settled_before = started_ns - kSettleNs;
  if (now.modified_ns >= settled_before || now.changed_ns >= settled_before) return {};
  return cached->digest();
}

std::string_view IndexCache::reusable(std::string_view folder, std::string_view name, const FileStamp& now) const {
  return trusted(find(folder, name), now);
}

std::string_view IndexCache::reusable(const std::string& raw_path, const FileStamp& now) const {
  return trusted(find({}, raw_path), now);
}

IndexCache read_index_cache(const std::filesystem::path& file, const std::string& root) {
  IndexCache empty;
  empty.root = root;
  // Mapped, not copied: a cache of a large folder is megabytes.
  auto mapped = MappedFile::open(file);
  if (!mapped || mapped->bytes().size() > kMaxCacheBytes) return empty;
  const std::string_view text(reinterpret_cast<const char*>(mapped->bytes().data()), mapped->bytes().size());
  std::string_view rest = text, line;
  IndexCache cache;
  cache.files.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  if (!next_field(rest, line, '\n') || line != kHeader) return empty;
  std::string_view field;
  if (!next_field(rest, line, '\n') || !next_field(line, field) || field != "root" || !from_hex(line, cache.root) ||
      cache.root != root)
    return empty;
  if (!next_field(rest, line, '\n') || !next_field(line, field) || field != "started" ||
      !read_number(line, cache.started_ns))
    return empty;
  // Each file on a line of its own; the file ends with a newline and "end",
  // so that a cut-off file is never taken for a whole one. A path twice is doubt.
  bool ended = false;
  while (next_field(rest, line, '\n')) {
    if (line == "end") {
      ended = rest.empty();
      break;
    }
    if (cache.files.size() >= kIndexCacheMaxFiles || !read_file_line(line, cache)) return empty;
  }
  if (!ended) return empty;
  std::vector<std::string_view> paths;
  paths.reserve(cache.files.size());
  for (const auto& f : cache.files) paths.push_back(f.path);
  std::sort(paths.begin(), paths.end());
  if (std::adjacent_find(paths.begin(), paths.end()) != paths.end()) return empty;
  return cache;
}

Status write_index_cache(const std::filesystem::path& file, const IndexCache& cache) {
  if (cache.files.size() > kIndexCacheMaxFiles) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return done();
  }
  std::string text(kHeader);
  text += "\nroot\t" + hex_lower(as_bytes(cache.root));
  text += "\nstarted\t" + std::to_string(cache.started_ns) + "\n";
  text.reserve(64 + cache.files.size() * 200);
  for (const auto& entry : cache.files) {
    const FileStamp& s = entry.stamp;
    text += hex_lower(as_bytes(entry.path));
    for (const std::string& field :
         {std::to_string(s.size), std::to_string(s.modified_ns), std::to_string(s.changed_ns), std::to_string(s.inode),
          std::to_string(s.device), std::string(entry.digest())}) {
      text += '\t';
      text += field;
    }
    text += '\n';
  }
  text += "end";
  return write_file_atomically(file, text);
}

}  // namespace veltrane
