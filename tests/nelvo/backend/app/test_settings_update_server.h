#pragma once
// A one-shot server on the loopback interface for the update check: answers
// the first request with `reply`, or holds it until Release().
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

namespace nelvo::update_test {

class LoopbackServer {
 public:
  explicit LoopbackServer(std::string reply, bool answer = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 1);
    thread_ = std::thread([this, reply, answer] {
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[1024];
      (void)::recv(client, buffer, sizeof buffer, 0);
      if (answer) (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      else release_.get_future().wait();
      ::close(client);
    });
  }
  ~LoopbackServer() {
    if (!released_) release_.set_value();
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  void Release() {
    released_ = true;
    release_.set_value();
  }
  std::string Url(const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + "/Nelvo_version.txt";
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::promise<void> release_;
  bool released_ = false;
};


}  // namespace nelvo::update_test
