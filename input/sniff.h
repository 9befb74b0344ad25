// Finding a page's encoding from its bytes, as a browser does before it has
// any other word on it.
#ifndef QUORVEL_INPUT_SNIFF_H
#define QUORVEL_INPUT_SNIFF_H

#include <cstddef>
#include <string_view>

#include "encoding.h"

namespace quorvel::input {

// How a page's encoding was found.
struct Sniffed {
    const Encoding* encoding;
    std::size_t bom_length = 0;  // bytes of byte-order mark to skip; 0 when there is none
};

// A byte-order mark wins, as it does in browsers; else `named`, an encoding
// the user named, when given; else `transport`, the encoding the server's
// Content-Type header gives, when given; else a charset declared by a meta
// element in the first 1024 bytes; else UTF-8.
Sniffed sniff_encoding(std::string_view bytes, const Encoding* named = nullptr, const Encoding* transport = nullptr);

}  // namespace quorvel::input

#endif
