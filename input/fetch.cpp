#include "fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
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
    bool too_large = false;
    bool out_of_memory = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink.max_bytes > 0 && sink.body->size() + n > sink.max_bytes) {
        sink.too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // No exception may cross libcurl.
    try {
        sink.body->append(data, n);
    } catch (const std::bad_alloc&) {
        sink.out_of_memory = true;
        return CURL_WRITEFUNC_ERROR;
    } catch (const std::length_error&) {
        sink.too_large = true;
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

}  // namespace

bool is_address(std::string_view argument) {
    return ascii::starts_with_folded(argument, 0, "http://") || ascii::starts_with_folded(argument, 0, "https://");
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
    char why[CURL_ERROR_SIZE] = "";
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
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OK) {
        result.ok = true;
        result.content_type = content_type_lines(curl);
        return result;
    }
    std::string().swap(result.body);
    if (sink.out_of_memory) throw std::bad_alloc();
    if (sink.too_large) {
        result.error = "too large: more than " + std::to_string(options.max_size_mb) + " MB";
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.error = "HTTP status " + std::to_string(status);
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        result.error = "too many redirects (more than " + std::to_string(options.max_redirects) + ")";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        // A request sent means a connection made, new or reused.
        long sent = 0;
        curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
        const double limit = std::min(options.connect_timeout_seconds, options.timeout_seconds);
        result.error = sent == 0 ? "no connection within " + seconds_text(limit) + " s"
                                 : "timed out after " + seconds_text(options.timeout_seconds) + " s";
    } else {
        result.error = why[0] != '\0' ? why : curl_easy_strerror(code);
    }
    return result;
}

Fetched fetch(const std::string& address, const FetchOptions& options) {
    Fetcher fetcher;
    return fetcher.fetch(address, options);
}

}  // namespace quorvel::input
