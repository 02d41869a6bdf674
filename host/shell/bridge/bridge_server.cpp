#include "shell/bridge/bridge_server.h"

#include <openssl/crypto.h>

#include <future>

#include "config/builtin_texts.h"
#include "shell/bridge/html_inject.h"
#include "shell/page_script.h"

namespace veltrane {
namespace {

constexpr auto kKeepAlive = std::chrono::seconds(15);

void answer_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, const std::string& why) {
  answer_json(res, 403, Json{{"ok", false}, {"error", why}});
}

}  // namespace

BridgeServer::BridgeServer(Application& app, const Configuration& config, EventHub& events, std::string token)
    : app_(app), config_(config), events_(events), token_(std::move(token)) {
  page_script_ = compose_page_script(builtin_text("/host/shell/bridge/transport.js"), Json{{"token", token_}});

  // Many pages may hold an event stream open at once; each occupies a thread.
  server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server_.set_keep_alive_timeout(2);  // idle connections must not hold up a stop for long
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // On loopback compression buys nothing, and the library would compress
    // every text answer anew at its slowest setting (seconds for the charting
    // library): answer uncompressed.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    if (!host_allowed(req)) { refuse(res, "foreign Host header"); return httplib::Server::HandlerResponse::Handled; }
    if (!origin_allowed(req)) { refuse(res, "foreign Origin header"); return httplib::Server::HandlerResponse::Handled; }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_.Post("/__bridge/invoke", [this](const httplib::Request& req, httplib::Response& res) {
    if (!token_matches(req.get_header_value("X-Veltrane-Token"))) return refuse(res, "missing or wrong token");
    serve_invoke(req, res);
  });
  server_.Get("/__bridge/events", [this](const httplib::Request& req, httplib::Response& res) {
    if (!token_matches(req.get_param_value("token"))) return refuse(res, "missing or wrong token");
    serve_events(res);
  });
  server_.Get(R"(/__bridge/.*)", [](const httplib::Request&, httplib::Response& res) {
    answer_json(res, 404, Json{{"ok", false}, {"error", "no such bridge endpoint"}});
  });
  server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
}

int BridgeServer::bind(int port) {
  port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
  return port_;
}

bool BridgeServer::listen() { return server_.listen_after_bind(); }

std::string BridgeServer::ready_line() const {
  return Json{{"url", "http://127.0.0.1:" + std::to_string(port_) + "/"}, {"token", token_}}.dump();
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

bool BridgeServer::token_matches(std::string_view given) const {
  return given.size() == token_.size() && CRYPTO_memcmp(given.data(), token_.data(), token_.size()) == 0;
}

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
  res.set_header("Cache-Control", "no-cache");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::move(asset->body), asset->content_type);
}

void BridgeServer::serve_invoke(const httplib::Request& req, httplib::Response& res) {
  const Json body = Json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("cmd") || !body["cmd"].is_string()) {
    answer_json(res, 400, Json{{"ok", false}, {"error", "the request body must be a JSON object with a \"cmd\" string"}});
    return;
  }
  Json args = body.contains("args") ? body["args"] : Json::object();
  auto answer = std::make_shared<std::promise<Result<Json>>>();
  auto future = answer->get_future();
  app_.submit(body["cmd"].get<std::string>(), std::move(args),
              [answer](Result<Json> outcome) { answer->set_value(std::move(outcome)); });
  const Result<Json> outcome = future.get();
  if (outcome) answer_json(res, 200, Json{{"ok", true}, {"value", outcome.value()}});
  else answer_json(res, 200, Json{{"ok", false}, {"error", outcome.error()}});
}

void BridgeServer::serve_events(httplib::Response& res) {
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
  });
}

}  // namespace veltrane
