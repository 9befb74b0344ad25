// A port on 127.0.0.1 that takes connections and answers nothing, for the
// window tests: a load from it shows as a request waiting, and a fetch from
// it waits until it gives up.
#ifndef QUORVEL_TESTS_GUI_LISTENER_H
#define QUORVEL_TESTS_GUI_LISTENER_H

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quorvel::test {

class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
            address_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        }
    }
    ~Listener() {
        for (const int c : connections_) ::close(c);
        ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // "http://127.0.0.1:PORT"; empty when no port could be had.
    const std::string& address() const { return address_; }
    // What the connections made so far have sent.
    std::string requests() {
        for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) connections_.push_back(c);
        std::string sent;
        char buffer[4096];
        for (const int c : connections_) {
            for (ssize_t n; (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;) sent.append(buffer, static_cast<std::size_t>(n));
        }
        return sent;
    }

private:
    int fd_ = -1;
    std::string address_;
    std::vector<int> connections_;
};

}  // namespace quorvel::test

#endif
