#include "shell/bridge/bridge_server.h"

#include <openssl/crypto.h>

#include <future>

#include "app/invoke_codec.h"
#include "config/builtin_texts.h"
#include "shell/bridge/html_inject.h"
#include "shell/page_script.h"

namespace veltrane {
namespace {

constexpr auto kKeepAlive = std::chrono::seconds(15);
constexpr const char* kSessionCookie = "veltrane_session";
constexpr std::size_t kMaxBody = 1 << 20;  // commands are small; larger bodies are refused unread
// Event streams hold a worker each; the rest stay free for pages and commands.
constexpr int kMaxStreams = 16;
constexpr const char* kNotAdmitted =
    "<!doctype html><meta charset=\"utf-8\"><title>Veltrane Node</title>"
    "<p>Open the address that Veltrane Node printed when it started (it ends in <code>?auth=…</code>).</p>";

bool same_secret(std::string_view given, const std::string& secret) {
  return given.size() == secret.size() && CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

// The value of one cookie in the request's Cookie headers, or "".
std::string cookie_value(const httplib::Request& req, std::string_view name) {
  auto [first, last] = req.headers.equal_range("Cookie");
  for (auto it = first; it != last; ++it) {
    std::string_view rest = it->second;
    while (!rest.empty()) {
      const auto semi = rest.find(';');
      std::string_view pair = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      const auto eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    }
  }
  return "";
}

void answer(httplib::Response& res, int status, std::string body) {
  res.status = status;
  res.set_content(std::move(body), "application/json");
}

void refuse(httplib::Response& res, const std::string& why) { answer(res, 403, encode_error(why)); }

}  // namespace

BridgeServer::BridgeServer(Application& app, const Configuration& config, EventHub& events, Secrets secrets)
    : app_(app), config_(config), events_(events), secrets_(std::move(secrets)) {
  page_script_ = compose_page_script(builtin_text("/host/shell/bridge/transport.js"), Json{{"token", secrets_.token}});
  server_.set_payload_max_length(kMaxBody);
  // Without SO_REUSEPORT: a second program on the same port must fail to
  // bind, not share the port with this one.
  server_.set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  // Many pages may hold an event stream open at once; each occupies a thread.
  server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server_.set_keep_alive_timeout(2);  // idle connections must not hold up a stop for long
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // On loopback compression buys nothing, and the library would compress
    // every text answer anew at its slowest setting (seconds for the charting
    // library): answer uncompressed.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return admit(req, res) ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
  });
  server_.Post("/__bridge/invoke", [this](const httplib::Request& req, httplib::Response& res) { serve_invoke(req, res); });
  server_.Get("/__bridge/events", [this](const httplib::Request&, httplib::Response& res) { serve_events(res); });
  server_.Get(R"(/__bridge/.*)", [](const httplib::Request&, httplib::Response& res) {
    answer(res, 404, encode_error("no such bridge endpoint"));
  });
  server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
}

int BridgeServer::bind(int port) {
  port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
  return port_;
}

bool BridgeServer::listen() { return server_.listen_after_bind(); }

std::string BridgeServer::owner_address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?auth=" + secrets_.auth;
}

std::string BridgeServer::ready_line() const { return Json{{"url", owner_address()}, {"token", secrets_.token}}.dump(); }

