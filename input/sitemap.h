// Reading sitemaps (https://www.sitemaps.org/protocol.html): the pages a
// site lists for crawlers, and sitemap indexes, which list sitemaps.
#ifndef QUORVEL_INPUT_SITEMAP_H
#define QUORVEL_INPUT_SITEMAP_H

#include <cstdint>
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

// The pages that the sitemap at `source`, an address or a file, lists, in
// its order; a sitemap index is followed to the sitemaps it lists, in
// order, each read once, up to three indexes deep. Each file or address is
// at most `options.max_size_mb` megabytes. Every location must be an http
// or https address, without spaces or control characters. What cannot be
// read or fetched, is not a sitemap, or lists something else is an error in
// its place in the order, naming it; each error is one line.
std::vector<Found> read_sitemap(const std::string& source, const FetchOptions& options, Fetcher& fetcher);

}  // namespace quorvel::input

#endif
