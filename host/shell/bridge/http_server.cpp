#include "shell/bridge/http_server.h"

#include <algorithm>

#include "shell/bridge/sockets.h"

namespace veltrane::http {

// Answers handed over from any thread, taken by the server's thread.
struct Inbox {
  struct Message {
    std::uint64_t connection = 0;
    Response response;
    std::shared_ptr<StreamSource> source;  // set: the answer opens an event stream
  };

  Inbox() = default;
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;

  void post(Message message) {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      messages.push_back(std::move(message));
    }
    wake();
  }
  void streams_ready() {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      pump_streams = true;
    }
    wake();
  }
  void wake() { poller.wake(); }

  // The server's poller lives here, so that an answer posted after the
  // server has gone wakes nothing that is gone.
  net::Poller poller;
  std::mutex mutex;
  std::vector<Message> messages;
  bool pump_streams = false;
  std::atomic<bool> stopping{false};
  bool closed = false;
};

void Reply::send(Response response) const { inbox_->post({connection_, std::move(response), nullptr}); }

void Reply::stream(Response head, std::shared_ptr<StreamSource> source) const {
  inbox_->post({connection_, std::move(head), std::move(source)});
}

Response Response::of(int status, std::string body, std::string content_type) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.set("Content-Type", std::move(content_type));
  return r;
}

struct Server::Connection {
  enum class State { head, body, waiting, writing, streaming, closing };

  std::uint64_t id = 0;
  net::Socket socket = net::kNoSocket;
  std::string client;
  State state = State::head;
  bool dead = false;
  bool proven = false;        // a request on it carried the owner's secrets
  bool keep_alive = true;     // of the request being answered
  bool head_only = false;     // a HEAD request: the answer goes without its body
  bool close_after = false;   // close once the answer is written
  bool peer_done = false;     // the client has finished sending (a FIN)
  bool registered = false;    // with the poller
  std::uint32_t watched = 0;  // what the poller watches it for
  std::string in;
  std::string out;
  std::size_t out_at = 0;
  HeadParse head;
  std::size_t max_body = 0;
  Clock::time_point opened;
  Clock::time_point deadline;
  Clock::time_point last_write;
  std::shared_ptr<StreamSource> source;
};

namespace {

constexpr std::uint64_t kListenKey = 0;
constexpr std::uint64_t kWakeKey = 1;
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kKeptBuffer = 64 * 1024;

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

std::string serialize(const Response& response, bool with_length, bool keep_alive, bool with_body) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  if (with_length) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (with_body) out += response.body;
  return out;
}

}  // namespace

Server::Server(Handler& handler, Limits limits)
    : handler_(handler), limits_(limits), inbox_(std::make_shared<Inbox>()) {}

Server::~Server() {
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->closed = true;
    inbox_->messages.clear();
  }
  for (auto& [id, c] : connections_)
    if (!c->dead) {
      inbox_->poller.forget(c->socket);
      net::close_socket(c->socket);
    }
  if (listener_ != net::kNoSocket) {
    inbox_->poller.forget(listener_);
    net::close_socket(listener_);
  }
}

int Server::bind_loopback(int port) {
  int bound = -1;
  listener_ = net::listen_loopback(port, bound);
  return listener_ == net::kNoSocket ? -1 : bound;
}

void Server::stop() {
  inbox_->stopping = true;
  inbox_->wake();
}

bool Server::run() {
  net::Poller& poller = inbox_->poller;
  if (listener_ == net::kNoSocket || !poller.ok()) return false;
  poller.watch(listener_, kListenKey, net::kReadable);
  poller.set_wake_key(kWakeKey);

  std::vector<net::Poller::Event> events;
  auto last_sweep = Clock::now();
  while (!inbox_->stopping) {
    if (!poller.wait(ready_.empty() ? 250 : 0, events)) return false;
    for (const auto& [key, what] : events) {
      if (key == kListenKey) {
        accept_all();
      } else if (key == kWakeKey) {
        poller.take_wakes();
        drain_inbox();
      } else if (auto it = connections_.find(key); it != connections_.end()) {
        Connection& c = *it->second;
        if (!c.dead && (what & net::kWritable)) flush(c);
        if (!c.dead && (what & net::kReadable)) on_readable(c);
        // A client gone while its command runs or its answer is written.
        if (!c.dead && (what & net::kHungUp) && !(what & net::kReadable)) close(c);
      }
    }
    // Requests that waited behind an answer on their connection.
    while (!ready_.empty()) {
      const auto ids = std::exchange(ready_, {});
      for (const auto id : ids)
        if (auto it = connections_.find(id); it != connections_.end()) settle(*it->second);
    }
    if (Clock::now() - last_sweep >= std::chrono::milliseconds(250)) {
      last_sweep = Clock::now();
      enforce_deadlines();
    }
    std::erase_if(connections_, [this](const auto& entry) {
      if (!entry.second->dead) return false;
      if (--per_client_[entry.second->client] == 0) per_client_.erase(entry.second->client);
      return true;
    });
  }
  return true;
}

