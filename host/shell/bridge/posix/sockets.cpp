/*
 * Gives a single-threaded server non-blocking loopback TCP sockets and an epoll set to wait on
 * them. Results come back as small values, so callers never read errno. A socket is watched under
 * a caller's key, and that key comes back from the wait when it is ready. Forget a socket before
 * closing it: the kernel reuses descriptor numbers, and a stale entry would make the next watch
 * modify a registration that no longer exists. Other threads interrupt the wait through an
 * eventfd, which takes effect once the wake key is set.
 */
#include "shell/bridge/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

namespace veltrane::net {
namespace {

int fd_of(Socket s) { return static_cast<int>(s); }

// An address of another family gives "", since the buffer starts zeroed.
std::string client_address(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
  else if (addr.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
  return text;
}

// Call straight after the system call, before anything else can change errno.
Transfer transfer_of(ssize_t n) {
  if (n >= 0) return {n, false, false};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, true, false};
  return {0, false, true};
}

std::uint32_t epoll_events(std::uint32_t wanted) {
  return ((wanted & kReadable) ? EPOLLIN : 0u) | ((wanted & kWritable) ? EPOLLOUT : 0u);
}

}  // namespace

Socket listen_loopback(int port, int& bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  // Without SO_REUSEPORT: a second program on the same port must fail to
  // bind, not share the port with this one.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  // With port 0 the kernel has picked the port, so the socket itself is asked for it.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  bound = ntohs(addr.sin_port);
  return fd;
}

Accepted accept_one(Socket listener, Socket& accepted, std::string& client) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  // Linux does not pass the listener's non-blocking mode on to accepted sockets; without the flag
  // here, one silent client could stall the whole thread.
  const int fd = ::accept4(fd_of(listener), reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    // Kept apart from none_pending because the connection stays queued, and a watched listener
    // goes on being reported readable.
    if (errno == EMFILE || errno == ENFILE) return Accepted::out_of_descriptors;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Accepted::none_pending;
    return Accepted::failed;
  }
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  accepted = fd;
  client = client_address(addr);
  return Accepted::one;
}

Transfer receive_some(Socket socket, char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(fd_of(socket), into, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return transfer_of(n);
  }
}

Transfer send_some(Socket socket, const char* data, std::size_t size) {
  for (;;) {
    // Without MSG_NOSIGNAL, sending to a peer that has gone raises SIGPIPE, which by default ends
    // the process. The count may be less than size; the caller keeps the rest.
    const ssize_t n = ::send(fd_of(socket), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    return transfer_of(n);
  }
}

void finish_sending(Socket socket) { ::shutdown(fd_of(socket), SHUT_WR); }

void close_socket(Socket socket) { ::close(fd_of(socket)); }

struct Poller::Impl {
  int epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::uint64_t wake_key = ~std::uint64_t{0};
  // Descriptors now in the epoll set; only the presence of a key matters.
  std::unordered_map<int, bool> registered;
  // One wait reports at most 64 events; with 100 sockets ready, the others stay ready for a later
  // wait.
  std::vector<epoll_event> buffer = std::vector<epoll_event>(64);
  ~Impl() {
    if (epoll_fd >= 0) ::close(epoll_fd);
    if (wake_fd >= 0) ::close(wake_fd);
  }
};

Poller::Poller() : impl_(std::make_unique<Impl>()) {}
Poller::~Poller() = default;

bool Poller::ok() const { return impl_->epoll_fd >= 0 && impl_->wake_fd >= 0; }

void Poller::set_wake_key(std::uint64_t key) {
  impl_->wake_key = key;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = key;
  ::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_ADD, impl_->wake_fd, &ev);
}

void Poller::watch(Socket socket, std::uint64_t key, std::uint32_t wanted) {
  epoll_event ev{};
  ev.events = epoll_events(wanted);  // hang-ups and errors are reported even with none
  ev.data.u64 = key;
  // The first watch of a descriptor adds it; later ones replace its events and key.
  auto [it, added] = impl_->registered.try_emplace(fd_of(socket), true);
  ::epoll_ctl(impl_->epoll_fd, added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd_of(socket), &ev);
}

void Poller::forget(Socket socket) {
  if (impl_->registered.erase(fd_of(socket)) == 0) return;
  ::epoll_ctl(impl_->epoll_fd, EPOLL_CTL_DEL, fd_of(socket), nullptr);
}

bool Poller::wait(int timeout_ms, std::vector<Event>& events) {
  events.clear();
  const int n = ::epoll_wait(impl_->epoll_fd, impl_->buffer.data(), static_cast<int>(impl_->buffer.size()), timeout_ms);
  // A signal counts as a successful wait with no events.
  if (n < 0) return errno == EINTR;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t what = impl_->buffer[i].events;
    std::uint32_t ready = 0;
    if (what & EPOLLIN) ready |= kReadable;
    if (what & EPOLLOUT) ready |= kWritable;
    if (what & (EPOLLERR | EPOLLHUP)) ready |= kHungUp;
    events.push_back({impl_->buffer[i].data.u64, ready});
  }
  return true;
}

void Poller::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(impl_->wake_fd, &one, sizeof one);
}

void Poller::take_wakes() {
  // One read resets the counter: three wakes before it leave 3, reported as one event. Left
  // unread, it would make every wait return at once.
  std::uint64_t count = 0;
  [[maybe_unused]] auto r = ::read(impl_->wake_fd, &count, sizeof count);
}

}  // namespace veltrane::net
