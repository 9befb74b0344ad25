/*
 * Maps characters to a common variant: full-width and half-width forms to their plain forms, using
 * a table built once from ICU's NFKC data, then optionally through a Chinese variant map. fold()
 * applies the width table first, so the plain form of a wide character can still be mapped by the
 * Chinese map. append() rewrites valid UTF-8 one character at a time, passing ASCII through
 * unchanged, and apply() returns the result as a new string.
 */
#include "variants.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace quorvel::audit {
namespace {

// The characters whose compatibility decomposition is marked <wide> or
// <narrow> (the full-width and half-width forms), each with the one
// character it decomposes to, as ICU's NFKC data gives them. The
// ideographic space is left alone: it would fold to a space, which the
// counted text never holds.
class WidthTable {
public:
    WidthTable() {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
        // If ICU fails, the map stays empty with low_ above high_, so fold() returns every
        // character unchanged.
        if (U_FAILURE(status)) return;
        icu::UnicodeString raw;
        for (UChar32 c = 0; c <= 0xFFFF; ++c) {
            const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
            if (type != U_DT_WIDE && type != U_DT_NARROW) continue;
            if (!nfkc->getRawDecomposition(c, raw) || raw.countChar32() != 1) continue;
            const UChar32 to = raw.char32At(0);
            // Requiring equal UTF-16 lengths means folding never changes the unit counts of the
            // text. For example, U+FF21 folds to 'A', one unit each.
            if (to == ' ' || U16_LENGTH(to) != U16_LENGTH(c)) continue;
            const auto from = static_cast<char32_t>(c);
            map_[from] = static_cast<char32_t>(to);
            if (from < low_) low_ = from;
            if (from > high_) high_ = from;
        }
    }

    char32_t fold(char32_t c) const {
        // The range check skips the map lookup for the many characters outside the table's span.
        if (c < low_ || c > high_) return c;
        const auto it = map_.find(c);
        return it == map_.end() ? c : it->second;
    }

private:
    CharMap map_;
    char32_t low_ = 0x10FFFF;
    char32_t high_ = 0;
};

const WidthTable& width_table() {
    // Built once, on first use; C++ makes the initialisation of a function-local static
    // thread-safe.
    static const WidthTable table;
    return table;
}

}  // namespace

char32_t VariantFold::fold(char32_t c) const {
    if (c < 0x80) return c;
    if (width_) c = width_table().fold(c);
    if (chinese_ != nullptr) {
        const auto it = chinese_->find(c);
        if (it != chinese_->end()) c = it->second;
    }
    return c;
}

void VariantFold::append(std::string_view valid, std::string& out) const {
    const auto* s = reinterpret_cast<const std::uint8_t*>(valid.data());
    const auto n = static_cast<std::int32_t>(valid.size());
    // The byte length can still change: full-width A takes three bytes but becomes 'A', one byte.
    out.reserve(out.size() + valid.size());
    for (std::int32_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            out.push_back(static_cast<char>(s[i++]));
            continue;
        }
        UChar32 c;
        U8_NEXT_UNSAFE(s, i, c);
        const auto f = static_cast<UChar32>(fold(static_cast<char32_t>(c)));
        char buf[U8_MAX_LENGTH];
        std::int32_t len = 0;
        U8_APPEND_UNSAFE(buf, len, f);
        out.append(buf, static_cast<std::size_t>(len));
    }
}

std::string VariantFold::apply(std::string_view valid) const {
    std::string out;
    append(valid, out);
    return out;
}

}  // namespace quorvel::audit
