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

// An address as every output shows it: without its password, so that
// "http://alice:secret@host/" is shown "http://alice@host/" (the user name
// stays, to tell such addresses apart). An address with no password is
// shown as given, byte for byte. Read with libcurl's URL parser, the one
// that fetching uses; an address it cannot read is shown without the part
// before its last "@", if any, as that part may hold a password.
std::string shown_address(std::string_view address);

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

// Why a fetch gave no page, one kind for each way it can fail that a user
// meets; libcurl's codes are sorted into them by one table (fetch.cpp).
enum class FetchError : unsigned char {
    None,                // a page
    HttpStatus,          // a final answer other than a 2xx with content
    Resolve,             // the host name was not found
    Connect,             // no connection: refused, unreachable, …
    Timeout,             // no connection or no whole answer in time
    Certificate,         // a TLS certificate that is not trusted
    Tls,                 // any other TLS failure
    TooManyRedirects,    // more than FetchOptions::max_redirects
    TooLarge,            // a body larger than FetchOptions::max_size_mb
    HeaderTooLarge,      // a response header larger than libcurl takes
    ProtocolNotAllowed,  // not http or https, first or after a redirect
    BadAddress,          // an address that cannot be read as one
    NothingReceived,     // the connection closed without an answer
    Transfer,            // the connection broke, or the answer was not HTTP
    Other,               // a code of libcurl's that none of the above is
};

// What a fetch gave: the body and the Content-Type header lines of the last
// response, or why there is none.
struct Fetched {
    bool ok = false;
    std::string body;
    std::vector<std::string> content_type;
    FetchError kind = FetchError::None;
    // libcurl's own code for the transfer (a CURLcode): CURLE_OK (0) for a
    // page, and for an answer that came whole but is no page (a 204, a
    // 304).
    int curl_code = 0;
    // The reason in the program's own words, without the address, and the
    // same from one run to the next: "HTTP status 404", "cannot connect to
    // 127.0.0.1 port 9: connection refused", "too large: more than 64 MB",
    // "too many redirects (more than 10)", "timed out after 30 s".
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
    // and HTTPS, redirects included. Only a final answer with a 2xx status
    // that has content is a page: 204 (No Content) and 205 (Reset Content)
    // have none by definition, and a 3xx left over (304, a 300 without a
    // Location) or a 4xx or 5xx is no page either, whatever body it
    // carries. A 200 with an empty body is a page that is empty, as an
    // empty file is.
    Fetched fetch(const std::string& address, const FetchOptions& options);

private:
    void* curl_;
};

// One fetch with a Fetcher of its own.
Fetched fetch(const std::string& address, const FetchOptions& options);

}  // namespace quorvel::input

#endif
