#include "utf8.h"

#include <cstring>

#include "quorvel/density.h"

namespace quorvel::utf8 {
namespace {

inline unsigned char at(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

inline bool is_tail(unsigned char b) { return (b & 0xC0) == 0x80; }

// True when the eight bytes at p are all ASCII.
inline bool ascii8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::size_t sequence_length(std::string_view s, std::size_t i) {
    const unsigned char b0 = at(s, i);
    if (b0 < 0x80) return 1;
    const std::size_t left = s.size() - i;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return left >= 2 && is_tail(at(s, i + 1)) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3) return 0;
        const unsigned char b1 = at(s, i + 1);
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlongs
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
        return b1 >= lo && b1 <= hi && is_tail(at(s, i + 2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4) return 0;
        const unsigned char b1 = at(s, i + 1);
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;  // no overlongs
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
        return b1 >= lo && b1 <= hi && is_tail(at(s, i + 2)) && is_tail(at(s, i + 3)) ? 4 : 0;
    }
    return 0;
}

char32_t decode(const char* p, std::size_t len) {
    const auto b = [p](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(p[k])); };
    switch (len) {
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

void append(std::string& out, char32_t c) {
    char buf[4];
    std::size_t n;
    if (c < 0x80) {
        buf[0] = static_cast<char>(c);
        n = 1;
    } else if (c < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (c >> 6));
        buf[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (c >> 12));
        buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        buf[0] = static_cast<char>(0xF0 | (c >> 18));
        buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(buf, n);
}

std::uint64_t utf16_length(std::string_view valid) {
    // Every byte that is not a continuation byte starts a character; lead
    // bytes of four-byte sequences start a surrogate pair.
    std::uint64_t units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(valid.data());
    const std::size_t n = valid.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (ascii8(valid.data() + i)) {
            units += 8;
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k) {
            units += !is_tail(p[k]) + (p[k] >= 0xF0);
        }
    }
    for (; i < n; ++i) units += !is_tail(p[i]) + (p[i] >= 0xF0);
    return units;
}

}  // namespace quorvel::utf8

namespace quorvel {

std::size_t first_invalid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        if (i + 8 <= n && utf8::ascii8(bytes.data() + i)) {
            i += 8;
            continue;
        }
        const std::size_t len = utf8::sequence_length(bytes, i);
        if (len == 0) return i;
        i += len;
    }
    return std::string_view::npos;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::size_t bad = first_invalid_utf8(bytes);
    if (bad == std::string_view::npos) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    out.append(bytes.substr(0, bad));
    std::size_t i = bad;
    while (i < bytes.size()) {
        const std::size_t len = utf8::sequence_length(bytes, i);
        if (len == 0) {
            out.append("\xEF\xBF\xBD");
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace quorvel
