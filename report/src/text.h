// A page's cleaned text as the report shows it: its beginning, with the
// keyword's occurrences marked.
#ifndef QUORVEL_REPORT_TEXT_H
#define QUORVEL_REPORT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::report {

// What of the text was shown.
struct ShownText {
    std::uint64_t units = 0;  // UTF-16 units shown
    bool cut = false;         // true when the text went on past the limit
};

// Appends the first `limit` bytes of `cleaned`, cut on a character boundary,
// as text, with <mark> around each occurrence: `positions` are UTF-16 offsets
// where occurrences `length` units long start. Occurrences that overlap are
// marked as one run; one that runs past the cut is marked up to the cut; an
// offset inside a character's surrogate pair starts the mark at the next
// character. Positions need not be in order.
ShownText append_marked_text(std::string& out, std::string_view cleaned, std::span<const std::uint64_t> positions,
                             std::uint64_t length, std::size_t limit);

}  // namespace quorvel::report

#endif
