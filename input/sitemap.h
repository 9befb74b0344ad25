// Reading sitemaps (https://www.sitemaps.org/protocol.html): the pages a
// site lists for crawlers, and sitemap indexes, which list sitemaps.
#ifndef QUORVEL_INPUT_SITEMAP_H
#define QUORVEL_INPUT_SITEMAP_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fetch.h"
#include "found.h"

namespace quorvel::input {

// The locations one sitemap document lists, in its order.
struct Sitemap {
    bool ok = false;
    // True for a sitemap index, whose locations are sitemaps; false for a
    // list of pages.
    bool index = false;
    std::vector<std::string> locations;
    // Why the document is not a sitemap, without its name: "not well-formed
    // XML at line 3: …", "the root element is <html>, not <urlset> or
    // <sitemapindex>".
    std::string error;
};

// Parses a sitemap or a sitemap index with libxml2: the text of each <loc>
// of each <url> or <sitemap>, white space around it removed. Bytes that
// start as gzip does are uncompressed first, to at most `max_size_mb`
// megabytes. No network access and no entity of a document type is
// expanded. Call it first from one thread (libxml2 sets itself up then).
Sitemap parse_sitemap(const std::string& bytes, std::uint64_t max_size_mb);

// A sitemap read or fetched and parsed, or why it could not be: "cannot
// fetch sitemap ADDRESS: …", "cannot read sitemap FILE: …".
struct SitemapRead {
    Sitemap map;
    std::string error;
};

// Reads the sitemap at `source`, an address or a file ("-": standard
// input), of at most `options.max_size_mb` megabytes.
SitemapRead read_one_sitemap(const std::string& source, const FetchOptions& options, Fetcher& fetcher);

// How far a SitemapStream is, for a progress line: written by the thread
// that calls next(), read by any.
struct SitemapCount {
    // Sitemaps listed so far (the first included), and those of them read,
    // or passed over when read before.
    std::atomic<std::size_t> listed{0};
    std::atomic<std::size_t> read{0};
    // Pages and errors found so far, given by next() or yet to be.
    std::atomic<std::size_t> found{0};
};

// The pages that the sitemap at `source`, an address or a file, lists, in
// its order, found one at a time; a sitemap index is followed to the
// sitemaps it lists, in order, each read once, up to three indexes deep.
// Each file or address is at most `options.max_size_mb` megabytes. Every
// location must be an http or https address, without spaces or control
// characters. What cannot be read or fetched, is not a sitemap, or lists
// something else is an error in its place in the order, naming it; each
// error is one line.
//
// With `ahead` above 0, up to that many of the sitemaps an index lists
// after the one in use are fetched in advance, each on a thread of its
// own, so that one slow to answer holds up only the pages after it.
// Otherwise each is read when its turn comes. The source itself is read by
// the first next(), unless `first` gives it already read.
class SitemapStream {
public:
    SitemapStream(std::string source, const FetchOptions& options, Fetcher& fetcher, unsigned ahead = 0,
                  std::optional<SitemapRead> first = std::nullopt);
    ~SitemapStream();
    SitemapStream(const SitemapStream&) = delete;
    SitemapStream& operator=(const SitemapStream&) = delete;

    // The next page or error, or none after the last. Not for two threads
    // at once.
    std::optional<Found> next();

    const SitemapCount& count() const { return count_; }

private:
    struct Frame;

    std::optional<Found> enter(const std::string& source, int depth, SitemapRead read);
    void fetch_ahead();

    std::string source_;
    const FetchOptions options_;
    Fetcher& fetcher_;
    unsigned ahead_;
    std::optional<SitemapRead> first_;
    bool started_ = false;
    std::vector<std::unique_ptr<Frame>> stack_;
    std::set<std::string> read_before_;
    unsigned fetching_ = 0;  // reads started ahead and not yet used
    SitemapCount count_;
};

// All the pages and errors of a SitemapStream that fetches nothing ahead.
std::vector<Found> read_sitemap(const std::string& source, const FetchOptions& options, Fetcher& fetcher);

}  // namespace quorvel::input

#endif
