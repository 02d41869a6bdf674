#pragma once
// The headless bridge on loopback: the pages from the asset lookup with the
// page bridge injected, commands at /__bridge/invoke and host events at
// /__bridge/events. Requests with a foreign Host or Origin header, and
// commands or streams without the token, are refused before anything runs
// (before a body is read).
//
// Other local accounts reach loopback too, so the pages (which carry the
// token) go only to the person who started the program: the address it
// prints carries a secret; a request with it gets a session cookie and a
// redirect to the clean address, and pages and event streams are served only
// to requests with that cookie.
#include <atomic>
#include <memory>
#include <string>

#include "app/application.h"
#include "config/configuration.h"
#include "shell/bridge/event_hub.h"
#include "shell/bridge/http_server.h"

namespace veltrane {

class BridgeServer final : private http::Handler {
 public:
  struct Secrets {
    std::string token;    // the page bridge's invoke token
    std::string auth;     // in the printed address: admits its holder
    std::string session;  // the cookie given in exchange
  };
  BridgeServer(Application& app, const Configuration& config, EventHub& events, Secrets secrets);

  // Binds 127.0.0.1:port (0: any free port); answers the bound port or -1.
  int bind(int port);
  // Serves until stop() is called.
  bool listen();
  // From any thread.
  // {"url":"http://127.0.0.1:PORT/?auth=SECRET","token":"TOKEN"}, printed once bound.
  std::string ready_line() const;
  // The address the owner opens: http://127.0.0.1:PORT/?auth=SECRET
  std::string owner_address() const;
  void stop();

 private:
  http::Screening screen(const http::Request& req) override;
  void handle(http::Request req, http::Reply reply) override;

  bool host_allowed(const http::Request& req) const;
  bool origin_allowed(const http::Request& req) const;
  bool token_matches(std::string_view given) const;
  bool has_session(const http::Request& req) const;
  http::Response serve_page(const http::Request& req) const;
  void serve_invoke(const http::Request& req, const http::Reply& reply);
  void serve_events(const http::Reply& reply);

  Application& app_;
  const Configuration& config_;
  EventHub& events_;
  const Secrets secrets_;
  std::shared_ptr<std::atomic<int>> open_streams_ = std::make_shared<std::atomic<int>>(0);
  std::string page_script_;
  int port_ = -1;
  http::Server server_;
};

}  // namespace veltrane
