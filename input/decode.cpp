#include "decode.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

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

// Stops at the first byte sequence that does not decode, except a lone byte
// 0x80 where the encoding (the context) gives it a meaning the converter
// lacks.
void stop_but_lone_0x80(const void* context, UConverterToUnicodeArgs* args, const char* bytes, int32_t length,
                        UConverterCallbackReason reason, UErrorCode* status) {
    const auto* encoding = static_cast<const Encoding*>(context);
    if (encoding->lone_0x80 != 0 && reason == UCNV_ILLEGAL && length == 1 &&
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

Decoded decode_with_icu(std::string_view bytes, const Encoding& encoding) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(encoding.icu, &status));
    if (U_FAILURE(status) || !cnv) {
        return failure(0, "the encoding " + std::string(encoding.name) + " is not available");
    }
    ucnv_setToUCallBack(cnv.get(), stop_but_lone_0x80, &encoding, nullptr, nullptr, &status);

    Decoded d;
    // UTF-8 needs at most three bytes for each UTF-16 unit, and a decoder
    // gives at most one unit per byte; the untouched part of the reserve
    // costs no memory.
    d.text.reserve(bytes.size() * 3 + 16);
    std::vector<UChar> units(kDecodeBufferUnits);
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
        if (produced > 0) {
            const std::size_t at = d.text.size();
            d.text.resize(at + static_cast<std::size_t>(produced) * 3);
            int32_t written = 0;
            UErrorCode conv = U_ZERO_ERROR;
            u_strToUTF8(d.text.data() + at, produced * 3, &written, units.data(), produced, &conv);
            if (U_FAILURE(conv)) {
                return failure(static_cast<std::size_t>(src - bytes.data()),
                               "the converter gave text that is not well-formed UTF-16");
            }
            d.text.resize(at + static_cast<std::size_t>(written));
        }
        if (carried) units[0] = units[static_cast<std::size_t>(produced)];
        if (!more) break;
    }
    d.ok = true;
    return d;
}

}  // namespace

Decoded decode(std::string bytes, const Encoding& encoding) {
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
        case Decoder::Icu: return decode_with_icu(bytes, encoding);
    }
    return failure(0, "no decoder for " + std::string(encoding.name));
}

}  // namespace quorvel::input
