#include "quorvel/density.h"

#include <cmath>
#include <utility>

#include "count.h"
#include "normalize.h"
#include "strip.h"
#include "utf8.h"

namespace quorvel {
namespace {

constexpr const char* kRefusalText = "关键字居然比文章长！";
constexpr const char* kRefusalCaption = "不作计算";
constexpr const char* kCaption = "字符计算";
// The publisher's label in front of the caption of the box without a keyword.
constexpr const char* kSiteLabel = "Tesmarin";

std::string without_spaces(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c != ' ') out.push_back(c);
    }
    return out;
}

}  // namespace

std::string format_density(std::uint64_t tenths) {
    std::string s = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        s += '.';
        s += static_cast<char>('0' + tenths % 10);
    }
    return s;
}

std::string clean(std::string source) {
    normalize(source);
    return strip(std::move(source));
}

std::uint64_t utf16_length(std::string_view text) {
    if (first_invalid_utf8(text) == std::string_view::npos) return utf8::utf16_length(text);
    return utf8::utf16_length(to_valid_utf8(text));
}

namespace {

// measure() on text known to be valid UTF-8.
Outcome measure_valid(std::string_view cleaned, std::string_view keyword) {
    const std::string kw = without_spaces(to_valid_utf8(keyword));

    const Tally tally = quorvel::tally(cleaned, kw);

    Outcome out;
    out.characters = tally.units;
    out.keyword_length = utf8::utf16_length(kw);
    const std::string chars = std::to_string(out.characters);

    if (out.characters < out.keyword_length) {
        out.refused = true;
        out.message = kRefusalText;
        out.caption = kRefusalCaption;
        return out;
    }
    if (out.keyword_length == 0) {
        out.message = "有" + chars + "个字符";
        out.caption = std::string(kSiteLabel) + kCaption;
        return out;
    }
    out.occurrences = tally.occurrences;
    // Percent of the text taken up by occurrences, rounded half up to one
    // decimal, in floating point so that long texts cannot overflow.
    const double tenths = std::floor(static_cast<double>(out.occurrences) * static_cast<double>(out.keyword_length) *
                                         1000.0 / static_cast<double>(out.characters) +
                                     0.5);
    out.density_tenths = static_cast<std::uint64_t>(tenths);
    out.message = "有" + chars + "个字符，关键字出现" + std::to_string(out.occurrences) + "次，关键字密度为" +
                  format_density(out.density_tenths) + "%。";
    out.caption = kCaption;
    return out;
}

}  // namespace

Outcome measure(std::string_view cleaned, std::string_view keyword) {
    // A caller may hand in text that did not come from clean(); read it the
    // same way clean() reads its input.
    std::string valid_text;
    if (first_invalid_utf8(cleaned) != std::string_view::npos) {
        valid_text = to_valid_utf8(cleaned);
        cleaned = valid_text;
    }
    return measure_valid(cleaned, keyword);
}

Check check(std::string source, std::string_view keyword) {
    Check c;
    c.text = clean(std::move(source));
    // What clean() gives is always valid UTF-8: no need to check it again.
    c.outcome = measure_valid(c.text, keyword);
    return c;
}

}  // namespace quorvel
