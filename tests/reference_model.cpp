// The reference model of the density check. Everything here is written for
// plainness, not speed: texts are strings of code points, every search starts
// again from its position and compares character by character, and every
// removal builds a new string. Positions are 0-based here; "not found" is
// npos.
#include "reference_model.h"

#include <unicode/uchar.h>

#include <cmath>
#include <cstddef>

namespace reference {
namespace {

using Text = std::u32string;
constexpr std::size_t npos = Text::npos;

// Reads UTF-8 into code points. A byte that does not start a well-formed
// sequence (by the table of well-formed byte sequences in the Unicode
// standard) reads as one U+FFFD and the reading goes on at the next byte.
Text decode(std::string_view bytes) {
    Text out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;          // bytes in the sequence b starts
        unsigned char low = 0x80;        // allowed range of the second byte
        unsigned char high = 0xBF;
        char32_t value = 0;
        if (b <= 0x7F) {
            out += static_cast<char32_t>(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            value = b & 0x0F;
            if (b == 0xE0) low = 0xA0;   // no overlong forms
            if (b == 0xED) high = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            value = b & 0x07;
            if (b == 0xF0) low = 0x90;   // no overlong forms
            if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        }
        bool good = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(bytes[i + k]);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi) {
                good = false;
            } else {
                value = (value << 6) | (c & 0x3F);
            }
        }
        if (good) {
            out += value;
            i += length;
        } else {
            out += U'\uFFFD';
            ++i;
        }
    }
    return out;
}

std::string encode(const Text& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Length as the page counts it: UTF-16 code units.
std::uint64_t length_of(const Text& text) {
    std::uint64_t units = 0;
    for (char32_t c : text) units += c > 0xFFFF ? 2 : 1;
    return units;
}

char32_t fold(char32_t c) {
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// The first occurrence of `what` starting at or after p, letter case ignored.
std::size_t find_from(const Text& text, const Text& what, std::size_t p) {
    for (std::size_t q = p; q + what.size() <= text.size(); ++q) {
        bool same = true;
        for (std::size_t k = 0; k < what.size(); ++k) {
            if (fold(text[q + k]) != fold(what[k])) {
                same = false;
                break;
            }
        }
        if (same) return q;
    }
    return npos;
}

// Removes every occurrence of `what`, matching case exactly, left to right
// without overlaps and without looking again at what the removal joins up.
Text remove_all(const Text& text, const Text& what) {
    Text out;
    std::size_t p = 0;
    while (p < text.size()) {
        if (text.compare(p, what.size(), what) == 0) {
            p += what.size();
        } else {
            out += text[p];
            ++p;
        }
    }
    return out;
}

// Puts the content of the first tag that starts with `prefix` (up to the
// first ">" after the prefix) in front of the text.
Text prepend_meta(const Text& text, const Text& prefix) {
    const std::size_t found = find_from(text, prefix, 0);
    if (found == npos) return text;
    const std::size_t left = found + prefix.size();
    std::size_t right = find_from(text, U">", left);
    if (right == npos) right = text.size();  // never: the appended guard holds a ">"
    return text.substr(left, right - left) + text;
}

// Keeps what lies outside the runs from each opener through the first closer
// found from that opener's own position. An opener with no closer after it
// removes everything to the end.
Text remove_blocks(const Text& text, const Text& opener, const Text& closer) {
    Text kept;
    std::size_t p = 0;
    while (true) {
        const std::size_t open = find_from(text, opener, p);
        if (open == npos) {
            kept += text.substr(p);
            return kept;
        }
        kept += text.substr(p, open - p);
        const std::size_t close = find_from(text, closer, open);
        if (close == npos) return kept;
        p = close + closer.size();
    }
}

std::string format_tenths(std::uint64_t tenths) {
    std::string out = std::to_string(tenths / 10);
    if (tenths % 10 != 0) out += "." + std::to_string(tenths % 10);
    return out;
}

}  // namespace

Result check(std::string_view source, std::string_view keyword) {
    // Blanks and entities: exact removals, one after the other.
    Text text = decode(source);
    for (const Text& what : {Text(U" "), Text(U"&nbsp;"), Text(U"&gt;"), Text(U"&lt;"),
                             Text(U"\t"), Text(U"\n"), Text(U"\r"), Text(U"\"")}) {
        text = remove_all(text, what);
    }

    // The guard, then the meta contents in front.
    text += U"<script></script>";
    text = prepend_meta(text, U"<metaNAME=DescriptionCONTENT=");
    text = prepend_meta(text, U"<metaNAME=keywordsCONTENT=");

    // Script blocks, server blocks, tags, each with its own appended opener
    // where the check appends one.
    text = remove_blocks(text, U"<script", U"</script>");
    text += U"<%";
    text = remove_blocks(text, U"<%", U"%>");
    text += U"<";
    text = remove_blocks(text, U"<", U">");

    Result result;
    result.text = encode(text);
    result.characters = length_of(text);

    const Text word = remove_all(decode(keyword), U" ");
    result.keyword_length = length_of(word);

    if (result.characters < result.keyword_length) {
        result.refused = true;
        result.message = "关键字居然比文章长！";
        result.caption = "不作计算";
        return result;
    }
    if (result.keyword_length == 0) {
        result.message = "有" + std::to_string(result.characters) + "个字符";
        result.caption = "Tesmarin字符计算";
        return result;
    }

    // Count: after a match move one past its start, after a miss move one on.
    std::uint64_t times = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t q = find_from(text, word, p);
        if (q != npos) {
            ++times;
            p = q + 1;
        } else {
            p = p + 1;
        }
    }
    result.occurrences = times;
    result.density_tenths = static_cast<std::uint64_t>(
        std::floor(static_cast<double>(times) * static_cast<double>(result.keyword_length) *
                       1000.0 / static_cast<double>(result.characters) +
                   0.5));
    result.message = "有" + std::to_string(result.characters) + "个字符，关键字出现" +
                     std::to_string(times) + "次，关键字密度为" +
                     format_tenths(result.density_tenths) + "%。";
    result.caption = "字符计算";
    return result;
}

}  // namespace reference
