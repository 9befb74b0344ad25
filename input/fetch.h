// Fetching a page by its address over HTTP or HTTPS, with libcurl. Usable
// from any thread: each Fetcher has its own connection state, and the only
// state shared by all is libcurl's, set up once by the first Fetcher.
#ifndef QUORVEL_INPUT_FETCH_H
#define QUORVEL_INPUT_FETCH_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::input {

// Whether a page argument is an address rather than a file: it starts with
// "http://" or "https://" (the scheme in any letter case).
bool is_address(std::string_view argument);

// The User-Agent sent with every request: "Quorvel/VERSION".
std::string default_user_agent();

// How to fetch.
struct FetchOptions {
    // The whole transfer, redirects included, and connecting, in seconds.
    double timeout_seconds = 30;
    double connect_timeout_seconds = 10;
    // The most a body may hold once its transfer encoding (gzip, …) is
    // undone, in megabytes of 1,000,000 bytes.
    std::uint64_t max_size_mb = 64;
    // Redirects followed before giving up.
    long max_redirects = 10;
    std::string user_agent = default_user_agent();
};

// What a fetch gave: the body and the Content-Type header lines of the last
// response, or why there is none.
struct Fetched {
    bool ok = false;
    std::string body;
    std::vector<std::string> content_type;
    // The reason, without the address: "HTTP status 404", "too large: more
    // than 64 MB", "too many redirects (more than 10)", "timed out after 30
    // s", or libcurl's own words ("Could not resolve host: …").
    std::string error;
};

// One connection's worth of state, kept from one fetch to the next so that
// connections to the same server are reused. Not for two threads at once.
class Fetcher {
public:
    Fetcher();
    ~Fetcher();
    Fetcher(const Fetcher&) = delete;
    Fetcher& operator=(const Fetcher&) = delete;

    // Fetches `address`, following redirects; TLS certificates are
    // verified; any transfer encoding the server chose is undone. Only HTTP
    // and HTTPS, redirects included. An HTTP status of 400 or more is an
    // error.
    Fetched fetch(const std::string& address, const FetchOptions& options);

private:
    void* curl_;
};

// One fetch with a Fetcher of its own.
Fetched fetch(const std::string& address, const FetchOptions& options);

}  // namespace quorvel::input

#endif