void Server::accept_all() {
  for (;;) {
    net::Socket socket = net::kNoSocket;
    std::string client;
    const net::Accepted accepted = net::accept_one(listener_, socket, client);
    if (accepted == net::Accepted::out_of_descriptors) {
      // Out of descriptors: stop accepting until a connection closes.
      inbox_->poller.forget(listener_);
      accepting_ = false;
    }
    if (accepted != net::Accepted::one) return;
    if (!make_room(client)) {
      net::close_socket(socket);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->id = ++next_id_;
    c->socket = socket;
    c->client = client;
    c->opened = Clock::now();
    c->deadline = c->opened + limits_.idle_stranger;
    ++per_client_[client];
    watch(*c);
    connections_.emplace(c->id, std::move(c));
  }
}

bool Server::make_room(const std::string& client) {
  auto live = [&](bool same_client) {
    return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), [&](const auto& e) {
      return !e.second->dead && (!same_client || e.second->client == client);
    }));
  };
  for (;;) {
    const bool overall = live(false) >= limits_.max_connections;
    const bool own = live(true) >= limits_.max_per_client;
    if (!overall && !own) return true;
    // First the oldest connection that never proved itself and is not being
    // answered; else the owner's connection idle the longest (a kept-alive
    // one between requests, which a browser opens again when it needs it).
    Connection* stranger = nullptr;
    Connection* idle_owner = nullptr;
    for (auto& [id, c] : connections_) {
      if (c->dead || (own && c->client != client)) continue;
      const bool reading = c->state == Connection::State::head || c->state == Connection::State::body;
      if (!c->proven && (reading || c->state == Connection::State::closing)) {
        if (!stranger || c->opened < stranger->opened) stranger = c.get();
      } else if (c->proven && c->state == Connection::State::head && c->in.empty()) {
        if (!idle_owner || c->deadline < idle_owner->deadline) idle_owner = c.get();
      }
    }
    Connection* victim = stranger ? stranger : idle_owner;
    if (!victim) return false;
    close(*victim);
  }
}

void Server::watch(Connection& c) {
  if (c.dead) return;
  std::uint32_t want = 0;
  switch (c.state) {
    case Connection::State::head:
    case Connection::State::body:
      // After the client's FIN the socket reads as ready for ever.
      if (!c.peer_done) want = net::kReadable;
      break;
    case Connection::State::streaming:
    case Connection::State::closing:
      want = net::kReadable;
      break;
    case Connection::State::waiting:
    case Connection::State::writing:
      break;
  }
  if (c.out_at < c.out.size()) want |= net::kWritable;
  if (c.registered && c.watched == want) return;
  inbox_->poller.watch(c.socket, c.id, want);  // hang-ups and errors are reported even with none
  c.registered = true;
  c.watched = want;
}

void Server::on_readable(Connection& c) {
  // While a command runs or its answer is written, what follows stays in the socket.
  if (c.state == Connection::State::waiting || c.state == Connection::State::writing) return;
  char buffer[kReadChunk];
  for (;;) {
    const net::Transfer got = net::receive_some(c.socket, buffer, sizeof buffer);
    if (got.would_block) break;
    if (got.failed) return close(c);
    const auto n = got.bytes;
    if (n == 0) {
      if (c.state != Connection::State::head && c.state != Connection::State::body) return close(c);
      // A client may send its request and finish sending at once: what it
      // sent is still answered, then the connection closes.
      c.peer_done = true;
      break;
    }
    if (c.state == Connection::State::streaming || c.state == Connection::State::closing) continue;
    if (c.state == Connection::State::head && c.in.empty()) c.deadline = Clock::now() + limits_.head_deadline;
    c.in.append(buffer, static_cast<std::size_t>(n));
    // Enough for a head or the largest admitted body; the parse decides the rest.
    if (c.in.size() > kMaxHeadBytes + 2 * c.max_body + kReadChunk) break;
  }
  settle(c);
}

