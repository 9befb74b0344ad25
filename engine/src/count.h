// Counting a keyword in the cleaned text.
#ifndef QUORVEL_ENGINE_COUNT_H
#define QUORVEL_ENGINE_COUNT_H

#include <cstdint>
#include <string_view>

namespace quorvel {

// Number of positions where `keyword` starts in `text`, letters compared
// without regard to case; overlapping occurrences all count ("aa" occurs 3
// times in "aaaa"). Both are valid UTF-8; the keyword is not empty.
std::uint64_t count_folded(std::string_view text, std::string_view keyword);

}  // namespace quorvel

#endif
