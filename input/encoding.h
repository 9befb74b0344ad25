// Working out a page file's encoding and decoding it to UTF-8.
#ifndef QUORVEL_INPUT_ENCODING_H
#define QUORVEL_INPUT_ENCODING_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::input {

// The encoding that a label names ("gb2312" names "GBK", "latin1" names
// "windows-1252"), ignoring case and surrounding white space; nullopt for a
// label no encoding has.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// How a file's encoding was found.
struct Sniffed {
    std::string_view encoding;  // an encoding name as encoding_for_label gives
    std::size_t bom_length = 0;  // bytes of byte-order mark to skip
};

// A byte-order mark wins; else a charset declared by a meta element in the
// first 1024 bytes; else UTF-8.
Sniffed sniff_encoding(std::string_view bytes);

// The result of decoding: the UTF-8 text, or where and why it failed.
struct Decoded {
    bool ok = false;
    std::string text;
    std::size_t error_offset = 0;  // byte offset in the input of the first bad byte
    std::string error;             // what went wrong
};

// Decodes bytes in the named encoding (an encoding_for_label name) to UTF-8.
// Consumes `bytes` so that a large input is not held twice when it is
// already UTF-8. Bytes that do not decode are an error, not replaced.
Decoded decode(std::string bytes, std::string_view encoding);

}  // namespace quorvel::input

#endif
