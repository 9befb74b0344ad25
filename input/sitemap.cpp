#include "sitemap.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <utility>
#include <string_view>

#include "ascii.h"
#include "input.h"

namespace quorvel::input {
namespace {

constexpr std::uint64_t kMegabyte = 1000000;
// Indexes inside indexes, which the protocol does not have but some sites do.
constexpr int kMaxIndexDepth = 3;

bool is_gzip(const std::string& bytes) { return bytes.size() >= 2 && bytes[0] == '\x1F' && bytes[1] == '\x8B'; }

// Uncompresses gzip data (one member or several in a row) into `out`, at
// most `max_bytes` of it (0: no limit); false with `error` set when it cannot.
bool gunzip(const std::string& in, std::string& out, std::uint64_t max_bytes, std::string& error) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = "cannot uncompress: zlib cannot start";
        return false;
    }
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, inflateEnd);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char chunk[1 << 16];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (max_bytes > 0 && out.size() > max_bytes) {
            error = "too large: more than " + std::to_string(max_bytes / kMegabyte) + " MB once uncompressed";
            return false;
        }
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0) return true;
            inflateReset(&z);  // the next member
            continue;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            error = "cannot uncompress: the gzip data ends too soon";
            return false;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error = std::string("cannot uncompress: ") + (z.msg ? z.msg : "the gzip data is damaged");
            return false;
        }
    }
}

// The first error libxml2 reports while reading one document.
struct FirstError {
    std::string message;
    int line = 0;
    bool set = false;
};

// Text from a sitemap or from libxml2 as it goes in an error, which is one
// line: line breaks and other control characters written as C escapes
// ("\n", "\x1B"), and cut after 200 bytes.
std::string one_line(std::string_view text) {
    constexpr std::size_t kMost = 200;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text.substr(0, kMost)) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kDigits[b >> 4];
            out += kDigits[b & 0xF];
        } else {
            out += c;
        }
    }
    if (text.size() > kMost) out += "…";
    return out;
}

void keep_first_error(void* user, xmlErrorPtr e) {
    FirstError& first = *static_cast<FirstError*>(user);
    if (first.set || !e || e->level < XML_ERR_ERROR) return;
    first.set = true;
    first.line = e->line;
    std::string_view m = e->message ? e->message : "unknown error";
    while (!m.empty() && ascii::is_space(m.back())) m.remove_suffix(1);
    // Some messages go on to a second line ("…, indicate encoding !\nBytes:
    // 0x94 …"): joined with a space.
    std::string joined(m);
    for (char& c : joined) {
        if (c == '\n') c = ' ';
    }
    first.message = one_line(joined);
}

// What libxml2 writes through its generic handler: some errors, such as
// bytes that the declared encoding cannot read, go there whatever the reader
// was told, and would reach standard error. While a sitemap is read, the
// calling thread's handler (libxml2 keeps one a thread) gathers them instead.
class GenericErrors {
public:
    GenericErrors() : saved_(xmlGenericError), saved_context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(this, &GenericErrors::gather);
    }
    ~GenericErrors() { xmlSetGenericErrorFunc(saved_context_, saved_); }
    GenericErrors(const GenericErrors&) = delete;
    GenericErrors& operator=(const GenericErrors&) = delete;

    // The first line gathered: "input conversion failed …".
    std::string first_line() const {
        std::string_view line(text_);
        line = line.substr(0, line.find('\n'));
        while (!line.empty() && ascii::is_space(line.back())) line.remove_suffix(1);
        return one_line(line);
    }

private:
    static void gather(void* self, const char* format, ...) {
        auto& errors = *static_cast<GenericErrors*>(self);
        if (errors.text_.size() > 4096) return;
        char piece[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(piece, sizeof piece, format, args);
        va_end(args);
        errors.text_ += piece;
    }

    xmlGenericErrorFunc saved_;
    void* saved_context_;
    std::string text_;
};

