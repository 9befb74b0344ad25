#include "utf8.h"

#include <cstring>

#include "sizes.h"

namespace quorvel::utf8 {
namespace {

using simd::load;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Where a scalar validation stopped: at the first invalid byte, or at the
// first character boundary at or past the point it was asked to reach.
struct Stop {
    std::size_t pos;
    bool invalid;
};

// Validates s[from, n) from the character boundary `from` until it meets an
// invalid byte or reaches `until` (at most n).
Stop validate_scalar(const char* s, std::size_t n, std::size_t from, std::size_t until) {
    std::size_t i = from;
    while (i < until) {
        simd::prefetch_ahead(s, i, n);
        if (i + 16 <= n && ((load<std::uint64_t>(s + i) | load<std::uint64_t>(s + i + 8)) & kHighBits) == 0) {
            i += 16;
            continue;
        }
        const std::size_t len = sequence_length(s + i, n - i);
        if (len == 0) return {i, true};
        i += len;
    }
    return {i, false};
}

// Portable UTF-16 length: eight bytes at a time, counting the bytes that are
// not continuation bytes (10xxxxxx) and the lead bytes of four-byte
// sequences (11110xxx) in the word.
std::uint64_t utf16_length_scalar(const char* p, std::size_t n) {
    std::uint64_t units = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        simd::prefetch_ahead(p, i, n);
        const std::uint64_t w = load<std::uint64_t>(p + i);
        if ((w & kHighBits) == 0) {
            units += 8;
            continue;
        }
        const std::uint64_t tails = w & ~(w << 1) & kHighBits;
        const std::uint64_t fours = w & (w << 1) & (w << 2) & (w << 3) & kHighBits;
        units += 8 - static_cast<std::uint64_t>(__builtin_popcountll(tails)) +
                 static_cast<std::uint64_t>(__builtin_popcountll(fours));
    }
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        units += !is_tail(b) + (b >= 0xF0);
    }
    return units;
}

#if QUORVEL_HAVE_AVX2

// Validation 32 bytes at a time, by the lookup algorithm of John Keiser and
// Daniel Lemire, "Validating UTF-8 in less than one instruction per byte",
// Software: Practice and Experience 51(5), 2021.
//
// Every error of UTF-8 shows in a pair of adjacent bytes, except a missing
// or stray third or fourth byte. So each byte is looked at together with the
// byte before it: three 16-entry tables, looked up by the high nibble of the
// first byte of the pair, by its low nibble, and by the high nibble of the
// second byte, each give a set of the errors that byte could be part of; an
// error that all three name is there. The bytes two and three back then tell
// where a lead of three or four bytes asks for a continuation byte that the
// pair check took for one too many.
//
// The errors, one bit each, as (first byte, second byte):
namespace bits {
constexpr unsigned char kTooShort = 1 << 0;      // a lead, then no continuation
constexpr unsigned char kTooLong = 1 << 1;       // ASCII, then a continuation
constexpr unsigned char kOverlong3 = 1 << 2;     // E0, then 80..9F
constexpr unsigned char kTooLarge = 1 << 3;      // F4, then 90..BF; F5..FF, then 90..BF
constexpr unsigned char kSurrogate = 1 << 4;     // ED, then A0..BF
constexpr unsigned char kOverlong2 = 1 << 5;     // C0 or C1, then a continuation
constexpr unsigned char kTooLarge1000 = 1 << 6;  // F5..FF, then 80..8F
constexpr unsigned char kOverlong4 = 1 << 6;     // F0, then 80..8F (shares a bit: no byte is both F0 and F5..FF)
constexpr unsigned char kTwoConts = 1 << 7;      // a continuation, then another
// The errors that the first byte's low nibble has no say in.
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoConts;
}  // namespace bits

// The 16 bytes t, in both halves of a vector, for looking up nibbles.
QUORVEL_AVX2_INLINE __m256i table16(unsigned char t0, unsigned char t1, unsigned char t2, unsigned char t3,
                                    unsigned char t4, unsigned char t5, unsigned char t6, unsigned char t7,
                                    unsigned char t8, unsigned char t9, unsigned char t10, unsigned char t11,
                                    unsigned char t12, unsigned char t13, unsigned char t14, unsigned char t15) {
    const __m128i t = _mm_setr_epi8(static_cast<char>(t0), static_cast<char>(t1), static_cast<char>(t2),
                                    static_cast<char>(t3), static_cast<char>(t4), static_cast<char>(t5),
                                    static_cast<char>(t6), static_cast<char>(t7), static_cast<char>(t8),
                                    static_cast<char>(t9), static_cast<char>(t10), static_cast<char>(t11),
                                    static_cast<char>(t12), static_cast<char>(t13), static_cast<char>(t14),
                                    static_cast<char>(t15));
    return _mm256_broadcastsi128_si256(t);
}