bool BridgeServer::admit(const httplib::Request& req, httplib::Response& res) {
  // One Host and at most one non-empty Origin, each this server's own.
  if (req.get_header_value_count("Host") != 1 || req.get_header_value_count("Origin") > 1 ||
      (req.has_header("Origin") && req.get_header_value("Origin").empty())) {
    refuse(res, "repeated or empty Host or Origin header");
    return false;
  }
  if (!host_allowed(req)) return refuse(res, "foreign Host header"), false;
  if (!origin_allowed(req)) return refuse(res, "foreign Origin header"), false;
  // Commands carry the token; it is checked before the body is read.
  if (req.path == "/__bridge/invoke") {
    if (!token_matches(req.get_header_value("X-Veltrane-Token"))) return refuse(res, "missing or wrong token"), false;
    return true;
  }
  if (req.path == "/__bridge/events") {
    if (!token_matches(req.get_param_value("token")) || !has_session(req))
      return refuse(res, "missing or wrong token"), false;
    return true;
  }
  // The printed address: its holder gets the session and the clean address.
  if (req.has_param("auth")) {
    if (!same_secret(req.get_param_value("auth"), secrets_.auth)) {
      res.status = 403;
      res.set_content(kNotAdmitted, "text/html; charset=utf-8");
      return false;
    }
    res.status = 303;
    res.set_header("Location", req.path.empty() ? "/" : req.path);
    res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + secrets_.session +
                                     "; Path=/; HttpOnly; SameSite=Strict");
    res.set_header("Cache-Control", "no-store");
    return false;
  }
  if (!has_session(req)) {
    res.status = 403;
    res.set_content(kNotAdmitted, "text/html; charset=utf-8");
    return false;
  }
  return true;
}

bool BridgeServer::has_session(const httplib::Request& req) const {
  return same_secret(cookie_value(req, kSessionCookie), secrets_.session);
}

void BridgeServer::stop() {
  events_.close_all();
  server_.stop();
}

bool BridgeServer::host_allowed(const httplib::Request& req) const {
  const std::string host = req.get_header_value("Host");
  const std::string port = std::to_string(port_);
  return host == "127.0.0.1:" + port || host == "localhost:" + port;
}

bool BridgeServer::origin_allowed(const httplib::Request& req) const {
  if (!req.has_header("Origin")) return true;  // same-origin GETs and tools send none
  const std::string origin = req.get_header_value("Origin");
  const std::string port = std::to_string(port_);
  return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

bool BridgeServer::token_matches(std::string_view given) const { return same_secret(given, secrets_.token); }

void BridgeServer::serve_page(const httplib::Request& req, httplib::Response& res) const {
  // The lookup decodes percent-escapes itself, so it gets the raw target.
  const std::string raw_path = req.target.substr(0, req.target.find('?'));
  auto asset = lookup_asset(*config_.assets, raw_path, default_asset_log());
  if (!asset) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  if (asset->content_type == "text/html") asset->body = inject_script(asset->body, page_script_);
  res.set_header("Content-Security-Policy", config_.security_policy);
  // No other site may frame the pages (browsers enforce both policies).
  res.set_header("Content-Security-Policy", "frame-ancestors 'none'");
  res.set_header("X-Frame-Options", "DENY");
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::move(asset->body), asset->content_type);
}

void BridgeServer::serve_invoke(const httplib::Request& req, httplib::Response& res) {
  auto request = decode_invoke(req.body);
  if (!request) return answer(res, 400, encode_error(kMalformedInvoke));
  auto reply = std::make_shared<std::promise<Result<Json>>>();
  auto outcome = reply->get_future();
  app_.submit(std::move(request->command), std::move(request->args),
              [reply](Result<Json> done) { reply->set_value(std::move(done)); });
  answer(res, 200, encode_answer(outcome.get()));
}

void BridgeServer::serve_events(httplib::Response& res) {
  if (open_streams_.fetch_add(1) >= kMaxStreams) {
    open_streams_.fetch_sub(1);
    answer(res, 503, encode_error("too many event streams are open"));
    return;
  }
  auto stream = events_.open();
  res.set_header("Cache-Control", "no-cache");
  res.set_chunked_content_provider("text/event-stream", [stream, first = true](std::size_t, httplib::DataSink& sink) mutable {
    if (first) {
      first = false;
      const std::string hello = ": connected\n\n";
      return sink.write(hello.data(), hello.size());
    }
    if (stream->closed()) return false;
    std::string messages = stream->take(kKeepAlive);
    if (messages.empty()) messages = ": keep-alive\n\n";
    return sink.write(messages.data(), messages.size());
  }, [this](bool) { open_streams_.fetch_sub(1); });
}

}  // namespace veltrane
