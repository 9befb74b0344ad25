#include "fold.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "simd.h"
#include "utf8.h"

namespace quorvel::fold {
namespace {

// What folding needs to know about the characters below U+10000, worked out
// once from ICU: for each block of 64 code points, whether any of them folds
// to something else (runs of CJK, which never fold, are then copied without
// decoding), and every character that folds, by what it folds to.
class BmpTables {
public:
    BmpTables() {
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t f = fold(c);
            if (f == c) continue;
            if (c >= 0x80) folds_.set(c >> 6);
            by_target_.emplace_back(f, c);
        }
        std::sort(by_target_.begin(), by_target_.end());
    }

    // Whether the block of 64 code points numbered `block` (code point >> 6)
    // holds a character that folds.
    bool block_folds(std::size_t block) const { return folds_.test(block); }

    std::span<const std::pair<char32_t, char32_t>> others_folding_to(char32_t c) const {
        const auto begin = std::lower_bound(by_target_.begin(), by_target_.end(), std::pair<char32_t, char32_t>{c, 0});
        auto end = begin;
        while (end != by_target_.end() && end->first == c) ++end;
        return {begin, end};
    }

private:
    std::bitset<0x10000 / 64> folds_;
    std::vector<std::pair<char32_t, char32_t>> by_target_;  // (fold, character), sorted
};

const BmpTables& bmp_tables() {
    static const BmpTables tables;
    return tables;
}

// Folds the character at p[i] into o; advances both.
inline void fold_one(const BmpTables& tables, const char* p, std::size_t& i, char*& o) {
    const auto b0 = static_cast<unsigned char>(p[i]);
    if (b0 < 0x80) {
        *o++ = static_cast<char>(lower_ascii(b0));
        ++i;
        return;
    }
    if (b0 < 0xE0) {
        // Two bytes: the lead byte alone names the block.
        if (!tables.block_folds(b0 & 0x1F)) {
            std::memcpy(o, p + i, 2);
            o += 2;
            i += 2;
            return;
        }
    } else if (b0 < 0xF0) {
        // Three bytes: the lead and the first continuation byte name it.
        const std::size_t block =
            (static_cast<std::size_t>(b0 & 0x0F) << 6) | (static_cast<unsigned char>(p[i + 1]) & 0x3F);
        if (!tables.block_folds(block)) {
            std::memcpy(o, p + i, 3);
            o += 3;
            i += 3;
            return;
        }
    }
    const std::size_t len = utf8::lead_length(b0);
    const char32_t c = utf8::decode(p + i, len);
    const char32_t f = fold(c);
    if (f == c) {
        std::memcpy(o, p + i, len);
        o += len;
    } else {
        std::string enc;
        utf8::append(enc, f);
        std::memcpy(o, enc.data(), enc.size());
        o += enc.size();
    }
    i += len;
}

std::size_t fold_into_scalar(const BmpTables& tables, const char* p, std::size_t n, char* out) {
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs: eight bytes at a time, lower-casing in the word.
        if (i + 8 <= n) {
            std::uint64_t w = simd::load<std::uint64_t>(p + i);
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
        fold_one(tables, p, i, o);
    }
    return static_cast<std::size_t>(o - out);
}

#if QUORVEL_HAVE_AVX2
QUORVEL_AVX2 std::size_t fold_into_avx2(const BmpTables& tables, const char* p, std::size_t n, char* out) {
    const __m256i before_a = _mm256_set1_epi8('A' - 1);
    const __m256i after_z = _mm256_set1_epi8('Z' + 1);
    const __m256i case_bit = _mm256_set1_epi8(0x20);
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs: 32 bytes at a time, setting bit 5 of 'A'..'Z'.
        if (i + 32 <= n) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            if (_mm256_movemask_epi8(v) == 0) {
                const __m256i upper = _mm256_and_si256(_mm256_cmpgt_epi8(v, before_a), _mm256_cmpgt_epi8(after_z, v));
                const __m256i lower = _mm256_or_si256(v, _mm256_and_si256(upper, case_bit));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), lower);
                o += 32;
                i += 32;
                continue;
            }
        }
        fold_one(tables, p, i, o);
    }
    return static_cast<std::size_t>(o - out);
}
#endif

}  // namespace

char32_t fold(char32_t c) {
    if (c < 0x80) return lower_ascii(static_cast<unsigned char>(c));
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

std::size_t portable::fold_into(std::string_view valid, char* out) {
    return fold_into_scalar(bmp_tables(), valid.data(), valid.size(), out);
}

#if QUORVEL_HAVE_AVX2
std::size_t avx2::fold_into(std::string_view valid, char* out) {
    return fold_into_avx2(bmp_tables(), valid.data(), valid.size(), out);
}
#endif

void append_folded(const Kernels& kernels, std::string_view valid, std::string& out) {
    const std::size_t base = out.size();
    out.resize(base + kMaxGrowth * valid.size());
    out.resize(base + kernels.fold_into(valid, out.data() + base));
}

std::span<const std::pair<char32_t, char32_t>> others_folding_to(char32_t c) {
    return bmp_tables().others_folding_to(c);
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
