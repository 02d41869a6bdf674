/*
 * Serves the pages and their bridge to a browser on this machine, and admits a request only with
 * one of the server's secrets. screen judges each request by its headers and address: Host and
 * Origin, then the token, the secret path or a one-time code. handle then runs a command, opens
 * the event stream or serves a page, and relies on screen's verdict. The secrets are made before
 * construction, and bind must precede the addresses and the Host check, which use its port.
 */
#include "shell/bridge/bridge_server.h"

#include <openssl/crypto.h>

#include <array>

#include "app/invoke_codec.h"
#include "config/builtin_texts.h"
#include "crypto/bytes.h"
#include "crypto/random.h"
#include "shell/html_inject.h"
#include "shell/page_script.h"

namespace veltrane {
namespace {

// Commands are small, but a page store write carries a whole list (the
// ledger, the explorer's records); larger bodies are refused unread.
constexpr std::size_t kMaxBody = 64 << 20;
// One-time entries (BridgeServer::one_time_address) live under this path.
constexpr const char* kEnterPath = "/__enter/";
// Each open stream costs a queue and a socket; a page needs one.
constexpr int kMaxStreams = 16;
constexpr const char* kNotAdmitted =
    "<!doctype html><meta charset=\"utf-8\"><title>Veltrane Node</title>"
    "<p>Open the address that Veltrane Node printed when it started (http://127.0.0.1:…/ followed by a long "
    "secret).</p>";

// The length test comes first because CRYPTO_memcmp reads the same number of bytes from both; its
// time does not depend on where the texts differ.
bool same_secret(std::string_view given, const std::string& secret) {
  return given.size() == secret.size() && CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

http::Response json(int status, std::string body) {
  return http::Response::of(status, std::move(body), "application/json");
}

http::Response refusal(const std::string& why) { return json(403, encode_error(why)); }

http::Response not_admitted() { return http::Response::of(403, kNotAdmitted, "text/html; charset=utf-8"); }

// An event stream that counts itself among the open ones while it lives.
class CountedStream final : public http::StreamSource {
 public:
  // Does not add to the counter: serve_events has added one before creating it, and the destructor
  // gives that one back. The counter is shared, so it still exists if the stream outlives the
  // server.
  CountedStream(std::shared_ptr<EventHub::Stream> stream, std::shared_ptr<std::atomic<int>> open)
      : stream_(std::move(stream)), open_(std::move(open)) {}
  ~CountedStream() override { open_->fetch_sub(1); }
  std::string take_pending() override { return stream_->take_pending(); }
  bool ended() const override { return stream_->ended(); }
  void on_ready(std::function<void()> wake) override { stream_->on_ready(std::move(wake)); }

 private:
  std::shared_ptr<EventHub::Stream> stream_;
  std::shared_ptr<std::atomic<int>> open_;
};

}  // namespace

std::optional<BridgeServer::Secrets> BridgeServer::new_secrets() {
  // Each 24 random bytes become 48 hexadecimal digits. auth is the first part of the page address,
  // token goes with commands and event streams; one does not stand in for the other.
  std::array<std::uint8_t, 24> token{}, auth{};
  if (!random_bytes(token) || !random_bytes(auth)) return std::nullopt;
  return Secrets{hex_lower(token), hex_lower(auth)};
}

BridgeServer::BridgeServer(Application& app, const Configuration& config, EventHub& events, Secrets secrets)
    : app_(app), config_(config), events_(events), secrets_(std::move(secrets)), server_(*this) {
  page_script_ = compose_page_script(builtin_text("/host/shell/bridge/transport.js"),
                                     Json{{"token", secrets_.token}, {"base", "/" + secrets_.auth + "/"}});
}

int BridgeServer::bind(int port) {
  // Kept because port 0 lets the system choose, and the addresses and the Host and Origin checks
  // need the real number.
  port_ = server_.bind_loopback(port);
  return port_;
}

bool BridgeServer::listen() { return server_.run(); }

std::string BridgeServer::owner_address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + secrets_.auth + "/";
}

std::string BridgeServer::one_time_address() {
  std::array<std::uint8_t, 24> code{};
  if (!random_bytes(code)) return owner_address();
  const std::string text = hex_lower(code);
  std::lock_guard lock(entries_mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Expired codes are cleared whenever a new one is made, so unused ones do not pile up.
  std::erase_if(entries_, [now](const auto& entry) { return entry.second < now; });
  entries_[text] = now + std::chrono::minutes(2);
  return "http://127.0.0.1:" + std::to_string(port_) + kEnterPath + text;
}

std::optional<http::Response> BridgeServer::enter_once(std::string_view code) {
  std::lock_guard lock(entries_mutex_);
  const auto found = entries_.find(std::string(code));
  if (found == entries_.end()) return std::nullopt;
  const bool fresh = found->second >= std::chrono::steady_clock::now();
  // Erased whether fresh or not, and under the lock, so no code works twice, not even for two
  // requests at once.
  entries_.erase(found);
  if (!fresh) return std::nullopt;
  http::Response moved;
  moved.status = 303;
  moved.set("Location", "/" + secrets_.auth + "/");
  moved.set("Cache-Control", "no-store");
  moved.set("Referrer-Policy", "no-referrer");
  return moved;
}

std::string BridgeServer::ready_line() const {
  return Json{{"url", owner_address()}, {"token", secrets_.token}}.dump();
}

// Fills refusal with an answer to send at once, which may be a redirect, or sets proven for a
// request that handle may serve. The order matters: Host and Origin are judged before a secret is
// compared or a one-time code used up.
http::Screening BridgeServer::screen(const http::Request& req) {
  http::Screening out;
  // One Host and at most one non-empty Origin, each this server's own.
  if (req.header_count("Host") != 1 || req.header_count("Origin") > 1 ||
      (req.has_header("Origin") && req.header("Origin").empty())) {
    out.refusal = refusal("repeated or empty Host or Origin header");
    return out;
  }
  if (!host_allowed(req)) return out.refusal = refusal("foreign Host header"), out;
  if (!origin_allowed(req)) return out.refusal = refusal("foreign Origin header"), out;
  const auto below = owner_path(req);
  const std::string_view path = below ? *below : req.path();
  // Commands carry the token, under the owner's path or not (tools send
  // them to /__bridge/invoke); it is checked before the body is read.
  if (path == "/__bridge/invoke") {
    if (!token_matches(req.header("X-Veltrane-Token"))) return out.refusal = refusal("missing or wrong token"), out;
    out.proven = true;
    out.max_body = kMaxBody;
    return out;
  }
  // Needs the owner's path as well as the token. The token is a query parameter here; a browser's
  // EventSource cannot add request headers of its own.
  if (path == "/__bridge/events") {
    if (!below || !token_matches(req.param("token").value_or("")))
      return out.refusal = refusal("missing or wrong token"), out;
    out.proven = true;
    return out;
  }
  // The code is used up here, during screening, so the redirect also goes out through refusal.
  if (!below && req.path().starts_with(kEnterPath)) {
    auto entered = enter_once(req.path().substr(std::string_view(kEnterPath).size()));
    out.refusal = entered ? std::move(*entered) : not_admitted();
    return out;
  }
  if (!below) {
    // The owner's path typed without its last slash: the pages' relative
    // addresses need it.
    const std::string_view bare = req.path();
    // One slash and 48 digits make 49 characters; owner_path wants at least 50 and so returned
    // nothing.
    if (bare.size() == secrets_.auth.size() + 1 && bare[0] == '/' && same_secret(bare.substr(1), secrets_.auth)) {
      http::Response moved;
      moved.status = 303;
      moved.set("Location", "/" + secrets_.auth + "/");
      moved.set("Cache-Control", "no-store");
      moved.set("Referrer-Policy", "no-referrer");
      out.refusal = std::move(moved);  // answered from the head; nothing more to read
      return out;
    }
    return out.refusal = not_admitted(), out;
  }
  out.proven = true;
  return out;
}

void BridgeServer::handle(http::Request req, http::Reply reply) {
  const auto below = owner_path(req);
  const std::string_view path = below ? *below : req.path();
  const bool get = req.method == "GET" || req.method == "HEAD";
  if (path == "/__bridge/invoke") {
    if (req.method != "POST") return reply.send(json(405, encode_error("commands are sent with POST")));
    return serve_invoke(req, reply);
  }
  if (!get) return reply.send(json(405, encode_error("only GET is served here")));
  if (path == "/__bridge/events") return serve_events(reply);
  if (path.starts_with("/__bridge/")) return reply.send(json(404, encode_error("no such bridge endpoint")));
  reply.send(serve_page(path));
}

std::optional<std::string_view> BridgeServer::owner_path(const http::Request& req) const {
  const std::string_view path = req.path();
  if (path.size() < secrets_.auth.size() + 2 || path[0] != '/' || path[secrets_.auth.size() + 1] != '/')
    return std::nullopt;
  if (!same_secret(path.substr(1, secrets_.auth.size()), secrets_.auth)) return std::nullopt;
  // With 48 digits, "/<auth>/index.html" is cut at 49 and gives "/index.html": the slash that
  // closes the secret opens the rest, and the owner's address itself gives "/".
  return path.substr(secrets_.auth.size() + 1);
}

void BridgeServer::stop() {
  events_.close_all();
  server_.stop();
}

bool BridgeServer::host_allowed(const http::Request& req) const {
  const std::string host = req.header("Host");
  const std::string port = std::to_string(port_);
  return host == "127.0.0.1:" + port || host == "localhost:" + port;
}

bool BridgeServer::origin_allowed(const http::Request& req) const {
  if (!req.has_header("Origin")) return true;  // same-origin GETs and tools send none
  const std::string origin = req.header("Origin");
  const std::string port = std::to_string(port_);
  return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

bool BridgeServer::token_matches(std::string_view given) const { return same_secret(given, secrets_.token); }

http::Response BridgeServer::serve_page(std::string_view path) const {
  // The lookup decodes percent-escapes itself, so it gets the raw path.
  auto asset = lookup_asset(*config_.assets, std::string(path), default_asset_log());
  if (!asset) return http::Response::of(404, "not found", "text/plain");
  const bool page = asset->content_type == "text/html";
  // The store's snapshot is taken for each page request, so a page starts with the figures of that
  // moment; other assets go out unchanged.
  if (page)
    asset->body =
        inject_script(asset->body, page_script_ + "\n" + compose_store_script(app_.page_store_snapshot()));
  http::Response res = http::Response::of(200, std::move(asset->body), asset->content_type);
  res.set("Content-Security-Policy", config_.security_policy);
  // No other site may frame the pages (browsers enforce both policies).
  res.set("Content-Security-Policy", "frame-ancestors 'none'");
  res.set("X-Frame-Options", "DENY");
  // A page carries the store's figures: kept in no browser cache.
  res.set("Cache-Control", page ? "no-store" : "no-cache");
  res.set("X-Content-Type-Options", "nosniff");
  // The address carries the owner's secret: no request or followed link may report it.
  res.set("Referrer-Policy", "no-referrer");
  return res;
}

// The answer may come after this returns, so the callback holds its own copy of reply. A failed
// command also answers 200, with the error inside the encoded answer; 400 means that the body
// could not be decoded.
void BridgeServer::serve_invoke(const http::Request& req, const http::Reply& reply) {
  auto request = decode_invoke(req.body);
  if (!request) return reply.send(json(400, encode_error(kMalformedInvoke)));
  // Answered from the command's lane, encoded there.
  app_.submit(std::move(request->command), std::move(request->args),
              [reply](Result<Json> done) { reply.send(json(200, encode_answer(done))); });
}

void BridgeServer::serve_events(const http::Reply& reply) {
  // fetch_add gives the count before adding: the 16th stream sees 15 and goes on, the 17th sees
  // 16, is refused and takes its one back. Adding first keeps two requests from both taking the
  // last place.
  if (open_streams_->fetch_add(1) >= kMaxStreams) {
    open_streams_->fetch_sub(1);
    return reply.send(json(503, encode_error("too many event streams are open")));
  }
  // In an event stream a line that starts with a colon is a comment, which clients ignore.
  http::Response head = http::Response::of(200, ": connected\n\n", "text/event-stream");
  head.set("Cache-Control", "no-cache");
  // From here the CountedStream holds the place counted above and frees it when destroyed.
  reply.stream(std::move(head), std::make_shared<CountedStream>(events_.open(), open_streams_));
}

}  // namespace veltrane
