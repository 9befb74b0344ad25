// The HTTP server of the tests (http_fixture.py) run for the length of a
// test: it serves a folder on 127.0.0.1 and answers as the address asks
// (see the script for the paths and parameters).
#ifndef QUORVEL_TESTS_HTTP_SERVER_H
#define QUORVEL_TESTS_HTTP_SERVER_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::test {

class HttpServer {
public:
    // Serves `folder`, every answer after `delay_ms` milliseconds; over TLS
    // with the certificate and key in the files `tls_cert` and `tls_key`
    // when they are given.
    explicit HttpServer(const std::filesystem::path& folder, int delay_ms = 0, const std::string& tls_cert = "",
                        const std::string& tls_key = "") {
        // All that the child needs is made before the fork: in a process
        // with other threads (a window's, libcurl's), the child may only
        // call what is safe after a fork until it runs the server.
        const std::string delay = std::to_string(delay_ms);
        std::vector<const char*> argv{QUORVEL_PYTHON, QUORVEL_HTTP_FIXTURE, folder.c_str(), "--delay", delay.c_str()};
        if (!tls_cert.empty()) argv.insert(argv.end(), {"--tls", tls_cert.c_str(), tls_key.c_str()});
        argv.push_back(nullptr);
        int to_child[2];
        int from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(to_child[0], STDIN_FILENO);
            ::dup2(from_child[1], STDOUT_FILENO);
            ::close(to_child[1]);
            ::close(from_child[0]);
            ::execvp(QUORVEL_PYTHON, const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        keep_alive_ = to_child[1];
        // The first line is the port.
        std::string port;
        char c = 0;
        while (::read(from_child[0], &c, 1) == 1 && c != '\n') port += c;
        ::close(from_child[0]);
        if (!port.empty()) base_ = (tls_cert.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + port;
    }

    ~HttpServer() {
        // The server ends when its standard input closes; a signal makes sure.
        if (keep_alive_ >= 0) ::close(keep_alive_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // "http://127.0.0.1:PORT" (https with TLS); empty when the server did not
    // start.
    const std::string& base() const { return base_; }
    std::string url(const std::string& path) const { return base_ + "/" + path; }

private:
    pid_t pid_ = -1;
    int keep_alive_ = -1;
    std::string base_;
};

}  // namespace quorvel::test

#endif
