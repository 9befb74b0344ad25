// ASCII tests and case folding, as HTML and encoding labels use them: only the
// 128 ASCII characters count, whatever the bytes around them.
#ifndef QUORVEL_INPUT_ASCII_H
#define QUORVEL_INPUT_ASCII_H

#include <string_view>

namespace quorvel::input::ascii {

// HTML's white space: tab, line feed, form feed, carriage return, space.
constexpr bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// `s` without the white space at either end.
constexpr std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Whether `s` holds `lower_word` at `at`, letters compared without regard to
// case; `lower_word` is in lower case.
constexpr bool starts_with_folded(std::string_view s, std::size_t at, std::string_view lower_word) {
    if (at > s.size() || s.size() - at < lower_word.size()) return false;
    for (std::size_t k = 0; k < lower_word.size(); ++k) {
        if (lower(s[at + k]) != lower_word[k]) return false;
    }
    return true;
}

}  // namespace quorvel::input::ascii

#endif
