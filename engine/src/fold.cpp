#include "fold.h"

#include <unicode/uchar.h>

#include <array>
#include <bitset>
#include <cstring>

#include "utf8.h"

namespace quorvel::fold {
namespace {

constexpr unsigned char lower_ascii(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// For each block of 64 code points below U+10000: whether any of them folds to
// something else. Lets runs of CJK, which never fold, be copied unchanged.
class BmpBlocks {
public:
    BmpBlocks() {
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)) != c) {
                folds_.set(c >> 6);
            }
        }
    }
    bool may_fold(char32_t c) const { return folds_.test(c >> 6); }

private:
    std::bitset<0x10000 / 64> folds_;
};

const BmpBlocks& bmp_blocks() {
    static const BmpBlocks blocks;
    return blocks;
}

}  // namespace

char32_t fold(char32_t c) {
    if (c < 0x80) return lower_ascii(static_cast<unsigned char>(c));
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

void append_folded(std::string_view valid, std::string& out) {
    const BmpBlocks& blocks = bmp_blocks();
    const char* p = valid.data();
    const std::size_t n = valid.size();
    const std::size_t base = out.size();
    // Most text folds to the same length; the rare character that folds to a
    // longer encoding (U+023A, two bytes, folds to U+2C65, three) makes room.
    out.resize(base + n + 4);
    char* o = out.data() + base;
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs: eight bytes at a time, lower-casing in the word.
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                // Set bit 5 of every byte in 'A'..'Z'.
                const std::uint64_t heptets = w & 0x7F7F7F7F7F7F7F7FULL;
                const std::uint64_t ge_a = heptets + 0x3F3F3F3F3F3F3F3FULL;  // >= 'A' sets bit 7
                const std::uint64_t gt_z = heptets + 0x2525252525252525ULL;  // >  'Z' sets bit 7
                const std::uint64_t upper = (ge_a & ~gt_z) & 0x8080808080808080ULL;
                w |= upper >> 2;
                std::memcpy(o, &w, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        const auto b0 = static_cast<unsigned char>(p[i]);
        if (b0 < 0x80) {
            *o++ = static_cast<char>(lower_ascii(b0));
            ++i;
            continue;
        }
        const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
        const char32_t c = utf8::decode(p + i, len);
        if (len == 3 && !blocks.may_fold(c)) {
            std::memcpy(o, p + i, 3);
            o += 3;
            i += 3;
            continue;
        }
        const char32_t f = fold(c);
        if (f == c) {
            std::memcpy(o, p + i, len);
            o += len;
        } else {
            std::string enc;
            utf8::append(enc, f);
            // Only this path can write more than it reads; keep room for the
            // rest of the input plus this character.
            const std::size_t used = static_cast<std::size_t>(o - out.data());
            const std::size_t need = used + enc.size() + (n - i - len);
            if (need > out.size()) {
                out.resize(need + n / 16 + 4);
                o = out.data() + used;
            }
            std::memcpy(o, enc.data(), enc.size());
            o += enc.size();
        }
        i += len;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::size_t match_ascii(std::string_view text, std::string_view pattern) {
    std::size_t t = 0;
    for (const char pc : pattern) {
        if (t >= text.size()) return 0;
        const auto b0 = static_cast<unsigned char>(text[t]);
        if (b0 < 0x80) {
            if (lower_ascii(b0) != static_cast<unsigned char>(pc)) return 0;
            ++t;
            continue;
        }
        // A few characters outside ASCII fold onto ASCII letters (U+017F
        // LATIN SMALL LETTER LONG S onto "s", U+212A KELVIN SIGN onto "k").
        const std::size_t len = utf8::sequence_length(text, t);
        if (len == 0) return 0;
        if (fold(utf8::decode(text.data() + t, len)) != static_cast<unsigned char>(pc)) return 0;
        t += len;
    }
    return t;
}

}  // namespace quorvel::fold
