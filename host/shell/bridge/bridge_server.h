#pragma once
// The headless bridge on loopback: the pages from the asset lookup with the
// page bridge injected, commands at /__bridge/invoke and host events at
// /__bridge/events. Requests with a foreign Host or Origin header, and
// commands or streams without the token, are refused before anything runs
// (before a body is read).
//
// Other local accounts reach loopback too, so the pages (which carry the
// token) go only to the person who started the program: the address it
// prints is a secret path, /SECRET/, under which the pages, their assets and
// the event stream are served; anything else gets a refusal. A browser never
// sends a path to another server, while it sends its cookies for 127.0.0.1
// to every port there, so no cookie is used; answers forbid referrers, so the
// path does not leave with a followed link or a request to the network.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/application.h"
#include "config/configuration.h"
#include "shell/bridge/event_hub.h"
#include "shell/bridge/http_server.h"

namespace veltrane {

class BridgeServer final : private http::Handler {
 public:
  struct Secrets {
    std::string token;  // the page bridge's invoke token
    std::string auth;   // the printed address's path: admits its holder
  };
  // Two new secrets of 48 hexadecimal digits each; nothing when the random
  // generator fails.
  static std::optional<Secrets> new_secrets();
  BridgeServer(Application& app, const Configuration& config, EventHub& events, Secrets secrets);

  // Binds 127.0.0.1:port (0: any free port); answers the bound port or -1.
  int bind(int port);
  // Serves until stop() is called.
  bool listen();
  // From any thread.
  // {"url":"http://127.0.0.1:PORT/SECRET/","token":"TOKEN"}, printed once bound.
  std::string ready_line() const;
  // The address the owner opens: http://127.0.0.1:PORT/SECRET/
  std::string owner_address() const;
  // An address that admits once, within two minutes, and leads to the
  // owner's: for a program of our own started with it on its command line,
  // which other local accounts can read.
  std::string one_time_address();
  void stop();

 private:
  http::Screening screen(const http::Request& req) override;
  void handle(http::Request req, http::Reply reply) override;

  bool host_allowed(const http::Request& req) const;
  bool origin_allowed(const http::Request& req) const;
  bool token_matches(std::string_view given) const;
  // The path below the owner's secret prefix, or nullopt when the path is not under it.
  std::optional<std::string_view> owner_path(const http::Request& req) const;
  http::Response serve_page(std::string_view path) const;
  void serve_invoke(const http::Request& req, const http::Reply& reply);
  void serve_events(const http::Reply& reply);

  // Answers a one-time entry: the way in, or nothing when the code is unknown,
  // used or old.
  std::optional<http::Response> enter_once(std::string_view code);

  Application& app_;
  const Configuration& config_;
  EventHub& events_;
  const Secrets secrets_;
  std::shared_ptr<std::atomic<int>> open_streams_ = std::make_shared<std::atomic<int>>(0);
  std::string page_script_;
  int port_ = -1;
  std::mutex entries_mutex_;
  std::map<std::string, std::chrono::steady_clock::time_point> entries_;  // one-time codes, until when
  http::Server server_;
};

}  // namespace veltrane