void Server::settle(Connection& c) {
  advance(c);
  // Nothing more will arrive: a request still incomplete never will be.
  if (!c.dead && c.peer_done && (c.state == Connection::State::head || c.state == Connection::State::body)) close(c);
}

void Server::advance(Connection& c) {
  while (!c.dead && (c.state == Connection::State::head || c.state == Connection::State::body)) {
    if (c.state == Connection::State::head) {
      if (c.in.empty()) return;
      c.head = parse_head(c.in);
      if (c.head.state == HeadParse::State::incomplete) return;
      if (c.head.state == HeadParse::State::bad) return queue(c, Response::of(c.head.status, "", "text/plain"), true);
      c.in.erase(0, c.head.head_size);
      c.keep_alive = c.head.request.keep_alive();
      c.head_only = c.head.request.method == "HEAD";
      Screening screening = handler_.screen(c.head.request);
      c.proven = c.proven || screening.proven;
      c.max_body = screening.max_body;
      if (screening.refusal) return queue(c, *screening.refusal, true);
      if (c.head.framing.kind == BodyFraming::Kind::length && c.head.framing.length > c.max_body)
        return queue(c, Response::of(413, "", "text/plain"), true);
      c.state = Connection::State::body;
      c.deadline = Clock::now() + limits_.body_deadline;
      continue;
    }
    std::string body;
    switch (c.head.framing.kind) {
      case BodyFraming::Kind::none:
        break;
      case BodyFraming::Kind::length:
        if (c.in.size() < c.head.framing.length) return;
        body = c.in.substr(0, c.head.framing.length);
        c.in.erase(0, c.head.framing.length);
        break;
      case BodyFraming::Kind::chunked: {
        ChunkedParse chunked = parse_chunked(c.in, c.max_body);
        if (chunked.state == ChunkedParse::State::incomplete) {
          // Chunk framing may double a body's size, not more.
          if (c.in.size() > 2 * c.max_body + kReadChunk) return queue(c, Response::of(413, "", "text/plain"), true);
          return;
        }
        if (chunked.state == ChunkedParse::State::too_large) return queue(c, Response::of(413, "", "text/plain"), true);
        if (chunked.state == ChunkedParse::State::bad) return queue(c, Response::of(400, "", "text/plain"), true);
        body = std::move(chunked.body);
        c.in.erase(0, chunked.consumed);
        break;
      }
    }
    Request request = std::move(c.head.request);
    request.body = std::move(body);
    dispatch(c, std::move(request));
  }
}

void Server::dispatch(Connection& c, Request request) {
  c.state = Connection::State::waiting;
  watch(c);
  handler_.handle(std::move(request), Reply(inbox_, c.id));
  drain_inbox();  // an answer given at once is written at once
}

void Server::queue(Connection& c, const Response& response, bool close_after) {
  c.close_after = close_after || !c.keep_alive;
  c.state = Connection::State::writing;
  c.out += serialize(response, true, !c.close_after, !c.head_only);
  c.deadline = Clock::now() + limits_.write_deadline;
  flush(c);
}

void Server::flush(Connection& c) {
  while (!c.dead && c.out_at < c.out.size()) {
    const net::Transfer sent = net::send_some(c.socket, c.out.data() + c.out_at, c.out.size() - c.out_at);
    if (sent.would_block) break;
    if (sent.failed) return close(c);
    c.out_at += static_cast<std::size_t>(sent.bytes);
    c.last_write = Clock::now();
    if (c.state == Connection::State::writing) c.deadline = c.last_write + limits_.write_deadline;
  }
  if (c.dead) return;
  if (c.out_at == c.out.size()) {
    // A large answer's buffer goes back at once; a small one is kept for the next.
    if (c.out.capacity() > kKeptBuffer) std::string().swap(c.out);
    c.out.clear();
    c.out_at = 0;
    if (c.state == Connection::State::writing) return after_answer(c);
    if (c.state == Connection::State::streaming && c.source && c.source->ended()) return begin_close(c);
  }
  watch(c);
}

