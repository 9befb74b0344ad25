#include "decode.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "quorvel/density.h"

namespace quorvel::input {
namespace {

Decoded failure(std::size_t offset, std::string why) {
    Decoded d;
    d.error_offset = offset;
    d.error = std::move(why);
    return d;
}

void append_utf8(std::string& out, char16_t unit) {
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

// One byte a character: ASCII stands for itself, bytes 0x80 to 0xFF for
// `high(byte - 0x80)`, a character of the Basic Multilingual Plane.
template <class High>
Decoded decode_single_byte(std::string_view bytes, High high) {
    Decoded d;
    d.ok = true;
    d.text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            d.text.push_back(c);
        } else {
            append_utf8(d.text, high(b - 0x80));
        }
    }
    return d;
}

// Appends UTF-16 units to UTF-8 text; false when they are not well-formed.
bool append_utf16(std::string& out, const UChar* units, int32_t n) {
    if (n <= 0) return true;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) * 3);
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data() + at, n * 3, &written, units, n, &status);
    out.resize(at + static_cast<std::size_t>(written));
    return U_SUCCESS(status);
}

// The two code points that Big5 bytes 88 62, 88 64, 88 A3 and 88 A5 stand
// for, in place of the private-use character the converter gives for each.
// No other bytes give those four characters.
std::string_view big5_pair(UChar unit) {
    switch (unit) {
        case 0xF325: return "\u00CA\u0304";
        case 0xF327: return "\u00CA\u030C";
        case 0xF344: return "\u00EA\u0304";
        case 0xF346: return "\u00EA\u030C";
        default: return {};
    }
}

bool append_big5(std::string& out, const UChar* units, int32_t n) {
    int32_t from = 0;
    for (int32_t i = 0; i < n; ++i) {
        const std::string_view pair = big5_pair(units[i]);
        if (pair.empty()) continue;
        if (!append_utf16(out, units + from, i - from)) return false;
        out += pair;
        from = i + 1;
    }
    return append_utf16(out, units + from, n - from);
}

// Stops at the first byte sequence that does not decode, except a lone byte
// 0x80 where the encoding (the context) gives it a meaning the converter
// lacks.
void stop_but_lone_0x80(const void* context, UConverterToUnicodeArgs* args, const char* bytes, int32_t length,
                        UConverterCallbackReason reason, UErrorCode* status) {
    const auto* encoding = static_cast<const Encoding*>(context);
    if (encoding->lone_0x80 != 0 && (reason == UCNV_ILLEGAL || reason == UCNV_UNASSIGNED) && length == 1 &&
        static_cast<unsigned char>(bytes[0]) == 0x80) {
        const UChar unit = encoding->lone_0x80;
        *status = U_ZERO_ERROR;
        ucnv_cbToUWriteUChars(args, &unit, 1, 0, status);
    }
    // Otherwise *status keeps the converter's error, which stops it.
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

Decoded decode_with_icu(std::string_view bytes, const Encoding& encoding, std::size_t buffer_units) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(encoding.icu, &status));
    if (U_FAILURE(status) || !cnv) {
        return failure(0, "the encoding " + std::string(encoding.name) + " is not available");
    }
    ucnv_setToUCallBack(cnv.get(), stop_but_lone_0x80, &encoding, nullptr, nullptr, &status);
    // Byte 0x88 is never a trail byte in Big5, so a page without it holds
    // none of the pairs, and its text need not be searched for them.
    const bool big5_pairs = encoding.big5_pairs && bytes.find('\x88') != std::string_view::npos;

    Decoded d;
    // UTF-8 needs at most three bytes for each UTF-16 unit, and a decoder
    // gives at most one unit per byte (Big5's pairs: four bytes of UTF-8 for
    // two); the untouched part of the reserve costs no memory.
    d.text.reserve(bytes.size() * 3 + 16);
    std::vector<UChar> units(std::max<std::size_t>(buffer_units, 2));
    // A character outside the Basic Multilingual Plane can end a round with
    // its lead surrogate, the trail coming first in the next round: the lead
    // waits at the front of the buffer for it.
    std::size_t carried = 0;
    const char* src = bytes.data();
    const char* const end = src + bytes.size();
    for (;;) {
        UChar* target = units.data() + carried;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(cnv.get(), &target, units.data() + units.size(), &src, end, nullptr, true, &status);
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
            char bad[32];
            int8_t bad_len = sizeof bad;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(cnv.get(), bad, &bad_len, &ignored);
            const auto consumed = static_cast<std::size_t>(src - bytes.data());
            return failure(consumed - static_cast<std::size_t>(bad_len),
                           status == U_TRUNCATED_CHAR_FOUND ? "incomplete character at the end"
                                                            : "bytes that are not " + std::string(encoding.name));
        }
        const bool more = status == U_BUFFER_OVERFLOW_ERROR;
        auto produced = static_cast<int32_t>(target - units.data());
        carried = more && produced > 0 && U16_IS_LEAD(units[static_cast<std::size_t>(produced - 1)]) ? 1 : 0;
        produced -= static_cast<int32_t>(carried);
        const bool appended = big5_pairs ? append_big5(d.text, units.data(), produced)
                                         : append_utf16(d.text, units.data(), produced);
        if (!appended) {
            return failure(static_cast<std::size_t>(src - bytes.data()),
                           "the converter gave text that is not well-formed UTF-16");
        }
        if (carried) units[0] = units[static_cast<std::size_t>(produced)];
        if (!more) break;
    }
    d.ok = true;
    return d;
}

}  // namespace

Decoded decode(std::string bytes, const Encoding& encoding, std::size_t buffer_units) {
    switch (encoding.decoder) {
        case Decoder::Utf8: {
            const std::size_t bad = first_invalid_utf8(bytes);
            if (bad != std::string::npos) return failure(bad, "bytes that are not UTF-8");
            Decoded d;
            d.ok = true;
            d.text = std::move(bytes);
            return d;
        }
        case Decoder::None: return failure(0, "the encoding it declares cannot be decoded");
        case Decoder::UserDefined:
            return decode_single_byte(bytes, [](unsigned i) { return static_cast<char16_t>(0xF780 + i); });
        case Decoder::Table: return decode_single_byte(bytes, [&](unsigned i) { return encoding.high[i]; });
        case Decoder::Icu: return decode_with_icu(bytes, encoding, buffer_units);
    }
    return failure(0, "no decoder for " + std::string(encoding.name));
}

}  // namespace quorvel::input
