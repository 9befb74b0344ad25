// libFuzzer target for the density check. The first input byte gives the
// keyword's length (modulo 32), the next that many bytes are the keyword and
// the rest is the page source. The check must never crash, its outcome must
// hold together, every set of kernels the processor runs must give the same
// result field by field, and on small inputs that result must agree with the
// reference model. Any broken property stops the run with a trap, after a
// line on stderr saying which property it was.
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kernels.h"
#include "quorvel/density.h"
#include "reference_model.h"
#include "with_kernels.h"

namespace {

// The reference model is quadratic in the text's length; beyond this many
// input bytes only the properties below are checked.
constexpr std::size_t kModelLimit = 300;

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "density_fuzz: broken: %s\n", property);
        __builtin_trap();
    }
}

// Length in UTF-16 code units of well-formed UTF-8, measured by ICU; -1 when
// ICU finds the text malformed.
std::int64_t icu_utf16_length(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return -1;
    return units;
}

std::string without_spaces(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c != ' ') out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t keyword_bytes = std::min<std::size_t>(data[0] % 32, input.size());
    const std::string_view keyword = input.substr(0, keyword_bytes);
    const std::string source(input.substr(keyword_bytes));

    const quorvel::Check c = quorvel::check(source, keyword);
    const quorvel::Outcome& o = c.outcome;

    // The cleaned text: valid UTF-8, measured in UTF-16 units, free of what
    // the cleaning removes.
    const std::int64_t units = icu_utf16_length(c.text);
    require(units >= 0, "cleaned text is valid UTF-8");
    require(o.characters == static_cast<std::uint64_t>(units), "characters is the UTF-16 length of the text");
    require(c.text.find_first_of("< \t\r\n\"") == std::string::npos, "no <, space, tab, line break or quote");
    require(c.text == quorvel::clean(source), "check's text is what clean gives");

    // The outcome: refusal exactly when the keyword is longer, every match
    // leaves room for the keyword after it, the message fits the case.
    require(o.keyword_length <= keyword.size(), "keyword_length at most one unit per byte");
    require(o.refused == (o.characters < o.keyword_length), "refused exactly when the keyword is longer");
    if (o.counted()) {
        require(o.occurrences <= o.characters - o.keyword_length + 1, "occurrences fit in the text");
        const double tenths = std::floor(static_cast<double>(o.occurrences) * static_cast<double>(o.keyword_length) *
                                             1000.0 / static_cast<double>(o.characters) +
                                         0.5);
        require(o.density_tenths == static_cast<std::uint64_t>(tenths), "density from the count");
        require(o.caption == "字符计算", "caption of a counted check");
    } else if (o.refused) {
        require(o.message == "关键字居然比文章长！" && o.caption == "不作计算", "refusal message");
    } else {
        require(o.message == "有" + std::to_string(o.characters) + "个字符", "message without a keyword");
    }

    // Spaces in a well-formed keyword never matter (in a malformed one,
    // taking them out first could join its bytes into a character), and the
    // whole text occurs in itself exactly once.
    if (icu_utf16_length(keyword) >= 0) {
        const quorvel::Outcome spaceless = quorvel::measure(c.text, without_spaces(keyword));
        require(spaceless.message == o.message, "keyword spaces do not change the outcome");
    }
    if (!c.text.empty()) {
        const quorvel::Outcome itself = quorvel::measure(c.text, c.text);
        require(itself.occurrences == 1 && itself.density_tenths == 1000, "text occurs once in itself");
    }

    // Every other set of kernels: the same answer, and the same reading of
    // the raw bytes.
    const std::vector<const quorvel::Kernels*> sets = quorvel::kernels::available();
    for (std::size_t k = 1; k < sets.size(); ++k) {
        const quorvel::Kernels& other = *sets[k];
        const quorvel::Check d = quorvel::check(other, source, keyword);
        require(d.text == c.text, "kernels: text");
        require(d.outcome.characters == o.characters, "kernels: characters");
        require(d.outcome.keyword_length == o.keyword_length, "kernels: keyword_length");
        require(d.outcome.refused == o.refused, "kernels: refused");
        require(d.outcome.occurrences == o.occurrences, "kernels: occurrences");
        require(d.outcome.density_tenths == o.density_tenths, "kernels: density_tenths");
        require(d.outcome.message == o.message && d.outcome.caption == o.caption, "kernels: message and caption");
        require(other.first_invalid_utf8(input) == sets[0]->first_invalid_utf8(input), "kernels: first invalid byte");
    }

    // Small inputs: the same answer as the literal model.
    if (size <= kModelLimit) {
        const reference::Result r = reference::check(source, keyword);
        require(c.text == r.text, "model: text");
        require(o.characters == r.characters, "model: characters");
        require(o.keyword_length == r.keyword_length, "model: keyword_length");
        require(o.refused == r.refused, "model: refused");
        require(!o.counted() || o.occurrences == r.occurrences, "model: occurrences");
        require(!o.counted() || o.density_tenths == r.density_tenths, "model: density_tenths");
        require(o.message == r.message, "model: message");
        require(o.caption == r.caption, "model: caption");
    }
    return 0;
}
