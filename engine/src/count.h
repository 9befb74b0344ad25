// Counting a keyword in the cleaned text.
#ifndef QUORVEL_ENGINE_COUNT_H
#define QUORVEL_ENGINE_COUNT_H

#include <cstdint>
#include <string_view>

namespace quorvel {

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
Tally tally(std::string_view text, std::string_view keyword);

}  // namespace quorvel

#endif