// The bytes of `in` moved up by N places, the top N bytes of `prev` coming in
// below.
template <int N>
QUORVEL_AVX2_INLINE __m256i shifted_in(__m256i in, __m256i prev) {
    return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(prev, in, 0x21), 16 - N);
}

QUORVEL_AVX2_INLINE __m256i high_nibbles(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

struct Avx2Utf8 {
    __m256i error;
    __m256i prev;        // the block before
    __m256i incomplete;  // where the block before ended inside a sequence
};

QUORVEL_AVX2_INLINE Avx2Utf8 avx2_utf8_start() {
    const __m256i zero = _mm256_setzero_si256();
    return {zero, zero, zero};
}

// Checks one block of 32 bytes, whatever it holds.
QUORVEL_AVX2_INLINE void avx2_utf8_check(Avx2Utf8& st, __m256i in) {
    using namespace bits;
    const __m256i prev1 = shifted_in<1>(in, st.prev);
    // By the high nibble of the first byte: what it can start.
    const __m256i byte1_high = _mm256_shuffle_epi8(
        table16(
            // 0_ to 7_, ASCII: a continuation after it has no lead.
            kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
            // 8_ to B_, a continuation: another after it is wrong unless a
            // lead further back asked for it (see must_be_cont below).
            kTwoConts, kTwoConts, kTwoConts, kTwoConts,
            // C_, lead of two bytes: needs a continuation; C0 and C1 would
            // spell a character below U+0080.
            kTooShort | kOverlong2,
            // D_, lead of two bytes.
            kTooShort,
            // E_, lead of three bytes: E0 must not spell a character below
            // U+0800, ED none of the surrogates D800..DFFF.
            kTooShort | kOverlong3 | kSurrogate,
            // F_, lead of four bytes: F0 must not spell a character below
            // U+10000, F4 none past U+10FFFF, and F5 to FF lead nothing.
            kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
        high_nibbles(prev1));
    // By the low nibble of the first byte: which of those leads it is. The
    // errors that need no particular lead pass through every row.
    constexpr unsigned char kLarge = kCarry | kTooLarge | kTooLarge1000;
    const __m256i byte1_low = _mm256_shuffle_epi8(
        table16(
            // _0: C0, E0 and F0, the leads that could spell a character
            // with fewer bytes.
            kCarry | kOverlong3 | kOverlong2 | kOverlong4,
            // _1: C1, which could too.
            kCarry | kOverlong2,
            // _2, _3: nothing more.
            kCarry, kCarry,
            // _4: F4, which could spell a character past U+10FFFF.
            kCarry | kTooLarge,
            // _5 to _C: as a four-byte lead (F5..FC), too large whatever
            // follows.
            kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
            // _D: ED, which could spell a surrogate; FD, too large.
            kLarge | kSurrogate,
            // _E, _F: FE and FF, too large.
            kLarge, kLarge),
        _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    // By the high nibble of the second byte: what it can follow.
    constexpr unsigned char kCont = kTooLong | kOverlong2 | kTwoConts;
    const __m256i byte2_high = _mm256_shuffle_epi8(
        table16(
            // 0_ to 7_, ASCII: wrong after a lead.
            kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
            // 80..8F, a continuation: wrong after ASCII, C0, C1 or another
            // continuation; after E0, F0 or F5..FF too.
            kCont | kOverlong3 | kTooLarge1000 | kOverlong4,
            // 90..9F: wrong after E0 and after F4 or above.
            kCont | kOverlong3 | kTooLarge,
            // A0..AF, B0..BF: wrong after ED and after F4 or above.
            kCont | kSurrogate | kTooLarge, kCont | kSurrogate | kTooLarge,
            // C_ to F_, a lead: wrong after a lead.
            kTooShort, kTooShort, kTooShort, kTooShort),
        high_nibbles(in));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1_high, byte1_low), byte2_high);

    // The pair check flags every continuation that follows another as one
    // too many (kTwoConts, the top bit). Where the byte two back is E0 or
    // above, or the byte three back F0 or above, a lead asked for that
    // continuation: the XOR clears the flag there, and sets it where the
    // continuation asked for is missing.
    const __m256i third = _mm256_subs_epu8(shifted_in<2>(in, st.prev), _mm256_set1_epi8(0xE0 - 0x80));
    const __m256i fourth = _mm256_subs_epu8(shifted_in<3>(in, st.prev), _mm256_set1_epi8(0xF0 - 0x80));
    const __m256i must_be_cont =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    st.error = _mm256_or_si256(st.error, _mm256_xor_si256(must_be_cont, special));

    // A lead byte in the last three places whose sequence runs past the block.
    const __m256i max_complete = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, static_cast<char>(0xF0 - 1), static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    st.incomplete = _mm256_subs_epu8(in, max_complete);
    st.prev = in;
}

// Checks 64 bytes. Every block takes the same steps, ASCII or not: in mixed
// text, guessing wrong which blocks are all ASCII costs more than the steps.
QUORVEL_AVX2_INLINE void avx2_utf8_block64(Avx2Utf8& st, const char* p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    avx2_utf8_check(st, a);
    avx2_utf8_check(st, b);
}

QUORVEL_AVX2_INLINE bool avx2_utf8_bad(const Avx2Utf8& st) { return !_mm256_testz_si256(st.error, st.error); }

// The vector check goes through the bytes in chunks, starting small and
// doubling (sizes::kFirstChunk to sizes::kLastChunk), so that finding an
// early invalid byte costs in proportion to its distance. When a chunk holds
// an error, the scalar check pins it down from the last character that
// started before the chunk.

QUORVEL_AVX2 std::size_t first_invalid_avx2(const char* s, std::size_t n) {
    std::size_t pos = 0;  // a character boundary; everything before it is valid
    while (pos < n) {
        Avx2Utf8 st = avx2_utf8_start();
        std::size_t chunk = sizes::kFirstChunk;
        std::size_t i = pos;
        std::size_t chunk_start = pos;
        bool bad = false;
        while (i < n) {
            chunk_start = i;
            const std::size_t end = n - i > chunk ? i + chunk : n;
            for (; i + 64 <= end; i += 64) {
                simd::prefetch_ahead(s, i, n);
                avx2_utf8_block64(st, s + i);
            }
            if (i < end) {  // only at the very end: the rest padded with ASCII
                alignas(32) char tail[64] = {};
                std::memcpy(tail, s + i, end - i);
                avx2_utf8_block64(st, tail);
                i = end;
            }
            if (i == n) st.error = _mm256_or_si256(st.error, st.incomplete);
            if (avx2_utf8_bad(st)) {
                bad = true;
                break;
            }
            if (chunk < sizes::kLastChunk) chunk *= 2;
        }
        if (!bad) return std::string_view::npos;
        // Everything before the last character that starts before the chunk
        // is valid; that character may be the one cut short.
        std::size_t from = chunk_start;
        if (from > pos) {
            from = chunk_start - 1;
            while (from > pos && chunk_start - from < 4 && is_tail(static_cast<unsigned char>(s[from]))) --from;
        }
        const Stop stop = validate_scalar(s, n, from, i);
        if (stop.invalid) return stop.pos;
        pos = stop.pos;
    }
    return std::string_view::npos;
}

#endif

}  // namespace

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

