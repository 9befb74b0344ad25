// The HTML report of a page audit: one self-contained document that the
// command line writes to a file (--html) and the desktop program shows in its
// report window, saves and prints.
//
// The renderer is pure: no I/O, no GUI. The document it gives loads nothing
// (a Content-Security-Policy forbids every load, and it names no address),
// holds no script, and has a stylesheet for print. Everything that comes from
// a page or from the user (names, encodings, keywords, terms, cleaned text)
// is written as text: none of it can become markup, and bytes that are not
// UTF-8 are shown as U+FFFD.
#ifndef QUORVEL_REPORT_H
#define QUORVEL_REPORT_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/audit.h"

namespace quorvel::report {

// One page of the report.
struct Page {
    // The page as the user named it: a path, an address, "-" for standard
    // input. Any bytes.
    std::string_view name;
    // The encoding its bytes were decoded from, as the command line names
    // it: "GBK", "UTF-8", "Big5", …
    std::string_view encoding;
    const audit::PageAudit& audit;
};

// How much of a page's cleaned text the report shows, in bytes of UTF-8; the
// cut falls on a character boundary at or before it.
inline constexpr std::size_t kTextLimit = 200 * 1024;

// The whole report as one HTML document (UTF-8). With more than one page it
// opens with an overview: a row per page, a column per keyword, each cell the
// keyword's density marked by its band. Then, per page, its name, encoding,
// character count and leading terms and phrases, and per keyword the box's
// message, the band verdict, the spread of the occurrences through the text,
// the counts per region and the cleaned text (its first kTextLimit bytes)
// with the occurrences marked.
//
// `options` are those the audit ran with: the report states the band and the
// folding. One page with one keyword is the desktop window's report.
std::string render(std::span<const Page> pages, const audit::Options& options);

// Cuts the page's cleaned text down to what render() reads of it, a few bytes
// past kTextLimit; the report of the page stays the same, byte for byte.
void trim_to_shown(audit::PageAudit& page);

// The pages of a report as a caller gathers them, one by one: each keeps its
// name, encoding and audit, its text trimmed to what the report shows, so
// that a run over many big pages holds little until the report is written.
class PageList {
public:
    void add(std::string name, std::string encoding, audit::PageAudit audit);
    bool empty() const { return entries_.empty(); }
    // render() of the pages, in the order they were added.
    std::string render(const audit::Options& options) const;

private:
    struct Entry {
        std::string name;
        std::string encoding;
        audit::PageAudit audit;
    };
    std::vector<Entry> entries_;
};

}  // namespace quorvel::report

#endif
