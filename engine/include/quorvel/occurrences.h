// Where a keyword occurs in a text, for callers that need more than the
// count that measure() gives: the places themselves.
#ifndef QUORVEL_OCCURRENCES_H
#define QUORVEL_OCCURRENCES_H

#include <cstdint>
#include <functional>
#include <string_view>

namespace quorvel {

// Calls `found(offset)` for every place where the keyword starts in the text,
// in order, with the offset in UTF-16 code units from 0, and returns how many
// there were. The keyword is searched for exactly as measure() searches for
// it: its spaces removed, letters compared by Unicode simple case folding,
// overlapping occurrences all counted, and none for a keyword that is empty
// once its spaces are gone. Invalid UTF-8 in either input is read as measure()
// reads it, each stray byte one U+FFFD.
std::uint64_t find_occurrences(std::string_view text, std::string_view keyword,
                               const std::function<void(std::uint64_t)>& found);

}  // namespace quorvel

#endif
