// The places where a keyword occurs. The text and the keyword are read as
// code points, each folded on its own (simple case folding: one code point
// for one), and the folded keyword is found in the folded text by the
// Knuth-Morris-Pratt automaton, which reads each code point a bounded number
// of times and finds every start, overlapping ones included.
#include "quorvel/occurrences.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "quorvel/density.h"

namespace quorvel {
namespace {

char32_t fold(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// Calls visit(code point, its length in UTF-16 units) for each character of
// valid UTF-8.
template <class Visit>
void for_each_char(std::string_view valid, Visit visit) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(valid.data());
    const auto n = static_cast<std::int32_t>(valid.size());
    for (std::int32_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            visit(static_cast<char32_t>(s[i]), 1u);
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT_UNSAFE(s, i, c);
        visit(static_cast<char32_t>(c), static_cast<unsigned>(U16_LENGTH(c)));
    }
}

std::uint64_t find_in_valid(std::string_view text, std::string_view keyword,
                            const std::function<void(std::uint64_t)>& found) {
    std::vector<char32_t> needle;
    for_each_char(keyword, [&needle](char32_t c, unsigned) {
        if (c != ' ') needle.push_back(fold(c));
    });
    if (needle.empty()) return 0;

    // border[k]: length of the longest proper border of needle[0, k).
    const std::size_t m = needle.size();
    std::vector<std::size_t> border(m + 1, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle[i] != needle[k]) k = border[k];
        if (needle[i] == needle[k]) ++k;
        border[i + 1] = k;
    }

    // The UTF-16 offsets at which the last m characters start, in a ring, so
    // that a match's start is known when its last character is read.
    std::vector<std::uint64_t> starts(m, 0);
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
    std::size_t read = 0;
    std::size_t k = 0;
    for_each_char(text, [&](char32_t c, unsigned units) {
        starts[read % m] = offset;
        ++read;
        offset += units;
        const char32_t f = fold(c);
        while (k > 0 && f != needle[k]) k = border[k];
        if (f == needle[k]) ++k;
        if (k == m) {
            ++count;
            found(starts[(read - m) % m]);
            k = border[m];
        }
    });
    return count;
}

}  // namespace

std::uint64_t find_occurrences(std::string_view text, std::string_view keyword,
                               const std::function<void(std::uint64_t)>& found) {
    std::string valid_text;
    if (first_invalid_utf8(text) != std::string_view::npos) {
        valid_text = to_valid_utf8(text);
        text = valid_text;
    }
    std::string valid_keyword;
    if (first_invalid_utf8(keyword) != std::string_view::npos) {
        valid_keyword = to_valid_utf8(keyword);
        keyword = valid_keyword;
    }
    return find_in_valid(text, keyword, found);
}

}  // namespace quorvel
