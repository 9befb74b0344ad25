// The density check: strips a page's source down to its visible text and
// measures how dense a keyword is in it.
//
// The engine is pure: no I/O, no globals that change, no exceptions for any
// input. Both inputs are UTF-8. Bytes that are not part of a well-formed UTF-8
// sequence never crash it and never cause a read out of bounds: each such byte
// is read as one U+FFFD REPLACEMENT CHARACTER (so it counts as one character,
// and comes out as U+FFFD in the cleaned text).
//
// Lengths count UTF-16 code units, as the page's text fields count them: a
// character outside the Basic Multilingual Plane counts 2.
//
// Letters are matched without regard to case (Unicode simple case folding)
// in every search after the first normalisation pass.
#ifndef QUORVEL_DENSITY_H
#define QUORVEL_DENSITY_H

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

struct Outcome {
    // True when the keyword is longer than the cleaned text: nothing is
    // counted, `text` is empty and the message is the refusal.
    bool refused = false;
    // The cleaned text (valid UTF-8, no spaces, no line breaks, no "<").
    std::string text;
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

// Runs the check on a page source and a keyword. Takes the source by value so
// that a caller who moves it in lets the engine work in its buffer.
Outcome check(std::string source, std::string_view keyword);

// The density as written in the box: "150", "44.4", "0.5", "0".
std::string format_density(std::uint64_t tenths);

// The input with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD (EF BF BD). Valid input comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);

// Offset of the first byte that is not part of a well-formed UTF-8 sequence,
// or std::string_view::npos when the input is valid.
std::size_t first_invalid_utf8(std::string_view bytes);

}  // namespace quorvel

#endif
