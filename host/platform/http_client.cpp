#include "platform/http_client.h"

#include <httplib.h>

#include <charconv>

namespace veltrane {
namespace {

struct Url {
  std::string scheme_host_port;
  std::string host;
  std::string target;
  bool https = false;
};

std::optional<Url> split_url(const std::string& url) {
  Url u;
  std::string rest;
  if (url.rfind("https://", 0) == 0) { u.https = true; rest = url.substr(8); }
  else if (url.rfind("http://", 0) == 0) rest = url.substr(7);
  else return std::nullopt;
  const auto slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  u.target = slash == std::string::npos ? "/" : rest.substr(slash);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  u.host = authority.substr(0, authority.rfind(':') == std::string::npos || authority.back() == ']' ? authority.size()
                                                                                                    : authority.rfind(':'));
  u.scheme_host_port = (u.https ? "https://" : "http://") + authority;
  return u;
}

// A Content-Length as sent: digits only, within 64 bits; anything else is no length.
std::optional<std::uint64_t> parse_length(const std::string& text) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

bool is_loopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

}  // namespace

Result<std::string> http_get(const std::string& url, const DownloadProgress& progress) {
  auto u = split_url(url);
  if (!u) return error("not an http or https address: " + url);
  if (!u->https && !is_loopback(u->host)) return error("refusing a plain-http download from " + u->host);
  httplib::Client client(u->scheme_host_port);
  client.set_follow_location(true);
  client.set_connection_timeout(15);
  client.set_read_timeout(60);
  std::string body;
  std::optional<std::uint64_t> total;
  auto res = client.Get(
      u->target,
      [&](const httplib::Response& r) {
        if (r.has_header("Content-Length")) total = parse_length(r.get_header_value("Content-Length"));
        return true;
      },
      [&](const char* data, std::size_t len) {
        body.append(data, len);
        if (progress) progress(body.size(), total);
        return true;
      });
  if (!res) return error("the request to " + u->host + " failed: " + httplib::to_string(res.error()));
  if (res->status != 200) return error("the server " + u->host + " answered " + std::to_string(res->status));
  return body;
}

}  // namespace veltrane
