#pragma once
// The headless bridge's HTTP server on loopback: the pages from the asset
// lookup with the page bridge injected, commands at /__bridge/invoke and host
// events at /__bridge/events. Requests with a foreign Host or Origin header,
// and commands or streams without the token, are refused before anything runs.
#include <httplib.h>

#include <memory>
#include <string>

#include "app/application.h"
#include "config/configuration.h"
#include "shell/bridge/event_hub.h"

namespace veltrane {

class BridgeServer {
 public:
  BridgeServer(Application& app, const Configuration& config, EventHub& events, std::string token);

  // Binds 127.0.0.1:port (0: any free port); answers the bound port or -1.
  int bind(int port);
  // Serves until stop() is called.
  bool listen();
  // {"url":"http://127.0.0.1:PORT/","token":"TOKEN"}, printed once bound.
  std::string ready_line() const;
  void stop();

 private:
  bool host_allowed(const httplib::Request& req) const;
  bool origin_allowed(const httplib::Request& req) const;
  bool token_matches(std::string_view given) const;
  void serve_page(const httplib::Request& req, httplib::Response& res) const;
  void serve_invoke(const httplib::Request& req, httplib::Response& res);
  void serve_events(httplib::Response& res);

  Application& app_;
  const Configuration& config_;
  EventHub& events_;
  const std::string token_;
  std::string page_script_;
  int port_ = -1;
  httplib::Server server_;
};

}  // namespace veltrane
