// Case-insensitive matching by Unicode simple case folding.
#ifndef QUORVEL_ENGINE_FOLD_H
#define QUORVEL_ENGINE_FOLD_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kernels.h"

namespace quorvel::fold {

// An ASCII byte with 'A'..'Z' in lower case; every other byte as it is.
constexpr unsigned char lower_ascii(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// Simple case fold of one code point.
char32_t fold(char32_t c);

// Folding never makes text more than this many times longer: ASCII folds to
// ASCII, and a longer character to at most four bytes.
constexpr std::size_t kMaxGrowth = 2;

// The kernels behind Kernels::fold_into: writes the simple case fold of
// valid UTF-8 text to out, which has room for kMaxGrowth * valid.size()
// bytes, and returns how many bytes it wrote.
namespace portable {
std::size_t fold_into(std::string_view valid, char* out);
}
namespace avx2 {
std::size_t fold_into(std::string_view valid, char* out);
}

// Appends the simple case fold of valid UTF-8 text to out.
void append_folded(const Kernels& kernels, std::string_view valid, std::string& out);

// The characters below U+10000, other than c, whose simple fold is c, as
// pairs (c, character). Characters from U+10000 on are not listed: callers
// treat every one of them as one that may fold.
std::span<const std::pair<char32_t, char32_t>> others_folding_to(char32_t c);

// If the valid UTF-8 text starting at `text` matches `pattern` ignoring case,
// returns how many bytes of text the match covers; otherwise 0. `pattern` is
// ASCII and already folded (lower case). The text may be shorter than the
// pattern; nothing past its end is read.
std::size_t match_ascii(std::string_view text, std::string_view pattern);

// The most bytes of text that match_ascii can cover for a pattern of n bytes.
constexpr std::size_t max_match_bytes(std::size_t n) { return 4 * n; }

}  // namespace quorvel::fold

#endif
