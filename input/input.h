// Reading a page file (or standard input) and turning it into UTF-8 text.
#ifndef QUORVEL_INPUT_INPUT_H
#define QUORVEL_INPUT_INPUT_H

#include <cstdint>
#include <string>

#include "encoding.h"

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

}  // namespace quorvel::input

#endif
