#include "charts.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include <unicode/utf8.h>

#include "markup.h"
#include "quorvel/density.h"

namespace quorvel::report {

namespace {

// Spread chart geometry, in the SVG's own units.
constexpr std::uint64_t kSpreadLeft = 20;
constexpr std::uint64_t kSlot = 24;
constexpr std::uint64_t kBarWidth = 18;
constexpr std::uint64_t kBase = 128;  // the baseline's y, when the counts stand upright
constexpr std::uint64_t kTallest = 104;
constexpr std::uint64_t kAxisLabel = 35;     // the axis label's baseline, below the baseline
constexpr std::uint64_t kBelowBase = kAxisLabel + 9;  // room for its descenders
constexpr std::uint64_t kSpreadWidth = kSpreadLeft * 2 + kSlot * audit::kSlices;
// A count is written this far from its bar's top.
constexpr std::uint64_t kCountGap = 4;

// Terms chart geometry: sized for half the report's width, so that its type
// is not scaled down.
constexpr std::uint64_t kRow = 26;
constexpr std::uint64_t kLabelRight = 150;  // labels end here
constexpr std::uint64_t kBarLeft = 158;
constexpr std::uint64_t kLongestBar = 210;
constexpr std::uint64_t kTermsWidth = 460;
constexpr std::uint64_t kValueGap = 6;  // between a bar and its value
// The type sizes of the charts' values and of the terms' labels.
constexpr std::uint64_t kValueType = 12;
constexpr std::uint64_t kLabelType = 13;

void attr(std::string& out, std::string_view name, std::uint64_t value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_number(out, value);
    out += '"';
}

// Columns a character takes in a label: two for wide East Asian characters.
std::size_t columns(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x1F300;
    return wide ? 2 : 1;
}

// Walks the characters of `valid` (UTF-8): each(c, offset, bytes).
template <class Each>
void each_character(std::string_view valid, Each each) {
    const auto length = static_cast<std::int32_t>(valid.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(valid.data(), i, length, c);
        each(static_cast<char32_t>(c < 0 ? 0xFFFD : c), static_cast<std::size_t>(at), static_cast<std::size_t>(i - at));
    }
}

// A character's width in tenths of a unit, in type of `size` units, taken
// wide enough for any of the fonts the report names: a wide character is a
// square, any other as wide as a digit of a wide font.
std::uint64_t tenths(char32_t c, std::uint64_t size) { return columns(c) == 2 ? 10 * size : 6 * size; }

// The width of `valid` (UTF-8) in type of `size` units.
std::uint64_t text_width(std::string_view valid, std::uint64_t size) {
    std::uint64_t t = 0;
    each_character(valid, [&](char32_t c, std::size_t, std::size_t) { t += tenths(c, size); });
    return (t + 9) / 10;
}

// `valid` (UTF-8) as a term's label no wider than `room`: cut with "…" at
// the end when it is longer.
std::string shorten(std::string_view valid, std::uint64_t room) {
    if (text_width(valid, kLabelType) <= room) return std::string(valid);
    // "…" is a square in some of the fonts.
    const std::uint64_t budget = room * 10 - 10 * kLabelType;
    std::uint64_t used = 0;
    std::size_t keep = 0;  // bytes of the characters that fit with room for "…"
    bool full = false;
    each_character(valid, [&](char32_t c, std::size_t at, std::size_t n) {
        used += tenths(c, kLabelType);
        if (used > budget) full = true;
        if (!full) keep = at + n;
    });
    return std::string(valid.substr(0, keep)) + "\u2026";
}

}  // namespace

void append_spread_chart(std::string& out, const std::array<std::uint64_t, audit::kSlices>& spread) {
    const std::uint64_t most = *std::max_element(spread.begin(), spread.end());
    // A count stands upright over its bar while it is narrower than the
    // bar's slot; a longer one (a keyword met thousands of times) stands on
    // end, reading upwards, and the chart grows taller by what the longest
    // needs over the tallest bar, so that no two counts run into each other.
    std::string widest;
    append_number(widest, most);
    const std::uint64_t count_width = text_width(widest, kValueType);
    const bool upright = count_width + 2 <= kSlot;
    const std::uint64_t above = upright ? 0 : std::max<std::uint64_t>(count_width + kCountGap + 2, kBase - kTallest) -
                                                  (kBase - kTallest);
    const std::uint64_t base = kBase + above;
    out += "<svg class=\"chart spread\" viewBox=\"0 0 ";
    append_number(out, kSpreadWidth);
    out += ' ';
    append_number(out, base + kBelowBase);
    out += "\" role=\"img\"><title>出现位置分布：全文等分为 ";
    append_number(out, audit::kSlices);
    out += " 段，每段的出现次数</title>";
    // Guides at the top and the middle of the scale.
    for (const std::uint64_t y : {base - kTallest, base - kTallest / 2}) {
        out += "<line class=\"guide\"";
        attr(out, "x1", kSpreadLeft);
        attr(out, "x2", kSpreadWidth - kSpreadLeft);
        attr(out, "y1", y);
        attr(out, "y2", y);
        out += "/>";
    }
    for (std::size_t s = 0; s < spread.size(); ++s) {
        const std::uint64_t count = spread[s];
        const std::uint64_t x = kSpreadLeft + s * kSlot + (kSlot - kBarWidth) / 2;
        if (count > 0) {
            const std::uint64_t h = std::max<std::uint64_t>(2, (count * kTallest + most / 2) / most);
            out += "<rect class=\"bar\"";
            attr(out, "x", x);
            attr(out, "y", base - h);
            attr(out, "width", kBarWidth);
            attr(out, "height", h);
            out += upright ? "/><text class=\"count\"" : "/><text class=\"count turned\"";
            if (upright) {
                attr(out, "x", x + kBarWidth / 2);
                attr(out, "y", base - h - kCountGap);
            } else {
                // Turned about the point where it starts, with its middle
                // on the bar's middle.
                const std::uint64_t cx = x + kBarWidth / 2 + 4;
                const std::uint64_t cy = base - h - kCountGap;
                attr(out, "x", cx);
                attr(out, "y", cy);
                out += " transform=\"rotate(-90 ";
                append_number(out, cx);
                out += ' ';
                append_number(out, cy);
                out += ")\"";
            }
            out += '>';
            append_number(out, count);
            out += "</text>";
        }
    }
    out += "<line class=\"axis\"";
    attr(out, "x1", kSpreadLeft);
    attr(out, "x2", kSpreadWidth - kSpreadLeft);
    attr(out, "y1", base);
    attr(out, "y2", base);
    out += "/>";
    // The text's start, quarters and end under the slices' edges.
    for (std::uint64_t q = 0; q <= 4; ++q) {
        const std::uint64_t x = kSpreadLeft + q * kSlot * audit::kSlices / 4;
        out += "<line class=\"axis\"";
        attr(out, "x1", x);
        attr(out, "x2", x);
        attr(out, "y1", base);
        attr(out, "y2", base + 5);
        out += "/><text class=\"tick\"";
        attr(out, "x", x);
        attr(out, "y", base + 19);
        out += '>';
        append_number(out, q * 25);
        out += "%</text>";
    }
    out += "<text class=\"axis-label\"";
    attr(out, "x", kSpreadWidth / 2);
    attr(out, "y", base + kAxisLabel);
    out += ">在清理后文本中的位置 position in the cleaned text</text></svg>";
}

void append_terms_chart(std::string& out, std::span<const audit::Term> terms) {
    std::uint64_t most = 0;
    std::uint64_t widest_value = 0;
    std::vector<std::string> values;
    values.reserve(terms.size());
    for (const auto& t : terms) {
        most = std::max(most, t.count);
        std::string& v = values.emplace_back();
        append_number(v, t.count);
        v += " 次 · ";
        v += format_density(t.density_tenths);
        v += '%';
        widest_value = std::max(widest_value, text_width(v, kValueType));
    }
    // The longest bar leaves room for the widest value after it.
    const std::uint64_t room = kTermsWidth - kBarLeft - kValueGap;
    const std::uint64_t longest = std::min(kLongestBar, room > widest_value ? room - widest_value : 0);
    out += "<svg class=\"chart terms\" viewBox=\"0 0 ";
    append_number(out, kTermsWidth);
    out += ' ';
    append_number(out, terms.size() * kRow + 4);
    out += "\" role=\"img\"><title>出现最多的词语及其次数和密度</title>";
    for (std::size_t r = 0; r < terms.size(); ++r) {
        const audit::Term& t = terms[r];
        const std::uint64_t top = r * kRow + 2;
        const std::uint64_t middle = top + kRow / 2 + 5;  // text baseline
        const std::uint64_t w = most == 0 ? 0 : std::max<std::uint64_t>(2, (t.count * longest + most / 2) / most);
        const std::string valid = to_valid_utf8(t.term);
        out += "<g><title>";
        append_text(out, valid);
        out += "</title><text class=\"label\"";
        attr(out, "x", kLabelRight);
        attr(out, "y", middle);
        out += '>';
        append_text(out, shorten(valid, kLabelRight - 2));
        out += "</text><rect class=\"bar\"";
        attr(out, "x", kBarLeft);
        attr(out, "y", top + 4);
        attr(out, "width", w);
        attr(out, "height", kRow - 8);
        out += "/><text class=\"value\"";
        attr(out, "x", kBarLeft + w + kValueGap);
        attr(out, "y", middle);
        out += '>';
        out += values[r];
        out += "</text></g>";
    }
    out += "</svg>";
}

}  // namespace quorvel::report
