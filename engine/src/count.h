// Counting a keyword in the cleaned text.
#ifndef QUORVEL_ENGINE_COUNT_H
#define QUORVEL_ENGINE_COUNT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernels.h"

namespace quorvel::count {

// What measuring a keyword takes from the text, in one pass over it.
struct Tally {
    // Length of the text in UTF-16 code units.
    std::uint64_t units = 0;
    // Number of positions where the keyword starts in the text, letters
    // compared without regard to case; overlapping occurrences all count
    // ("aa" occurs 3 times in "aaaa"). 0 for an empty keyword.
    std::uint64_t occurrences = 0;
};

// Both are valid UTF-8.
Tally tally(const Kernels& kernels, std::string_view text, std::string_view keyword);

// The searchers and byte tests the counter's kernels work with (count.cpp).
class ExactSearcher;
class CaselessSearcher;
class ByteSet;
class FoldingOntoAscii;

// Whether a text holds a byte of a set, and its length in UTF-16 units.
struct ByteScan {
    bool any = false;
    std::uint64_t units = 0;
};

// The kernels behind Kernels::count_exact and Kernels::count_caseless (the
// matches of the searcher's needle that lie wholly inside p[0, n), n being
// at least the needle's length), Kernels::scan_bytes, and
// Kernels::holds_folding_onto_ascii (whether a text of whole characters holds
// a character outside ASCII that folds onto a byte of the ASCII needle).
namespace portable {
std::uint64_t count_exact(const ExactSearcher& searcher, const char* p, std::size_t n);
std::uint64_t count_caseless(const CaselessSearcher& searcher, const char* p, std::size_t n);
ByteScan scan_bytes(const ByteSet& set, std::string_view text);
bool holds_folding_onto_ascii(const FoldingOntoAscii& folding, std::string_view text);
}  // namespace portable
namespace avx2 {
std::uint64_t count_exact(const ExactSearcher& searcher, const char* p, std::size_t n);
std::uint64_t count_caseless(const CaselessSearcher& searcher, const char* p, std::size_t n);
ByteScan scan_bytes(const ByteSet& set, std::string_view text);
bool holds_folding_onto_ascii(const FoldingOntoAscii& folding, std::string_view text);
}  // namespace avx2

}  // namespace quorvel::count

#endif
