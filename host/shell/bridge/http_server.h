#pragma once
// A small HTTP/1.1 server for one local user: one thread waits on every socket
// at once (shell/bridge/sockets.h), so a slow or silent client holds nothing but its socket.
// Handlers answer at once or later from any thread; event streams are written
// by the same thread as messages arrive.
//
// What a local process without the owner's secrets can do is bounded: the
// whole head must arrive within a deadline, bodies are read only once the
// handler has admitted the head and only up to its limit, connections are
// capped per client address and overall, and when a cap is reached the
// oldest connection that never proved itself is dropped first, then the
// owner's connection idle the longest; connections busy with a request of
// the owner's (one under the owner's path or with the token) are never dropped.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/bridge/http_request.h"
#include "shell/bridge/sockets.h"

namespace veltrane::http {

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  static Response of(int status, std::string body, std::string content_type);
  void set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

// The text of an open event stream, taken as it comes.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Whatever is pending, without waiting ("" when nothing is).
  virtual std::string take_pending() = 0;
  virtual bool ended() const = 0;
  // Called from any thread whenever there is something to take or the source ends.
  virtual void on_ready(std::function<void()> wake) = 0;
};

class Server;
struct Inbox;

// How a handler answers one request; copyable, usable from any thread, and
// harmless once the connection or the server is gone.
class Reply {
 public:
  void send(Response response) const;
  // Answers with the head and then keeps the connection open, writing
  // whatever the source gives until it ends or the client leaves.
  void stream(Response head, std::shared_ptr<StreamSource> source) const;

 private:
  friend class Server;
  Reply(std::shared_ptr<Inbox> inbox, std::uint64_t connection) : inbox_(std::move(inbox)), connection_(connection) {}
  std::shared_ptr<Inbox> inbox_;
  std::uint64_t connection_;
};

struct Screening {
  std::optional<Response> refusal;  // answer this without reading the body, then close
  bool proven = false;              // the request carried the owner's secrets
  std::size_t max_body = 0;         // larger bodies are answered 413 unread
};

class Handler {
 public:
  virtual ~Handler() = default;
  // Decides on a request from its head alone, before any body is read.
  virtual Screening screen(const Request& request) = 0;
  // The admitted request with its body; answer through `reply`, now or later.
  virtual void handle(Request request, Reply reply) = 0;
};

struct Limits {
  std::size_t max_connections = 512;
  std::size_t max_per_client = 384;
  std::chrono::milliseconds head_deadline{10'000};  // from a request's first byte to its blank line
  std::chrono::milliseconds body_deadline{30'000};
  std::chrono::milliseconds idle_stranger{10'000};  // an open connection that has sent nothing yet
  std::chrono::milliseconds idle_owner{120'000};    // keep-alive for a connection that proved itself
  std::chrono::milliseconds write_deadline{30'000};
  std::chrono::milliseconds stream_keep_alive{15'000};
  std::size_t max_stream_backlog = 1 << 20;  // an event stream's unsent text before it is dropped
};

class Server {
 public:
  explicit Server(Handler& handler, Limits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:port (0: any free port); the bound port or -1.
  int bind_loopback(int port);
  // Serves on the calling thread until stop(); false if it could not start.
  bool run();
  // From any thread.
  void stop();

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  void accept_all();
  bool make_room(const std::string& client);
  void on_readable(Connection& c);
  void advance(Connection& c);
  void settle(Connection& c);
  void dispatch(Connection& c, Request request);
  void queue(Connection& c, const Response& response, bool close_after);
  void flush(Connection& c);
  void after_answer(Connection& c);
  void pump_stream(Connection& c);
  void begin_close(Connection& c);
  void close(Connection& c);
  void drain_inbox();
  void enforce_deadlines();
  void watch(Connection& c);

  Handler& handler_;
  const Limits limits_;
  std::shared_ptr<Inbox> inbox_;
  net::Socket listener_ = net::kNoSocket;
  bool accepting_ = true;
  std::uint64_t next_id_ = 1;
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::unordered_map<std::string, std::size_t> per_client_;
  std::vector<std::uint64_t> ready_;  // connections with a request waiting in their input
};

}  // namespace veltrane::http
