// Reading a page file (or standard input) and turning it into UTF-8 text.
#ifndef QUORVEL_INPUT_INPUT_H
#define QUORVEL_INPUT_INPUT_H

#include <string>

#include "encoding.h"

namespace quorvel::input {

// A page ready for the check, or why it could not be read.
struct Page {
    bool ok = false;
    std::string text;   // UTF-8
    std::string error;  // what went wrong, naming the file; empty when ok
};

// Reads all of the file at `path` ("-" for standard input). Returns false and
// sets `error` (the system's reason) when it cannot be read.
bool read_all(const std::string& path, std::string& bytes, std::string& error);

// Reads a page and decodes it in the encoding sniff_encoding finds, given
// `encoding` (nullptr when none was named). Bytes that do not decode are an
// error that names the file and the byte offset.
Page load_page(const std::string& path, const Encoding* encoding);

}  // namespace quorvel::input

#endif
