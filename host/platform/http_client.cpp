/*
 * Fetches a body by GET under a size limit and gathers it in memory or in a file. Both public
 * functions go through get, which vets the first address with admitted, makes one request per hop
 * and vets each redirect target again before asking for it. The callbacks handed to the HTTP
 * library can only answer true or false, so they note why they stopped in locals that get reads
 * afterwards.
 */
#include "platform/http_client.h"

#include <httplib.h>

#include <charconv>

#include "platform/files.h"

namespace veltrane {
namespace {

constexpr int kMostRedirects = 5;

struct Url {
  std::string scheme_host_port;
  std::string host;
  std::string target;
  bool https = false;
};

std::optional<Url> split_url(const std::string& url) {
  Url u;
  std::string rest;
  if (url.rfind("https://", 0) == 0) {
    u.https = true;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0)
    rest = url.substr(7);
  else
    return std::nullopt;
  const auto slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  u.target = slash == std::string::npos ? "/" : rest.substr(slash);
  // User info is refused because the host is cut only at a colon and would otherwise include the
  // text before the "@".
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  // Drops the port at the last colon unless the authority ends in "]": "[::1]:8080" gives "[::1]",
  // and a bare "[::1]" stays whole, brackets included, as is_loopback expects.
  u.host =
      authority.substr(0, authority.rfind(':') == std::string::npos || authority.back() == ']' ? authority.size()
                                                                                               : authority.rfind(':'));
  u.scheme_host_port = (u.https ? "https://" : "http://") + authority;
  return u;
}

// A Content-Length as sent: digits only, within 64 bits; anything else is no length.
std::optional<std::uint64_t> parse_length(const std::string& text) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first non-digit, so "12a" leaves end short of the text; a number past
  // 64 bits shows in ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

bool is_loopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A Location header resolved against the address it came from.
std::string resolve(const Url& from, const std::string& location) {
  if (location.rfind("https://", 0) == 0 || location.rfind("http://", 0) == 0) return location;
  if (location.rfind("//", 0) == 0) return (from.https ? "https:" : "http:") + location;
  if (!location.empty() && location[0] == '/') return from.scheme_host_port + location;
  // The query goes first so that a slash inside it is not taken for a folder: from "/a/b?x=/1",
  // the location "c" resolves to "/a/c".
  const std::string path = from.target.substr(0, from.target.find_first_of("?#"));
  return from.scheme_host_port + path.substr(0, path.rfind('/') + 1) + location;
}

// The rule for every address asked for, the first or a redirect's.
Result<Url> admitted(const std::string& url, const Url* from) {
  auto u = split_url(url);
  if (!u) return error("not an http or https address: " + url);
  if (!u->https && !is_loopback(u->host)) return error("refusing a plain-http download from " + u->host);
  // Only loopback hosts get this far without https, and a redirect from https is refused even to
  // them.
  if (from && from->https && !u->https) return error("refusing a redirect from https to plain http: " + u->host);
  return std::move(*u);
}

// One GET that follows redirects itself, each under the same rule, and hands
// the body's pieces to `sink` (false from the sink stops the transfer).
Status get(const std::string& url, std::uint64_t max_bytes, const DownloadProgress& progress,
           const std::function<bool(const char*, std::size_t)>& sink) {
  auto u = admitted(url, nullptr);
  if (!u) return std::move(u).take_error();
  for (int hop = 0;; ++hop) {
    httplib::Client client(u->scheme_host_port);
    client.set_follow_location(false);
    client.set_connection_timeout(15);
    client.set_read_timeout(60);
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    bool too_large = false;
    bool sink_failed = false;
    std::optional<std::string> location;
    auto res = client.Get(
        u->target,
        [&](const httplib::Response& r) {
          if (is_redirect(r.status)) {
            location = r.get_header_value("Location");
            return false;
          }
          if (r.status != 200) return true;  // its short body is read and dropped below
          if (r.has_header("Content-Length")) total = parse_length(r.get_header_value("Content-Length"));
          // An announced length over the limit ends the transfer before any of the body is read;
          // the running count below catches answers that announce none.
          if (total && *total > max_bytes) return !(too_large = true);
          return true;
        },
        [&](const char* data, std::size_t len) {
          received += len;
          if (received > max_bytes) return !(too_large = true);
          if (!sink(data, len)) return !(sink_failed = true);
          if (progress) progress(received, total);
          return true;
        });
    // A callback that answered false makes the library report a cancelled request, so the three
    // noted causes are read before res, whose error would hide them.
    if (location) {
      // At most five requests are made: a redirect at hop 4 gives 4 + 1 >= 5 and fails.
      if (hop + 1 >= kMostRedirects) return error("too many redirects from " + u->host);
      auto next = admitted(resolve(*u, *location), &*u);
      if (!next) return std::move(next).take_error();
      u = std::move(next);
      continue;
    }
    if (too_large)
      return error("the answer from " + u->host + " is larger than " + std::to_string(max_bytes) + " bytes");
    if (sink_failed) return error("the download could not be written to disk");
    if (!res) return error("the request to " + u->host + " failed: " + httplib::to_string(res.error()));
    // The sink has received this answer's body too, so callers must discard what they gathered
    // when get fails, as both below do.
    if (res->status != 200) return error("the server " + u->host + " answered " + std::to_string(res->status));
    return done();
  }
}

}  // namespace

Result<std::string> http_get(const std::string& url, std::uint64_t max_bytes, const DownloadProgress& progress) {
  std::string body;
  auto got = get(url, max_bytes, progress, [&](const char* data, std::size_t len) {
    body.append(data, len);
    return true;
  });
  if (!got) return std::move(got).take_error();
  return body;
}

Status http_download(const std::string& url, const std::filesystem::path& file, std::uint64_t max_bytes,
                     const DownloadProgress& progress) {
  auto out = NewFile::create_private(file);
  if (!out) return error("the download could not be written to disk");
  auto got = get(url, max_bytes, progress, [&out](const char* data, std::size_t len) { return out->write(data, len); });
  // Closed whether or not the transfer succeeded, since a write may fail only here and the file
  // should not be open when it is removed. An earlier error from get is kept over a failed close.
  const bool closed = static_cast<bool>(out->close());
  if (got && !closed) got = error("the download could not be written to disk");
  if (!got) {
    // A failed removal is ignored so that the caller still gets the download's own error.
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  return got;
}

}  // namespace veltrane
