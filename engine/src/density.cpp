#include "quorvel/density.h"

#include <cmath>
#include <utility>

#include "blanks.h"
#include "count.h"
#include "kernels.h"
#include "strip.h"
#include "utf8.h"
#include "with_kernels.h"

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

std::string clean(const Kernels& kernels, std::string source) {
    kernels.remove_blanks_and_entities(source, kernels);
    return strip(std::move(source), kernels);
}

std::string clean(std::string source) { return clean(kernels::chosen(), std::move(source)); }

std::uint64_t utf16_length(std::string_view text) {
    const Kernels& kernels = kernels::chosen();
    if (kernels.first_invalid_utf8(text) == std::string_view::npos) return kernels.utf16_length(text);
    return kernels.utf16_length(utf8::to_valid(kernels, text));
}

std::size_t first_invalid_utf8(std::string_view bytes) { return kernels::chosen().first_invalid_utf8(bytes); }

std::string to_valid_utf8(std::string_view bytes) { return utf8::to_valid(kernels::chosen(), bytes); }

namespace {

// measure() on text known to be valid UTF-8.
Outcome measure_valid(const Kernels& kernels, std::string_view cleaned, std::string_view keyword) {
    const std::string kw = without_spaces(utf8::to_valid(kernels, keyword));

    const count::Tally tally = count::tally(kernels, cleaned, kw);

    Outcome out;
    out.characters = tally.units;
    out.keyword_length = kernels.utf16_length(kw);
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

Outcome measure(const Kernels& kernels, std::string_view cleaned, std::string_view keyword) {
    // A caller may hand in text that did not come from clean(); read it the
    // same way clean() reads its input.
    std::string valid_text;
    if (kernels.first_invalid_utf8(cleaned) != std::string_view::npos) {
        valid_text = utf8::to_valid(kernels, cleaned);
        cleaned = valid_text;
    }
    return measure_valid(kernels, cleaned, keyword);
}

Outcome measure(std::string_view cleaned, std::string_view keyword) {
    return measure(kernels::chosen(), cleaned, keyword);
}

Check check(const Kernels& kernels, std::string source, std::string_view keyword) {
    Check c;
    c.text = clean(kernels, std::move(source));
    // What clean() gives is always valid UTF-8: no need to check it again.
    c.outcome = measure_valid(kernels, c.text, keyword);
    return c;
}

Check check(std::string source, std::string_view keyword) {
    return check(kernels::chosen(), std::move(source), keyword);
}

}  // namespace quorvel