namespace portable {

std::size_t first_invalid(std::string_view bytes) {
    const Stop stop = validate_scalar(bytes.data(), bytes.size(), 0, bytes.size());
    return stop.invalid ? stop.pos : std::string_view::npos;
}

std::uint64_t utf16_length(std::string_view valid) { return utf16_length_scalar(valid.data(), valid.size()); }

}  // namespace portable

#if QUORVEL_HAVE_AVX2
namespace avx2 {

std::size_t first_invalid(std::string_view bytes) { return first_invalid_avx2(bytes.data(), bytes.size()); }

QUORVEL_AVX2 std::uint64_t utf16_length(std::string_view valid) {
    const char* const p = valid.data();
    const std::size_t n = valid.size();
    std::uint64_t units = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        simd::prefetch_ahead(p, i, n);
        units += utf16_units(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    }
    return units + utf16_length_scalar(p + i, n - i);
}

}  // namespace avx2
#endif

std::string to_valid(const Kernels& kernels, std::string_view bytes) {
    std::size_t bad = kernels.first_invalid_utf8(bytes);
    if (bad == std::string_view::npos) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 16);
    std::size_t i = 0;
    for (;;) {
        out.append(bytes.substr(i, bad - i));
        // A run of invalid bytes, each read as U+FFFD.
        i = bad;
        while (i < bytes.size() && sequence_length(bytes, i) == 0) {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
        if (i == bytes.size()) return out;
        const std::size_t next = kernels.first_invalid_utf8(bytes.substr(i));
        if (next == std::string_view::npos) {
            out.append(bytes.substr(i));
            return out;
        }
        bad = i + next;
    }
}

}  // namespace quorvel::utf8