struct ReaderFree {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

std::string name_of(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

}  // namespace

Sitemap parse_sitemap(const std::string& bytes, std::uint64_t max_size_mb) {
    Sitemap map;
    std::string unzipped;
    if (is_gzip(bytes) && !gunzip(bytes, unzipped, max_size_mb * kMegabyte, map.error)) return map;
    const std::string& xml = is_gzip(bytes) ? unzipped : bytes;
    if (xml.empty()) {
        map.error = "empty";
        return map;
    }
    if (xml.size() > static_cast<std::size_t>(INT32_MAX)) {
        map.error = "too large for the XML reader";
        return map;
    }
    xmlInitParser();
    // Before the reader, so that it is still there while the reader is freed.
    const GenericErrors generic;
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader) {
        map.error = "cannot start the XML reader";
        return map;
    }
    FirstError first;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), keep_first_error, &first);
    std::string root;
    bool in_entry = false;
    int rc = 0;
    while ((rc = xmlTextReaderRead(reader.get())) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) continue;
        const int depth = xmlTextReaderDepth(reader.get());
        const std::string name = name_of(xmlTextReaderConstLocalName(reader.get()));
        if (depth == 0) {
            root = name;
            if (root != "urlset" && root != "sitemapindex") {
                map.error = "the root element is <" + root + ">, not <urlset> or <sitemapindex>";
                return map;
            }
            map.index = root == "sitemapindex";
        } else if (depth == 1) {
            in_entry = name == (map.index ? "sitemap" : "url");
        } else if (depth == 2 && in_entry && name == "loc") {
            // The text and CDATA within, entity references left out.
            std::unique_ptr<xmlChar, void (*)(void*)> text(xmlTextReaderReadString(reader.get()), xmlFree);
            map.locations.emplace_back(ascii::trim(name_of(text.get())));
        }
    }
    if (rc < 0 || first.set) {
        map.locations.clear();
        map.error = "not well-formed XML";
        if (first.set) {
            map.error += " at line " + std::to_string(first.line) + ": " + first.message;
        } else if (const std::string line = generic.first_line(); !line.empty()) {
            map.error += ": " + line;
        }
        return map;
    }
    if (root.empty()) {
        map.error = "no XML element in it";
        return map;
    }
    map.ok = true;
    return map;
}

namespace {

// A sitemap's name as messages give it: an address without its password.
std::string shown_name(const std::string& source) { return is_address(source) ? shown_address(source) : source; }

// A location a sitemap may list: an http or https address, with no space or
// control character in it, which an address never holds.
bool is_listed_address(std::string_view location) {
    for (const char c : location) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return is_address(location);
}

}  // namespace

SitemapRead read_one_sitemap(const std::string& source, const FetchOptions& options, Fetcher& fetcher) {
    SitemapRead read;
    const std::string name = shown_name(source);
    std::string bytes;
    if (is_address(source)) {
        Fetched fetched = fetcher.fetch(source, options);
        if (!fetched.ok) {
            read.error = "cannot fetch sitemap " + name + ": " + fetched.error;
            return read;
        }
        bytes = std::move(fetched.body);
    } else {
        std::string why;
        if (!read_all(source, bytes, why, options.max_size_mb)) {
            read.error = "cannot read sitemap " + name + ": " + why;
            return read;
        }
    }
    read.map = parse_sitemap(bytes, options.max_size_mb);
    if (!read.map.ok) read.error = "cannot read sitemap " + name + ": " + read.map.error;
    return read;
}

// A sitemap in use: the pages of a list, or the sitemaps of an index with
// the reads of those fetched ahead, in their order.
struct SitemapStream::Frame {
    std::string source;
    Sitemap map;
    int depth = 0;
    std::size_t next = 0;     // the next location to use
    std::size_t fetched = 0;  // locations before this one were fetched ahead or passed over
    std::deque<std::pair<std::size_t, std::future<SitemapRead>>> ahead;
};

SitemapStream::SitemapStream(std::string source, const FetchOptions& options, Fetcher& fetcher, unsigned ahead,
                             std::optional<SitemapRead> first)
    : source_(std::move(source)), options_(options), fetcher_(fetcher), ahead_(ahead), first_(std::move(first)) {
    count_.listed = 1;
}

