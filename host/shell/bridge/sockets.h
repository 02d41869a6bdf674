#pragma once
// The loopback sockets and the readiness poller under the bridge's server,
// one implementation per system: posix/ (epoll, an eventfd to wake it) and
// windows/ (WSAPoll, a loopback socket to wake it). Level-triggered: a
// socket is reported for as long as it is ready for what it is watched for.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// What a socket is watched for, and what the poller found.
enum Ready : std::uint32_t { kReadable = 1, kWritable = 2, kHungUp = 4 };

// Listening on 127.0.0.1:port (0: any free port), non-blocking; the bound
// port in `bound`, or kNoSocket. A second program on the same port fails.
Socket listen_loopback(int port, int& bound);

enum class Accepted { one, none_pending, out_of_descriptors, failed };
// A pending connection, non-blocking and without delayed sends, and the
// client's address as text.
Accepted accept_one(Socket listener, Socket& accepted, std::string& client);

// What one receive or send did: how many bytes (0: the peer has finished
// sending), or that the socket would block, or that it failed.
struct Transfer {
  std::int64_t bytes = 0;
  bool would_block = false;
  bool failed = false;
};
Transfer receive_some(Socket socket, char* into, std::size_t size);
Transfer send_some(Socket socket, const char* data, std::size_t size);
// No more sending; what the peer sends may still be read.
void finish_sending(Socket socket);
void close_socket(Socket socket);

class Poller {
 public:
  struct Event {
    std::uint64_t key = 0;
    std::uint32_t ready = 0;
  };

  Poller();
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  bool ok() const;
  // Watches `socket` for `wanted` (readiness bits; none: only for hang-ups),
  // reported with `key`; called again, changes what is watched.
  void watch(Socket socket, std::uint64_t key, std::uint32_t wanted);
  void forget(Socket socket);
  // Waits up to timeout_ms for ready sockets (or a wake); false on a failure.
  bool wait(int timeout_ms, std::vector<Event>& events);
  // From any thread: the wait returns, with an event for `wake_key`.
  void wake();
  // Clears the wakes reported (call when handling `wake_key`).
  void take_wakes();
  void set_wake_key(std::uint64_t key);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltrane::net
