/*
 * Stores what an index found and decides which old digests the next one may reuse. Reading maps
 * the cache file and fills `files` with views into it; a lookup then finds the entry and compares
 * its stamp with the file's present one. A new cache is filled through `keep`, which copies text
 * into blocks owned by `held_`, and is then written in the layout the reader expects. Reader and
 * writer must change together, and a change of layout needs a new version in the header.
 */
#include "storage/index_cache.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <system_error>

#include "crypto/bytes.h"
#include "platform/files.h"
#include "platform/mapped_file.h"

namespace veltrane {
namespace {

// The header's first line names the format and its version; a file of
// another version is not read. After the header, each file is a record of
// its path's length (4 bytes), the path, the five numbers of its stamp (8
// bytes each, least significant byte first) and its digest (64 characters):
// read in place, without parsing text.
constexpr std::string_view kHeader = "veltrane-index-cache 2";
constexpr std::size_t kMaxCacheBytes = std::size_t{512} << 20;
// The writer refuses a longer path, because the reader would reject the whole cache over it.
constexpr std::size_t kMaxPathBytes = 1 << 16;
constexpr std::size_t kDigestChars = 64;
constexpr std::size_t kStampBytes = 5 * 8;
constexpr std::int64_t kSettleNs = 1'000'000'000;

// The whole text must be the number: "12x", an empty text and a value too large for the type are
// all refused.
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

// Upper-case digits give -1 like any other character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two digits make one byte, the high one first: "2f" gives 2 * 16 + 15 = 47. On a bad digit `out`
// is left partly filled, so it must not be used after false.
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

// Lower-case hexadecimal digits, looked up without a branch per character:
// every digest of a large cache is checked.
constexpr auto kIsHexDigit = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("0123456789abcdef")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool is_digest(std::string_view text) {
  if (text.size() != kDigestChars) return false;
  bool all = true;
  for (char c : text) all &= kIsHexDigit[static_cast<unsigned char>(c)];
  return all;
}

// Whether any path is there twice: their hashes sorted side by side, the
// paths compared only where two hashes are the same.
bool has_a_path_twice(const std::vector<CachedFile>& files) {
  std::vector<std::pair<std::uint64_t, std::size_t>> hashes;
  hashes.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::uint64_t h = 14695981039346656037u;  // FNV-1a
    for (char c : files[i].path) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
    hashes.emplace_back(h, i);
  }
  // Pairs sort by hash first, so equal hashes form one run. Each entry is compared with all those
  // before it in its run, so a different path with the same hash cannot hide a duplicate.
  std::sort(hashes.begin(), hashes.end());
  for (std::size_t i = 1; i < hashes.size(); ++i)
    for (std::size_t j = i; j > 0 && hashes[j - 1].first == hashes[i].first; --j)
      if (files[hashes[j - 1].second].path == files[hashes[i].second].path) return true;
  return false;
}

// Built byte by byte, so neither the machine's byte order nor the alignment of `at` matters. The
// caller must have checked that eight bytes are there.
std::uint64_t get_u64(const char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
  return value;
}

// Lowest byte first, as get_u64 reads it: 513 becomes the bytes 1 and 2, then six zeros.
void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i, value >>= 8) out += static_cast<char>(value & 0xff);
}

// One file's record at the start of `rest`, which moves past it.
bool read_record(std::string_view& rest, CachedFile& entry) {
  if (rest.size() < 4) return false;
  std::uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(rest[i]);
  // The test above keeps the subtraction from wrapping. A path of 5 bytes needs 5 + 40 + 64 = 109
  // more bytes after its length.
  if (length == 0 || length > kMaxPathBytes || rest.size() - 4 < std::size_t{length} + kStampBytes + kDigestChars)
    return false;
  entry.path = rest.substr(4, length);
  if (entry.path.find('\0') != std::string_view::npos) return false;
  const char* at = rest.data() + 4 + length;
  // The numbers are taken in the order write_index_cache puts them: size, modified, changed,
  // inode, device.
  entry.stamp = FileStamp{get_u64(at), static_cast<std::int64_t>(get_u64(at + 8)),
                          static_cast<std::int64_t>(get_u64(at + 16)), get_u64(at + 24), get_u64(at + 32)};
  entry.sha256 = std::string_view(at + kStampBytes, kDigestChars);
  rest.remove_prefix(4 + length + kStampBytes + kDigestChars);
  return is_digest(entry.sha256);
}

}  // namespace

FileStamp stamp_of(const FileInfo& info) {
  return FileStamp{info.size, info.modified_ns, info.changed_ns, info.file_id, info.volume};
}

namespace {

// Compares without building the joined path: "a/b" and "c.txt" match only a path of 3 + 1 + 5 = 9
// bytes with "/" at index 3. The length is tested first, which keeps that index in range.
bool is_path(std::string_view path, std::string_view folder, std::string_view name) {
  if (folder.empty()) return path == name;
  return path.size() == folder.size() + 1 + name.size() && path.starts_with(folder) && path[folder.size()] == '/' &&
         path.ends_with(name);
}

}  // namespace

// A file in the expected place costs one comparison. Otherwise the map answers, and a hit there
// moves the cursor just past the entry, so that a walk which skipped deleted files is in step
// again; a miss, as for a new file, leaves the cursor alone. The map is built once, so entries
// added to `files` later are not in it.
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

