/*
 * Fetches a short version text over HTTP on a background thread and turns version numbers into a
 * window title. UpdateCheck::Start runs HttpGet and ParseVersionReply on the worker and hands the
 * number to the callback. HttpGet turns its time-out into one deadline on the monotonic clock,
 * which lookup, connect, send and receive share instead of each having its own. A failure on the
 * way ends as an empty body, which parses as version 0.
 */
#include "nelvo/backend/app/settings_update_check.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/services.h"

namespace nelvo::settings {

// The number is the version times 100: "144" stands for 1.44. A dot ends the digits, so "1.44"
// gives 1. Four digits at most keep the value below 10000.
unsigned ParseVersionReply(std::string_view reply) {
  unsigned value = 0;
  for (size_t i = 0; i < reply.size() && i < 4; ++i) {
    char c = reply[i];
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// The limit 144 is one above the 1.43 in kVersionLine, so the two change together. The address is
// appended outside the fixed buffer, so its length does not matter there.
std::string BuildTitle(unsigned version, std::string_view web_url) {
  std::string title = std::string(kVersionLine) + " ";
  if (version < 144) return title;
  char text[128];
  std::snprintf(text, sizeof text, " - New version %u.%u available in the member area at ",
                version / 100, version % 100);
  return title + text + std::string(web_url);
}

namespace {

// Closes the descriptor on scope exit, which covers the early returns of HttpGet; -1 is accepted
// and not closed.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A name lookup that gives up at the deadline: a stalled name server must
// not hold the check (and the frame's shut-down, which joins it) for the
// resolver's own time-outs. Null on failure or time-out.
addrinfo* ResolveBefore(const std::string& host, const std::string& port, int64_t deadline) {
  struct Lookup {
    std::string host, port;
    addrinfo hints{};
    gaicb request{};
  };
  // Lives on the heap because the resolver goes on using the names, hints and request after
  // getaddrinfo_a returns.
  auto* lookup = new Lookup{host, port};
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->request.ar_name = lookup->host.c_str();
  lookup->request.ar_service = lookup->port.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* list[1] = {&lookup->request};
  if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
    delete lookup;
    return nullptr;
  }
  // The wait can end early, on a signal for instance, so state and remaining time are tested anew
  // each round. 1500 ms left becomes 1 s and 500,000,000 ns.
  while (::gai_error(&lookup->request) == EAI_INPROGRESS) {
    int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) break;
    timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1'000'000};
    ::gai_suspend(list, 1, &wait);
  }
  if (::gai_error(&lookup->request) == EAI_INPROGRESS &&
      ::gai_cancel(&lookup->request) == EAI_NOTCANCELED) {
    // The resolver still writes into the request when it finishes: it is
    // left to it.
    return nullptr;
  }
  // The address list passes to the caller; only the request is freed here.
  addrinfo* found = ::gai_error(&lookup->request) == 0 ? lookup->request.ar_result : nullptr;
  if (found == nullptr && lookup->request.ar_result != nullptr) ::freeaddrinfo(lookup->request.ar_result);
  delete lookup;
  return found;
}

bool WaitFor(int fd, short events, int64_t deadline) {
  int64_t left = deadline - platform::MonotonicMs();
  if (left <= 0) return false;
  pollfd p{fd, events, 0};
  int n;
  do {
    n = ::poll(&p, 1, static_cast<int>(left));
  } while (n < 0 && errno == EINTR);
  // A hang-up counts as ready, so that recv can still fetch the remaining data and see the end.
  return n > 0 && (p.revents & (events | POLLHUP)) != 0;
}

// The first of the addresses that accepts a connection; -1 when none does
// before the deadline. "localhost" may name ::1 before 127.0.0.1.
int ConnectBefore(const addrinfo* list, int64_t deadline) {
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    int error = errno;
    // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
    if (error == EINPROGRESS && WaitFor(fd, POLLOUT, deadline)) {
      socklen_t len = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) return fd;
    }
    ::close(fd);
  }
  return -1;
}

}  // namespace

std::string HttpGet(const std::string& url, int timeout_ms) {
  constexpr std::string_view kScheme = "http://";
  if (url.compare(0, kScheme.size(), kScheme) != 0) return {};
  std::string rest = url.substr(kScheme.size());
  size_t slash = rest.find('/');
  std::string host_port = rest.substr(0, slash);
  std::string target = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string host = host_port, port = "80";
  if (size_t colon = host_port.rfind(':'); colon != std::string::npos) {
    host = host_port.substr(0, colon);
    port = host_port.substr(colon + 1);
  }
  // A space or line break in the target would break up the request line.
  if (host.empty() || target.find_first_of("\r\n ") != std::string::npos) return {};

  int64_t deadline = platform::MonotonicMs() + timeout_ms;
  addrinfo* found = ResolveBefore(host, port, deadline);
  if (found == nullptr) return {};
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, ::freeaddrinfo);

  Socket socket(ConnectBefore(found, deadline));
  if (socket.fd() < 0) return {};
  std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + host +
                        "\r\nConnection: close\r\n\r\n";
  size_t sent = 0;
  // send may take only part of the request, so the rest is offered again.
  while (sent < request.size()) {
    if (!WaitFor(socket.fd(), POLLOUT, deadline)) return {};
    ssize_t n = ::send(socket.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return {};
    sent += static_cast<size_t>(n);
  }
  std::string reply;
  char buffer[4096];
  // The peer marks the end of the reply by closing, seen as recv returning 0. The size limit ends
  // the loop for a longer reply, which is then used as far as it was read.
  while (reply.size() < 65536) {
    if (!WaitFor(socket.fd(), POLLIN, deadline)) return {};
    ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0) return {};
    if (n == 0) break;
    reply.append(buffer, static_cast<size_t>(n));
  }
  // Only a 200 answer carries the version text.
  if (reply.compare(0, 9, "HTTP/1.0 ") != 0 && reply.compare(0, 9, "HTTP/1.1 ") != 0) return {};
  if (reply.compare(9, 3, "200") != 0) return {};
  size_t body = reply.find("\r\n\r\n");
  if (body == std::string::npos) return {};
  return reply.substr(body + 4);
}

// Waits for the callback too, so what `done` refers to must live until this returns.
UpdateCheck::~UpdateCheck() {
  if (thread_.joinable()) thread_.join();
}

bool UpdateCheck::Start(const std::string& url, int timeout_ms,
                        std::function<void(unsigned)> done) {
  // A finished thread stays joinable until it is joined, so one object runs at most one check.
  if (url.empty() || thread_.joinable()) return false;
  thread_ = std::thread([url, timeout_ms, done = std::move(done)] {
    done(ParseVersionReply(HttpGet(url, timeout_ms)));
  });
  return true;
}

}  // namespace nelvo::settings