// The reads still under way are waited for, by their futures.
SitemapStream::~SitemapStream() = default;

std::optional<Found> SitemapStream::next() {
    for (;;) {
        if (!started_) {
            started_ = true;
            read_before_.insert(source_);
            SitemapRead read = first_ ? std::move(*first_) : read_one_sitemap(source_, options_, fetcher_);
            if (std::optional<Found> error = enter(source_, 0, std::move(read))) return error;
            continue;
        }
        if (stack_.empty()) return std::nullopt;
        Frame& frame = *stack_.back();
        if (frame.next == frame.map.locations.size()) {
            stack_.pop_back();
            continue;
        }
        const std::size_t at = frame.next++;
        const std::string location = frame.map.locations[at];
        if (!is_listed_address(location)) {
            if (frame.map.index) ++count_.found;
            return Found{"", "sitemap " + shown_name(frame.source) + " lists '" + one_line(shown_address(location)) +
                                 "', which is not an http or https address"};
        }
        if (!frame.map.index) return Found{location, ""};
        std::optional<std::future<SitemapRead>> fetched;
        if (!frame.ahead.empty() && frame.ahead.front().first == at) {
            fetched = std::move(frame.ahead.front().second);
            frame.ahead.pop_front();
            --fetching_;
        }
        const int depth = frame.depth + 1;
        if (!read_before_.insert(location).second) {
            ++count_.read;
            continue;
        }
        fetch_ahead();
        SitemapRead read = fetched ? fetched->get() : read_one_sitemap(location, options_, fetcher_);
        if (std::optional<Found> error = enter(location, depth, std::move(read))) return error;
    }
}

std::optional<Found> SitemapStream::enter(const std::string& source, int depth, SitemapRead read) {
    ++count_.read;
    const auto fail = [&](std::string error) {
        ++count_.found;
        return Found{"", std::move(error)};
    };
    if (!read.error.empty()) return fail(std::move(read.error));
    if (read.map.index && depth >= kMaxIndexDepth) {
        return fail("cannot read sitemap " + shown_name(source) + ": a sitemap index more than " +
                    std::to_string(kMaxIndexDepth) + " indexes deep");
    }
    std::size_t sitemaps = 0;
    for (const std::string& location : read.map.locations) {
        if (read.map.index && is_listed_address(location)) ++sitemaps;
    }
    count_.listed += sitemaps;
    // A list's pages are found now; an index's errors as they come.
    if (!read.map.index) count_.found += read.map.locations.size();
    auto frame = std::make_unique<Frame>();
    frame->source = source;
    frame->map = std::move(read.map);
    frame->depth = depth;
    stack_.push_back(std::move(frame));
    return std::nullopt;
}

// Starts fetching the sitemaps to come, those of the innermost index first
// as they come first, until `ahead_` reads are under way or waiting to be
// used. A sitemap read before is passed over; one that turns out to be so
// later is fetched for nothing, but never used twice.
void SitemapStream::fetch_ahead() {
    for (auto f = stack_.rbegin(); f != stack_.rend() && fetching_ < ahead_; ++f) {
        Frame* frame = f->get();
        if (!frame->map.index) continue;
        frame->fetched = std::max(frame->fetched, frame->next);
        while (fetching_ < ahead_ && frame->fetched < frame->map.locations.size()) {
            const std::size_t at = frame->fetched++;
            const std::string& location = frame->map.locations[at];
            if (!is_listed_address(location) || read_before_.count(location) > 0) continue;
            frame->ahead.emplace_back(at, std::async(std::launch::async, [this, location] {
                                          Fetcher own;
                                          return read_one_sitemap(location, options_, own);
                                      }));
            ++fetching_;
        }
    }
}

std::vector<Found> read_sitemap(const std::string& source, const FetchOptions& options, Fetcher& fetcher) {
    SitemapStream stream(source, options, fetcher);
    std::vector<Found> found;
    while (std::optional<Found> f = stream.next()) found.push_back(std::move(*f));
    return found;
}

}  // namespace quorvel::input
