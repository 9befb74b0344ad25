// A literal, slow model of the density check, used only as an oracle that the
// fast engine is compared with. It follows the check one stage at a time on a
// string of code points, with plain "find from position p" searches and plain
// replace loops. It shares no code with the engine.
#ifndef QUORVEL_REFERENCE_MODEL_H
#define QUORVEL_REFERENCE_MODEL_H

#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

// The same things a check gives: the cleaned text (UTF-8) and the outcome.
// When the keyword is refused or empty, occurrences and density_tenths are 0.
struct Result {
    std::string text;
    std::uint64_t characters = 0;
    std::uint64_t keyword_length = 0;
    std::uint64_t occurrences = 0;
    std::uint64_t density_tenths = 0;
    bool refused = false;
    std::string message;
    std::string caption;
};

// Runs the whole check on a source and keyword given as UTF-8; each byte that
// is not part of a well-formed UTF-8 sequence reads as one U+FFFD.
Result check(std::string_view source, std::string_view keyword);

}  // namespace reference

#endif
