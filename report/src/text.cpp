#include "text.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "markup.h"
#include "quorvel/density.h"

namespace quorvel::report {

namespace {

bool is_tail(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the text is cut: at `limit`, unless a well-formed character runs
// across it, then at that character's start. A byte that is not part of one
// is a character of its own, so the text may be cut on either side of it.
std::size_t cut_point(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t start = limit;
    for (int k = 0; k < 3 && start > 0 && is_tail(text[start]); ++k) --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const bool across = start < limit && start + n > limit && start + n <= text.size() &&
                        first_invalid_utf8(text.substr(start, n)) == std::string_view::npos;
    return across ? start : limit;
}

// The occurrences as [start, end) runs of UTF-16 units, in order, those that
// overlap joined. Runs that only touch stay apart, so that "aa" found twice
// in "aaaa" shows as two marks.
std::vector<std::pair<std::uint64_t, std::uint64_t>> runs(std::span<const std::uint64_t> positions,
                                                          std::uint64_t length) {
    std::vector<std::uint64_t> starts(positions.begin(), positions.end());
    if (!std::is_sorted(starts.begin(), starts.end())) std::sort(starts.begin(), starts.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    for (const std::uint64_t s : starts) {
        const std::uint64_t e = s > kMax - length ? kMax : s + length;
        if (!out.empty() && s < out.back().second) {
            out.back().second = std::max(out.back().second, e);
        } else {
            out.emplace_back(s, e);
        }
    }
    return out;
}

}  // namespace

ShownText append_marked_text(std::string& out, std::string_view cleaned, std::span<const std::uint64_t> positions,
                             std::uint64_t length, std::size_t limit) {
    ShownText shown;
    const std::size_t cut = cut_point(cleaned, limit);
    shown.cut = cut < cleaned.size();
    // Offsets count each byte that is not UTF-8 as one unit, as U+FFFD does.
    std::string repaired;
    std::string_view text = cleaned.substr(0, cut);
    if (first_invalid_utf8(text) != std::string_view::npos) {
        repaired = to_valid_utf8(text);
        text = repaired;
    }

    std::size_t i = 0;        // byte offset in text
    std::uint64_t unit = 0;   // UTF-16 offset of text[i]
    const auto advance = [&](std::uint64_t target) {
        while (i < text.size() && unit < target) {
            const auto b = static_cast<unsigned char>(text[i]);
            const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            unit += n == 4 ? 2 : 1;
            i += n;
        }
    };
    std::size_t written = 0;
    if (length > 0) {
        for (const auto& [start, end] : runs(positions, length)) {
            advance(start);
            if (i >= text.size()) break;
            const std::size_t from = i;
            advance(end);
            if (i == from) continue;  // nothing but the second half of a pair
            append_text(out, text.substr(written, from - written));
            out += "<mark>";
            append_text(out, text.substr(from, i - from));
            out += "</mark>";
            written = i;
        }
    }
    append_text(out, text.substr(written));
    shown.units = unit + utf16_length(text.substr(i));
    return shown;
}

}  // namespace quorvel::report
