#include "fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "ascii.h"

namespace quorvel::input {
namespace {

constexpr std::uint64_t kMegabyte = 1000000;

// libcurl's global set-up, done once for the whole process before the first
// handle; never undone, as other threads may still fetch at exit.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("cannot set up libcurl");
    });
}

// Where the body goes while it arrives.
struct Sink {
    std::string* body;
    std::uint64_t max_bytes;  // 0: no limit
    bool body_started = false;
    // Set when memory ran out; a body past the limit is refused with no
    // more said, CURLE_WRITE_ERROR saying it.
    bool out_of_memory = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    const std::size_t n = size * count;
    sink.body_started = true;
    if (sink.max_bytes > 0 && sink.body->size() + n > sink.max_bytes) return CURL_WRITEFUNC_ERROR;
    // No exception may cross libcurl.
    try {
        sink.body->append(data, n);
    } catch (const std::bad_alloc&) {
        sink.out_of_memory = true;
        return CURL_WRITEFUNC_ERROR;
    } catch (const std::length_error&) {
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

long milliseconds(double seconds) { return static_cast<long>(std::llround(seconds * 1000)); }

// Seconds as the user wrote them: "30", "0.5".
std::string seconds_text(double seconds) {
    std::string s = std::to_string(seconds);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// The Content-Type header lines of the last response.
std::vector<std::string> content_type_lines(CURL* curl) {
    std::vector<std::string> lines;
    curl_header* h = nullptr;
    if (curl_easy_header(curl, "Content-Type", 0, CURLH_HEADER, -1, &h) != CURLHE_OK) return lines;
    const std::size_t amount = h->amount;
    for (std::size_t i = 0; i < amount; ++i) {
        if (curl_easy_header(curl, "Content-Type", i, CURLH_HEADER, -1, &h) == CURLHE_OK) lines.emplace_back(h->value);
    }
    return lines;
}

// An address read by libcurl's URL parser.
struct ParsedUrl {
    explicit ParsedUrl(const char* address, unsigned flags = 0) : url(curl_url()) {
        if (!url) throw std::bad_alloc();
        ok = address && curl_url_set(url, CURLUPART_URL, address, flags | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }
    ~ParsedUrl() { curl_url_cleanup(url); }
    ParsedUrl(const ParsedUrl&) = delete;
    ParsedUrl& operator=(const ParsedUrl&) = delete;

    // A part, or empty when there is none.
    std::string part(CURLUPart which, unsigned flags = 0) const {
        char* text = nullptr;
        if (!ok || curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return {};
        std::string s = text;
        curl_free(text);
        return s;
    }

    CURLU* url;
    bool ok = false;
};

// What the table of reasons may say about a failed transfer: facts that are
// the same from one run to the next.
struct Context {
    const FetchOptions& options;
    long status = 0;  // the last answer's HTTP status, 0 without one
    std::string scheme = {};  // of the last address tried, after any redirects
    std::string host = {};
    std::string port = {};
    long redirects = 0;   // redirects followed
    long os_error = 0;    // the system's errno from the connection, or 0
    bool sent = false;    // whether a request went out
    long verify = 0;      // OpenSSL's verdict on the certificate

    // ": connection refused", from the system's errno; empty without one.
    std::string system_reason() const {
        if (os_error == 0) return "";
        std::string why = std::strerror(static_cast<int>(os_error));
        if (!why.empty()) why[0] = ascii::lower(why[0]);
        return ": " + why;
    }
    std::string where() const { return host + " port " + port; }
};

// Why OpenSSL did not trust a certificate, for the verdicts a site gives
// (X509_V_ERR_*); empty for the others, and for other TLS libraries.
std::string certificate_reason(long verify) {
    static const bool openssl = [] {
        const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
        return v && v->ssl_version && std::string_view(v->ssl_version).substr(0, 7) == "OpenSSL";
    }();
    if (!openssl) return "";
    switch (verify) {
        case 9: return ": not yet valid";
        case 10: return ": expired";
        case 18:
        case 19: return ": self-signed";
        case 2:
        case 20:
        case 21: return ": issuer unknown";
        default: return "";
    }
}

// How each of libcurl's codes that a user meets reads, and its kind. The
// words are the program's own, with what does not change from one run to
// the next: no time taken, no address of the moment, no libcurl text.
struct Reason {
    CURLcode code;
    FetchError kind;
    std::string (*say)(const Context&);
};

const Reason kReasons[] = {
    // An answer came whole, and it is no page: not a 2xx, or a 2xx that
    // has no content (204, 205).
    {CURLE_OK, FetchError::HttpStatus, [](const Context& c) { return "HTTP status " + std::to_string(c.status); }},
    {CURLE_HTTP_RETURNED_ERROR, FetchError::HttpStatus,
     [](const Context& c) { return "HTTP status " + std::to_string(c.status); }},
    {CURLE_COULDNT_RESOLVE_HOST, FetchError::Resolve,
     [](const Context& c) { return "cannot resolve host " + c.host; }},
    {CURLE_COULDNT_RESOLVE_PROXY, FetchError::Resolve,
     [](const Context&) { return std::string("cannot resolve the proxy's host"); }},
    {CURLE_COULDNT_CONNECT, FetchError::Connect,
     [](const Context& c) { return "cannot connect to " + c.where() + c.system_reason(); }},
    {CURLE_OPERATION_TIMEDOUT, FetchError::Timeout,
     [](const Context& c) {
         // A request sent means a connection made, new or reused.
         const double limit = std::min(c.options.connect_timeout_seconds, c.options.timeout_seconds);
         return c.sent ? "timed out after " + seconds_text(c.options.timeout_seconds) + " s"
                       : "no connection within " + seconds_text(limit) + " s";
     }},
    {CURLE_PEER_FAILED_VERIFICATION, FetchError::Certificate,
     [](const Context& c) { return "untrusted TLS certificate from " + c.host + certificate_reason(c.verify); }},
    {CURLE_SSL_CACERT_BADFILE, FetchError::Certificate,
     [](const Context&) { return std::string("cannot read the trusted TLS certificates of this system"); }},
    {CURLE_SSL_CONNECT_ERROR, FetchError::Tls,
     [](const Context& c) { return "TLS handshake with " + c.where() + " failed"; }},
    {CURLE_TOO_MANY_REDIRECTS, FetchError::TooManyRedirects,
     [](const Context& c) { return "too many redirects (more than " + std::to_string(c.options.max_redirects) + ")"; }},
    // Only the Sink refuses a write, for a body past the limit (when memory
    // runs out it throws instead).
    {CURLE_WRITE_ERROR, FetchError::TooLarge,
     [](const Context& c) { return "too large: more than " + std::to_string(c.options.max_size_mb) + " MB"; }},
    // libcurl of before 8.6 knows no better code for a header past its
    // limit; the memory for the body is the Sink's, which says so itself.
    {CURLE_OUT_OF_MEMORY, FetchError::HeaderTooLarge,
     [](const Context&) { return std::string("response header too large"); }},
#if LIBCURL_VERSION_NUM >= 0x080600
    {CURLE_TOO_LARGE, FetchError::HeaderTooLarge,
     [](const Context&) { return std::string("response header too large"); }},
#endif
    {CURLE_UNSUPPORTED_PROTOCOL, FetchError::ProtocolNotAllowed,
     [](const Context& c) {
         // A scheme libcurl does not know leaves the last address as it was.
         const bool named = !c.scheme.empty() && c.scheme != "http" && c.scheme != "https";
         return std::string(c.redirects > 0 ? "redirect to " : "") + (named ? "protocol " + c.scheme : "a protocol") +
                " not allowed (only http and https)";
     }},
    {CURLE_URL_MALFORMAT, FetchError::BadAddress,
     [](const Context& c) {
         return std::string(c.redirects > 0 ? "redirect to an address that is not valid" : "not a valid address");
     }},
    {CURLE_GOT_NOTHING, FetchError::NothingReceived,
     [](const Context& c) { return c.where() + " closed the connection without an answer"; }},
    {CURLE_RECV_ERROR, FetchError::Transfer,
     [](const Context& c) { return "connection to " + c.where() + " broken while receiving" + c.system_reason(); }},
    {CURLE_SEND_ERROR, FetchError::Transfer,
     [](const Context& c) { return "connection to " + c.where() + " broken while sending" + c.system_reason(); }},
    {CURLE_PARTIAL_FILE, FetchError::Transfer,
     [](const Context&) { return std::string("the answer ended before the length it announced"); }},
    {CURLE_WEIRD_SERVER_REPLY, FetchError::Transfer,
     [](const Context& c) { return c.where() + " did not answer in HTTP"; }},
    {CURLE_BAD_CONTENT_ENCODING, FetchError::Transfer,
     [](const Context&) { return std::string("the answer's compression cannot be undone"); }},
    {CURLE_HTTP2, FetchError::Transfer, [](const Context& c) { return "HTTP/2 failure with " + c.where(); }},
    {CURLE_HTTP2_STREAM, FetchError::Transfer, [](const Context& c) { return "HTTP/2 failure with " + c.where(); }},
    {CURLE_PROXY, FetchError::Connect, [](const Context&) { return std::string("the proxy refused the connection"); }},
};

// Fills in the kind and the reason for libcurl's `code`.
void explain(Fetched& result, CURLcode code, const Context& context) {
    result.curl_code = static_cast<int>(code);
    for (const Reason& r : kReasons) {
        if (r.code == code) {
            result.kind = r.kind;
            result.error = r.say(context);
            return;
        }
    }
    // A code that no site gives by itself: its number and libcurl's fixed
    // name for it, the same every time.
    result.kind = FetchError::Other;
    result.error = "libcurl error " + std::to_string(code) + " (" + curl_easy_strerror(code) + ")";
}

}  // namespace

bool is_address(std::string_view argument) {
    return ascii::starts_with_folded(argument, 0, "http://") || ascii::starts_with_folded(argument, 0, "https://");
}

std::string shown_address(std::string_view address) {
    init_curl_once();
    const std::string given(address);
    const ParsedUrl url(given.c_str(), CURLU_ALLOW_SPACE);
    if (url.ok) {
        if (url.part(CURLUPART_PASSWORD).empty()) return given;
        curl_url_set(url.url, CURLUPART_PASSWORD, nullptr, 0);
        const std::string shown = url.part(CURLUPART_URL);
        if (!shown.empty()) return shown;
    }
    // Not an address libcurl reads, so it is never fetched; a password may
    // still be in it, before the last "@" of the part that names the host.
    const std::size_t authority = given.find("://");
    if (authority == std::string::npos) return given;
    const std::size_t start = authority + 3;
    const std::size_t end = given.find_first_of("/?#", start);
    const std::size_t at = given.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < start) return given;
    return given.substr(0, start) + given.substr(at + 1);
}

std::string default_user_agent() { return "Quorvel/" QUORVEL_VERSION; }

Fetcher::Fetcher() {
    init_curl_once();
    curl_ = curl_easy_init();
    if (!curl_) throw std::bad_alloc();
}

Fetcher::~Fetcher() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

Fetched Fetcher::fetch(const std::string& address, const FetchOptions& options) {
    CURL* curl = static_cast<CURL*>(curl_);
    // The connections and the names already looked up stay; every option
    // goes back to its default.
    curl_easy_reset(curl);
    Fetched result;
    Sink sink{&result.body, options.max_size_mb * kMegabyte};
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.max_redirects);
    // Every encoding this libcurl can undo.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(options.connect_timeout_seconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds(options.timeout_seconds));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Timeouts without signals, which belong to the whole process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK && status >= 200 && status <= 299 && status != 204 && status != 205) {
        result.ok = true;
        result.content_type = content_type_lines(curl);
        return result;
    }
    std::string().swap(result.body);
    // Memory that runs out for the body, in the Sink or in libcurl once the
    // body is under way, is the memory's, not the page's.
    if (sink.out_of_memory || (code == CURLE_OUT_OF_MEMORY && sink.body_started)) throw std::bad_alloc();
    // The facts for the reason: the last address tried, after redirects.
    char* last = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &last);
    const ParsedUrl url(last ? last : address.c_str());
    Context context{options};
    context.status = status;
    context.scheme = url.part(CURLUPART_SCHEME);
    context.host = url.part(CURLUPART_HOST);
    context.port = url.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &context.redirects);
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &context.os_error);
    long sent = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
    context.sent = sent > 0;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &context.verify);
    explain(result, code, context);
    return result;
}

Fetched fetch(const std::string& address, const FetchOptions& options) {
    Fetcher fetcher;
    return fetcher.fetch(address, options);
}

}  // namespace quorvel::input
