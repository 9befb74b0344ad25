// Reading a page, from a file, standard input or an address, and turning it
// into UTF-8 text.
#ifndef QUORVEL_INPUT_INPUT_H
#define QUORVEL_INPUT_INPUT_H

#include <cstdint>
#include <string>

#include "encoding.h"
#include "fetch.h"

namespace quorvel::input {

// A page ready for the check, or why it could not be read.
struct Page {
    bool ok = false;
    std::string text;   // UTF-8
    std::string error;  // what went wrong, naming the file; empty when ok
    // The encoding the text was decoded from; null when not ok.
    const Encoding* encoding = nullptr;
};

// How to read pages.
struct PageOptions {
    // The encoding the user named; nullptr to find it from the page.
    const Encoding* encoding = nullptr;
    // The most a page may hold, in megabytes of 1,000,000 bytes; 0 for no
    // limit. Reading stops as soon as a page is known to be larger.
    std::uint64_t max_size_mb = 0;
    // How to fetch pages by address; its own size limit applies to them.
    FetchOptions fetch;
};

// Makes sure that descriptors 0, 1 and 2 are open before any file is, so
// that no page file takes the place of a standard stream the program was
// started without. A closed one is opened on /dev/null the wrong way round,
// so that using it fails as a closed one does: reading standard input or
// writing to standard output gives "Bad file descriptor". Call it first.
void hold_standard_streams();

// Reads all of the file at `path` ("-" for standard input), up to
// `max_size_mb` megabytes when that is not 0. Returns false and sets `error`
// (the system's reason, or "too large: …") when it cannot be read.
bool read_all(const std::string& path, std::string& bytes, std::string& error, std::uint64_t max_size_mb = 0);

// Reads a page and decodes it in the encoding sniff_encoding finds, given
// the encoding the user named. Bytes that do not decode are an error that
// names the file and the byte offset.
Page load_page(const std::string& path, const PageOptions& options);

// Fetches a page by its address with `fetcher` and decodes it as
// load_page does, the charset of the Content-Type header coming after a
// byte-order mark and the encoding the user named, before the page's own
// declaration. A failed fetch is an error that names the address (as
// shown_address shows it) and the reason.
Page load_address(const std::string& address, const PageOptions& options, Fetcher& fetcher);

// The same with a Fetcher of its own, for a single page: from any thread.
Page load_address(const std::string& address, const PageOptions& options);

}  // namespace quorvel::input

#endif
