// Case-insensitive matching by Unicode simple case folding.
#ifndef QUORVEL_ENGINE_FOLD_H
#define QUORVEL_ENGINE_FOLD_H

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::fold {

// Simple case fold of one code point.
char32_t fold(char32_t c);

// Appends the simple case fold of valid UTF-8 text to out.
void append_folded(std::string_view valid, std::string& out);

// If the valid UTF-8 text starting at `text` matches `pattern` ignoring case,
// returns how many bytes of text the match covers; otherwise 0. `pattern` is
// ASCII and already folded (lower case). The text may be shorter than the
// pattern; nothing past its end is read.
std::size_t match_ascii(std::string_view text, std::string_view pattern);

// The most bytes of text that match_ascii can cover for a pattern of n bytes.
constexpr std::size_t max_match_bytes(std::size_t n) { return 4 * n; }

}  // namespace quorvel::fold

#endif
