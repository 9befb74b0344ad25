// The density check: strips a page's source down to its visible text and
// measures how dense a keyword is in it.
//
// The engine is pure: no I/O, no globals that change, no exceptions for any
// input (short of running out of memory). Both inputs are UTF-8. Bytes that
// are not part of a well-formed UTF-8 sequence never crash it and never cause
// a read out of bounds: each such byte is read as one U+FFFD REPLACEMENT
// CHARACTER, so it counts as one character and comes out as U+FFFD (EF BF BD)
// in the cleaned text.
//
// Lengths count UTF-16 code units, as the page's text fields count them: a
// character outside the Basic Multilingual Plane counts 2.
//
// The first pass (spaces, entities, line breaks, quotes) matches case
// exactly; every later search matches letters without regard to case, by
// Unicode simple case folding: "Ａ" matches "ａ", "Σ" matches "σ", "Д"
// matches "д"; Chinese characters have no case.
//
// Every stage runs in time and memory linear in the input.
#ifndef QUORVEL_DENSITY_H
#define QUORVEL_DENSITY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// What a check tells the user.
struct Outcome {
    // True when the keyword is longer than the cleaned text: nothing is
    // counted, and the message is the refusal.
    bool refused = false;
    // Length of the cleaned text in UTF-16 code units.
    std::uint64_t characters = 0;
    // Length of the keyword with its spaces removed, in UTF-16 code units.
    std::uint64_t keyword_length = 0;
    // Occurrences of the keyword in the cleaned text, overlaps included.
    // Meaningful only when counted() is true.
    std::uint64_t occurrences = 0;
    // The density in tenths of a percent (44.4 % is 444). Meaningful only
    // when counted() is true.
    std::uint64_t density_tenths = 0;
    // The box's text and caption, exactly as shown to the user.
    std::string message;
    std::string caption;

    // True when a keyword was given and the text was long enough to count it.
    bool counted() const { return !refused && keyword_length > 0; }
};

// Strips a page's source down to the text that is counted: removes spaces,
// "&nbsp;", "&gt;", "&lt;", tabs, line breaks and double quotes; puts the
// contents of the meta keywords and description in front; removes script
// blocks, server blocks and tags. The result is valid UTF-8 and holds no
// space, no line break and no "<". Takes the source by value so that a caller
// who moves it in lets the cleaning work in its buffer.
std::string clean(std::string source);

// Counts a keyword in a text that clean() produced and words the result. The
// keyword is searched for with its spaces removed, the same string whose
// length is measured: the cleaned text never holds a space.
Outcome measure(std::string_view cleaned, std::string_view keyword);

// A whole check: the cleaned text and what measuring the keyword in it gives.
// When the outcome is a refusal, the text is still the cleaned text; the
// page leaves its result field unchanged in that case.
struct Check {
    std::string text;
    Outcome outcome;
};
Check check(std::string source, std::string_view keyword);

// The density as written in the box: "150", "44.4", "0.5", "0".
std::string format_density(std::uint64_t tenths);

// The input with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD (EF BF BD). Valid input comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);

// Offset of the first byte that is not part of a well-formed UTF-8 sequence,
// or std::string_view::npos when the input is valid.
std::size_t first_invalid_utf8(std::string_view bytes);

// Length in UTF-16 code units of UTF-8 text, invalid bytes counting one each.
std::uint64_t utf16_length(std::string_view text);

}  // namespace quorvel

#endif
