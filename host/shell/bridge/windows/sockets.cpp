#include "shell/bridge/sockets.h"

#include <winsock2.h>
// After winsock2.h, which must come first.
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace veltrane::net {
namespace {

SOCKET socket_of(Socket s) { return static_cast<SOCKET>(s); }

// Winsock is started once for the program and left running.
bool winsock_started() {
  // The language lets one thread run this initialiser while others wait for it. A failed start is
  // remembered too and not tried again.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

void make_non_blocking(SOCKET s) {
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
}

std::string client_address(const sockaddr_storage& addr) {
  // Starts as all zeros, so an address that is neither IPv4 nor IPv6 gives an empty string.
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
  else if (addr.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
  return text;
}

// Must directly follow the recv or send, because WSAGetLastError tells of the thread's latest
// failure. The end of a peer's stream arrives as n = 0 and gives {0, false, false}, distinct from
// {0, true, false} for a call that would have blocked.
Transfer transfer_of(int n) {
  if (n >= 0) return {n, false, false};
  if (WSAGetLastError() == WSAEWOULDBLOCK) return {0, true, false};
  return {0, false, true};
}

}  // namespace

// With port 0 the system picks a free port, and bound receives the one it picked. On failure bound
// stays untouched and the half-made socket is closed.
Socket listen_loopback(int port, int& bound) {
  if (!winsock_started()) return kNoSocket;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  // A child process that inherited the handle would keep the port taken after this program closed
  // it.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  // Exclusive: a second program on the same port must fail to bind, not
  // share the port with this one.
  BOOL yes = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, SOMAXCONN) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  make_non_blocking(s);
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  bound = ntohs(addr.sin_port);
  return static_cast<Socket>(s);
}

// Fills accepted and client just when it returns Accepted::one. A shortage of sockets or buffers
// is told apart from other errors, since it says nothing against the listener itself.
Accepted accept_one(Socket listener, Socket& accepted, std::string& client) {
  sockaddr_storage addr{};
  int len = sizeof addr;
  const SOCKET s = accept(socket_of(listener), reinterpret_cast<sockaddr*>(&addr), &len);
  if (s == INVALID_SOCKET) {
    const int why = WSAGetLastError();
    if (why == WSAEWOULDBLOCK) return Accepted::none_pending;
    if (why == WSAEMFILE || why == WSAENOBUFS) return Accepted::out_of_descriptors;
    return Accepted::failed;
  }
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  make_non_blocking(s);
  BOOL yes = TRUE;
  // Sends small messages at once instead of holding them back to be joined with later ones.
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  accepted = static_cast<Socket>(s);
  client = client_address(addr);
  return Accepted::one;
}

Transfer receive_some(Socket socket, char* into, std::size_t size) {
  // Winsock takes the length as an int, so a 3 GiB size is cut to 1 << 30 bytes instead of turning
  // negative. The caller must go by the count returned, not the size it asked for.
  return transfer_of(recv(socket_of(socket), into, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0));
}

Transfer send_some(Socket socket, const char* data, std::size_t size) {
  return transfer_of(send(socket_of(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0));
}

// Closes the sending half: the peer reads an end of stream, while data from it can still be
// received. The socket still needs close_socket.
void finish_sending(Socket socket) { shutdown(socket_of(socket), SD_SEND); }

void close_socket(Socket socket) { closesocket(socket_of(socket)); }

// WSAPoll over the sockets watched, rebuilt only when they change; a wake is
// a byte sent to a loopback socket that the poll watches too.
struct Poller::Impl {
  struct Watched {
    std::uint64_t key;
    std::uint32_t wanted;
  };
  std::unordered_map<SOCKET, Watched> watched;
  // The poll array made from the table; it is reused by later waits until changed is set.
  std::vector<WSAPOLLFD> fds;
  bool changed = true;
  SOCKET wake_reader = INVALID_SOCKET;
  SOCKET wake_writer = INVALID_SOCKET;
  std::mutex wake_mutex;
  std::uint64_t wake_key = ~std::uint64_t{0};

  Impl() {
    if (!winsock_started()) return;
    // A connected pair over loopback: Windows has no socketpair.
    int port = 0;
    const Socket listener = listen_loopback(0, port);
    if (listener == kNoSocket) return;
    wake_writer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (wake_writer != INVALID_SOCKET && connect(wake_writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // listen_loopback returns a non-blocking listener; made blocking here, accept waits for the
      // connection just made instead of failing with WSAEWOULDBLOCK.
      u_long off = 0;
      ioctlsocket(socket_of(listener), FIONBIO, &off);
      wake_reader = accept(socket_of(listener), nullptr, nullptr);
      // Both ends stop blocking: the reader so that take_wakes can end on an empty socket, the
      // writer so that wake never stalls its caller.
      if (wake_reader != INVALID_SOCKET) make_non_blocking(wake_reader);
      make_non_blocking(wake_writer);
    }
    closesocket(socket_of(listener));
  }
  ~Impl() {
    if (wake_reader != INVALID_SOCKET) closesocket(wake_reader);
    if (wake_writer != INVALID_SOCKET) closesocket(wake_writer);
  }
};

Poller::Poller() : impl_(std::make_unique<Impl>()) {}
Poller::~Poller() = default;

bool Poller::ok() const { return impl_->wake_reader != INVALID_SOCKET && impl_->wake_writer != INVALID_SOCKET; }

// Until this is called the reader is not in the table, and a wake does not end a wait.
void Poller::set_wake_key(std::uint64_t key) {
  impl_->wake_key = key;
  watch(static_cast<Socket>(impl_->wake_reader), key, kReadable);
}

void Poller::watch(Socket socket, std::uint64_t key, std::uint32_t wanted) {
  // A socket has one entry, so watching it again replaces its key and wanted conditions. The table
  // has no lock; wake_mutex covers just the send in wake.
  impl_->watched[socket_of(socket)] = {key, wanted};
  impl_->changed = true;
}

void Poller::forget(Socket socket) {
  // Forget a socket before closing it, as Windows may give the same handle value to a new one.
  if (impl_->watched.erase(socket_of(socket)) > 0) impl_->changed = true;
}

bool Poller::wait(int timeout_ms, std::vector<Event>& events) {
  events.clear();
  if (impl_->changed) {
    impl_->fds.clear();
    for (const auto& [s, w] : impl_->watched) {
      WSAPOLLFD fd{};
      fd.fd = s;
      fd.events =
          static_cast<SHORT>(((w.wanted & kReadable) ? POLLRDNORM : 0) | ((w.wanted & kWritable) ? POLLWRNORM : 0));
      impl_->fds.push_back(fd);
    }
    impl_->changed = false;
  }
  for (auto& fd : impl_->fds) fd.revents = 0;
  const int n = WSAPoll(impl_->fds.data(), static_cast<ULONG>(impl_->fds.size()), timeout_ms);
  // False means that the poll itself failed; a timeout returns true with no events.
  if (n == SOCKET_ERROR) return false;
  for (const auto& fd : impl_->fds) {
    if (fd.revents == 0) continue;
    const auto it = impl_->watched.find(fd.fd);
    if (it == impl_->watched.end()) continue;
    std::uint32_t ready = 0;
    // A hang-up also counts as readable, so that the caller reads what the peer sent before it
    // left: POLLHUP alone gives kReadable | kHungUp.
    if (fd.revents & (POLLRDNORM | POLLHUP)) ready |= kReadable;
    if (fd.revents & POLLWRNORM) ready |= kWritable;
    if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) ready |= kHungUp;
    events.push_back({it->second.key, ready});
  }
  return true;
}

void Poller::wake() {
  std::lock_guard lock(impl_->wake_mutex);
  const char one = 1;
  send(impl_->wake_writer, &one, 1, 0);  // a full buffer already wakes the poll
}

void Poller::take_wakes() {
  char drained[256];
  // Many wakes collapse into one: after 300 of them the reads return 256, then 44 bytes, and the
  // next fails because it would block, which ends the loop.
  while (recv(impl_->wake_reader, drained, sizeof drained, 0) > 0) {
  }
}

}  // namespace veltrane::net