// An empty answer means that the file must be hashed. If the earlier index began at second 10, a
// file last changed at 8.9 keeps its digest and one changed at 9.0 does not. The change time is
// tested too, since a program can set a modification time back.
std::string_view IndexCache::trusted(const CachedFile* cached, const FileStamp& now) const {
  if (!cached || !(cached->stamp == now)) return {};
  const std::int64_t settled_before = started_ns - kSettleNs;
  if (now.modified_ns >= settled_before || now.changed_ns >= settled_before) return {};
  return cached->digest();
}

std::string_view IndexCache::reusable(std::string_view folder, std::string_view name, const FileStamp& now) const {
  return trusted(find(folder, name), now);
}

std::string_view IndexCache::reusable(std::string_view raw_path, const FileStamp& now) const {
  return trusted(find({}, raw_path), now);
}

// Blocks are not resized or moved once made, so views into them stay valid as more is added. When
// the room left is too small, it is given up for a new block of 1 MiB, or of `bytes` if that is
// more.
char* IndexCache::room_for(std::size_t bytes) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  if (room_.size < bytes) {
    const std::size_t size = std::max(kBlock, bytes);
    std::shared_ptr<char[]> block(new char[size]);
    room_.at = block.get();
    room_.size = size;
    held_.push_back(std::move(block));
  }
  char* at = room_.at;
  room_.at += bytes;
  room_.size -= bytes;
  return at;
}

// Path and digest lie back to back in one piece: "a", "b.txt" and a digest of 64 characters take 7
// + 64 = 71 bytes. `end` stops where the digest begins.
void IndexCache::keep(std::string_view folder, std::string_view name, const FileStamp& stamp, std::string_view sha256) {
  const std::size_t path_size = folder.empty() ? name.size() : folder.size() + 1 + name.size();
  char* at = room_for(path_size + sha256.size());
  char* end = std::copy(folder.begin(), folder.end(), at);
  if (!folder.empty()) *end++ = '/';
  end = std::copy(name.begin(), name.end(), end);
  std::copy(sha256.begin(), sha256.end(), end);
  files.push_back({std::string_view(at, path_size), stamp, std::string_view(end, sha256.size())});
}

IndexCache read_index_cache(const std::filesystem::path& file, const std::string& root) {
  IndexCache empty;
  empty.root = root;
  // Mapped, not copied: a cache of a large folder is megabytes, and the
  // paths and digests are used where they lie.
  auto mapped = MappedFile::open(file);
  if (!mapped || mapped->bytes().size() > kMaxCacheBytes) return empty;
  const std::string_view text(reinterpret_cast<const char*>(mapped->bytes().data()), mapped->bytes().size());
  std::string_view rest = text, line, field;
  IndexCache cache;
  std::size_t count = 0;
  if (!next_field(rest, line, '\n') || line != kHeader) return empty;
  if (!next_field(rest, line, '\n') || !next_field(line, field) || field != "root" || !from_hex(line, cache.root) ||
      cache.root != root)
    return empty;
  if (!next_field(rest, line, '\n') || !next_field(line, field) || field != "started" ||
      !read_number(line, cache.started_ns))
    return empty;
  // The count is held against the bytes left before memory is set aside for it. A record takes at
  // least 5 + 40 + 64 = 109 bytes, so 1093 bytes left allow a count of 10 at most.
  if (!next_field(rest, line, '\n') || !next_field(line, field) || field != "files" || !read_number(line, count) ||
      count > kIndexCacheMaxFiles || count > rest.size() / (5 + kStampBytes + kDigestChars))
    return empty;
  // The records, then "end", so that a cut-off file is never taken for a
  // whole one. A path twice is doubt.
  cache.files.resize(count);
  for (auto& entry : cache.files)
    if (!read_record(rest, entry)) return empty;
  if (rest != "end") return empty;
  if (has_a_path_twice(cache.files)) return empty;
  // The views in `files` point into the mapping, which would otherwise end with `mapped` on
  // return.
  cache.hold(std::shared_ptr<const void>(std::make_shared<MappedFile>(std::move(*mapped))));
  return cache;
}

Status write_index_cache(const std::filesystem::path& file, const IndexCache& cache) {
  if (cache.files.size() > kIndexCacheMaxFiles) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return done();
  }
  std::size_t bytes = 256 + cache.root.size() * 2;
  for (const auto& entry : cache.files) bytes += 4 + entry.path.size() + kStampBytes + kDigestChars;
  std::string text;
  text.reserve(bytes);
  text += kHeader;
  // As hexadecimal, a tab or line break in the folder's name cannot upset the header's fields.
  text += "\nroot\t" + hex_lower(as_bytes(cache.root));
  text += "\nstarted\t" + std::to_string(cache.started_ns);
  text += "\nfiles\t" + std::to_string(cache.files.size()) + "\n";
  for (const auto& entry : cache.files) {
    // One unfit entry fails the whole write, before `file` is touched.
    if (entry.path.empty() || entry.path.size() > kMaxPathBytes || !is_digest(entry.sha256))
      return error("a file the index cache cannot keep");
    const auto length = static_cast<std::uint32_t>(entry.path.size());
    for (int i = 0; i < 4; ++i) text += static_cast<char>((length >> (8 * i)) & 0xff);
    text += entry.path;
    const FileStamp& s = entry.stamp;
    for (const std::uint64_t value : {s.size, static_cast<std::uint64_t>(s.modified_ns),
                                      static_cast<std::uint64_t>(s.changed_ns), s.inode, s.device})
      put_u64(text, value);
    text += entry.sha256;
  }
  text += "end";
  return write_file_atomically(file, text);
}

}  // namespace veltrane
