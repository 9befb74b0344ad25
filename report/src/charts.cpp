#include "charts.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "markup.h"
#include "quorvel/density.h"

namespace quorvel::report {

namespace {

// Spread chart geometry, in the SVG's own units.
constexpr std::uint64_t kSpreadLeft = 20;
constexpr std::uint64_t kSlot = 24;
constexpr std::uint64_t kBarWidth = 18;
constexpr std::uint64_t kBase = 128;  // the baseline's y
constexpr std::uint64_t kTallest = 104;
constexpr std::uint64_t kAxisLabel = kBase + 35;     // the axis label's baseline
constexpr std::uint64_t kSpreadHeight = kAxisLabel + 9;  // room for its descenders
constexpr std::uint64_t kSpreadWidth = kSpreadLeft * 2 + kSlot * audit::kSlices;

// Terms chart geometry: sized for half the report's width, so that its type
// is not scaled down.
constexpr std::uint64_t kRow = 26;
constexpr std::uint64_t kLabelRight = 150;  // labels end here
constexpr std::uint64_t kBarLeft = 158;
constexpr std::uint64_t kLongestBar = 210;
constexpr std::uint64_t kTermsWidth = 460;
// How wide a label may be, in columns: a CJK character takes two.
constexpr std::size_t kLabelColumns = 22;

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

// `valid` (UTF-8), cut to at most kLabelColumns columns with "…" at the end
// when it is longer.
std::string shorten(std::string_view valid) {
    std::size_t used = 0;
    std::size_t keep = 0;  // bytes of the characters that fit with room for "…"
    for (std::size_t i = 0; i < valid.size();) {
        const auto b = static_cast<unsigned char>(valid[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n && i + k < valid.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
        }
        used += columns(c);
        if (used > kLabelColumns) return std::string(valid.substr(0, keep)) + "\u2026";
        if (used < kLabelColumns) keep = i + n;
        i += n;
    }
    return std::string(valid);
}

}  // namespace

void append_spread_chart(std::string& out, const std::array<std::uint64_t, audit::kSlices>& spread) {
    const std::uint64_t most = *std::max_element(spread.begin(), spread.end());
    out += "<svg class=\"chart spread\" viewBox=\"0 0 ";
    append_number(out, kSpreadWidth);
    out += ' ';
    append_number(out, kSpreadHeight);
    out += "\" role=\"img\"><title>出现位置分布：全文等分为 ";
    append_number(out, audit::kSlices);
    out += " 段，每段的出现次数</title>";
    // Guides at the top and the middle of the scale.
    for (const std::uint64_t y : {kBase - kTallest, kBase - kTallest / 2}) {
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
            attr(out, "y", kBase - h);
            attr(out, "width", kBarWidth);
            attr(out, "height", h);
            out += "/><text class=\"count\"";
            attr(out, "x", x + kBarWidth / 2);
            attr(out, "y", kBase - h - 4);
            out += '>';
            append_number(out, count);
            out += "</text>";
        }
    }
    out += "<line class=\"axis\"";
    attr(out, "x1", kSpreadLeft);
    attr(out, "x2", kSpreadWidth - kSpreadLeft);
    attr(out, "y1", kBase);
    attr(out, "y2", kBase);
    out += "/>";
    // The text's start, quarters and end under the slices' edges.
    for (std::uint64_t q = 0; q <= 4; ++q) {
        const std::uint64_t x = kSpreadLeft + q * kSlot * audit::kSlices / 4;
        out += "<line class=\"axis\"";
        attr(out, "x1", x);
        attr(out, "x2", x);
        attr(out, "y1", kBase);
        attr(out, "y2", kBase + 5);
        out += "/><text class=\"tick\"";
        attr(out, "x", x);
        attr(out, "y", kBase + 19);
        out += '>';
        append_number(out, q * 25);
        out += "%</text>";
    }
    out += "<text class=\"axis-label\"";
    attr(out, "x", kSpreadWidth / 2);
    attr(out, "y", kAxisLabel);
    out += ">在清理后文本中的位置 position in the cleaned text</text></svg>";
}

void append_terms_chart(std::string& out, std::span<const audit::Term> terms) {
    std::uint64_t most = 0;
    for (const auto& t : terms) most = std::max(most, t.count);
    out += "<svg class=\"chart terms\" viewBox=\"0 0 ";
    append_number(out, kTermsWidth);
    out += ' ';
    append_number(out, terms.size() * kRow + 4);
    out += "\" role=\"img\"><title>出现最多的词语及其次数和密度</title>";
    for (std::size_t r = 0; r < terms.size(); ++r) {
        const audit::Term& t = terms[r];
        const std::uint64_t top = r * kRow + 2;
        const std::uint64_t middle = top + kRow / 2 + 5;  // text baseline
        const std::uint64_t w = most == 0 ? 0 : std::max<std::uint64_t>(2, (t.count * kLongestBar + most / 2) / most);
        const std::string valid = to_valid_utf8(t.term);
        out += "<g><title>";
        append_text(out, valid);
        out += "</title><text class=\"label\"";
        attr(out, "x", kLabelRight);
        attr(out, "y", middle);
        out += '>';
        append_text(out, shorten(valid));
        out += "</text><rect class=\"bar\"";
        attr(out, "x", kBarLeft);
        attr(out, "y", top + 4);
        attr(out, "width", w);
        attr(out, "height", kRow - 8);
        out += "/><text class=\"value\"";
        attr(out, "x", kBarLeft + w + 6);
        attr(out, "y", middle);
        out += '>';
        append_number(out, t.count);
        out += " 次 · ";
        out += format_density(t.density_tenths);
        out += "%</text></g>";
    }
    out += "</svg>";
}

}  // namespace quorvel::report