void Server::after_answer(Connection& c) {
  if (c.close_after || (c.peer_done && c.in.empty())) return begin_close(c);
  c.state = Connection::State::head;
  c.head = {};
  c.max_body = 0;
  if (c.in.empty() && c.in.capacity() > kKeptBuffer) std::string().swap(c.in);
  c.head_only = false;
  c.deadline = Clock::now() + (c.proven ? limits_.idle_owner : limits_.idle_stranger);
  watch(c);
  if (!c.in.empty()) {
    // A request that arrived behind this one, taken from the loop rather
    // than from here so that a long pipeline cannot deepen the stack.
    c.deadline = Clock::now() + limits_.head_deadline;
    ready_.push_back(c.id);
  }
}

void Server::begin_close(Connection& c) {
  // Close gently: stop sending, then read what the client still sends for a
  // moment, so that closing with unread input does not reset the connection
  // and take the answer with it.
  net::finish_sending(c.socket);
  c.state = Connection::State::closing;
  c.source.reset();
  c.deadline = Clock::now() + kLingerTime;
  watch(c);
}

void Server::close(Connection& c) {
  if (c.dead) return;
  c.dead = true;
  c.source.reset();
  inbox_->poller.forget(c.socket);
  net::close_socket(c.socket);
  if (!accepting_) {
    inbox_->poller.watch(listener_, kListenKey, net::kReadable);
    accepting_ = true;
  }
}

void Server::pump_stream(Connection& c) {
  if (c.dead || c.state != Connection::State::streaming || !c.source) return;
  c.out += c.source->take_pending();
  // A reader that takes nothing while events keep coming is dropped.
  if (c.out.size() - c.out_at > limits_.max_stream_backlog) return close(c);
  flush(c);
}

void Server::drain_inbox() {
  std::vector<Inbox::Message> messages;
  bool pump = false;
  {
    std::lock_guard lock(inbox_->mutex);
    messages.swap(inbox_->messages);
    pump = std::exchange(inbox_->pump_streams, false);
  }
  for (auto& message : messages) {
    auto it = connections_.find(message.connection);
    if (it == connections_.end() || it->second->dead || it->second->state != Connection::State::waiting) continue;
    Connection& c = *it->second;
    if (!message.source) {
      queue(c, message.response, false);
      continue;
    }
    c.state = Connection::State::streaming;
    c.close_after = true;
    c.source = std::move(message.source);
    c.out += serialize(message.response, false, false, true);
    std::weak_ptr<Inbox> inbox = inbox_;
    c.source->on_ready([inbox] {
      if (auto alive = inbox.lock()) alive->streams_ready();
    });
    pump_stream(c);
  }
  if (!pump) return;
  for (auto& [id, c] : connections_) pump_stream(*c);
}

void Server::enforce_deadlines() {
  const auto now = Clock::now();
  for (auto& [id, entry] : connections_) {
    Connection& c = *entry;
    if (c.dead) continue;
    switch (c.state) {
      case Connection::State::waiting:
        break;  // a command may rightly take long
      case Connection::State::streaming:
        if (now - c.last_write >= limits_.stream_keep_alive) {
          c.out += ": keep-alive\n\n";
          flush(c);
        }
        break;
      case Connection::State::head:
        // An idle connection goes quietly; one stuck mid-head is told why.
        if (now < c.deadline) break;
        if (c.in.empty())
          close(c);
        else
          queue(c, Response::of(408, "", "text/plain"), true);
        break;
      case Connection::State::body:
        if (now >= c.deadline) queue(c, Response::of(408, "", "text/plain"), true);
        break;
      case Connection::State::writing:
      case Connection::State::closing:
        if (now >= c.deadline) close(c);
        break;
    }
  }
  if (!accepting_) {
    inbox_->poller.watch(listener_, kListenKey, net::kReadable);
    accepting_ = true;
  }
}

}  // namespace veltrane::http
