#include "count.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fold.h"
#include "simd.h"
#include "utf8.h"

namespace quorvel {
namespace {

// How common each byte value is in the text of web pages, roughly: 0 is
// rare, 255 is common. Only the order matters, to pick the needle's bytes
// that a text is least likely to hold at a given place.
constexpr std::array<unsigned char, 256> make_frequency() {
    std::array<unsigned char, 256> f{};
    for (int b = 0; b < 256; ++b) f[b] = 10;  // control bytes, rare lead bytes
    for (int b = 0x20; b < 0x7F; ++b) f[b] = 120;  // punctuation
    for (int b = '0'; b <= '9'; ++b) f[b] = 140;
    for (int b = 'A'; b <= 'Z'; ++b) f[b] = 110;
    for (int b = 'a'; b <= 'z'; ++b) f[b] = 160;
    for (const char c : std::string_view("etaoinsrhl")) f[static_cast<unsigned char>(c)] = 200;
    for (int b = 0x80; b < 0xC0; ++b) f[b] = 100;  // continuation bytes, each about as common as the next
    for (int b = 0xC2; b < 0xE0; ++b) f[b] = 60;   // leads of Latin, Greek, Cyrillic letters
    for (int b = 0xE0; b < 0xF0; ++b) f[b] = 130;  // leads of three-byte characters: CJK
    for (int b = 0xE4; b <= 0xE9; ++b) f[b] = 220;
    return f;
}
constexpr std::array<unsigned char, 256> kFrequency = make_frequency();

// Counts every start of a needle in a text, overlaps included, in time linear
// in the text's length. Candidates are the places where two of the needle's
// rarest bytes both stand where they would in a match; each is then compared
// in full. Should the comparisons cost more than a few times the bytes
// scanned (a text built against the needle), the rest of the text is counted
// with the Knuth-Morris-Pratt automaton, which reads each byte a bounded
// number of times.
class Searcher {
public:
    explicit Searcher(std::string_view needle) : needle_(needle) {
        const std::size_t m = needle.size();
        // The rarest byte, then the rarest other one (a different value if
        // there is one, so that a run of one byte does not pass both tests).
        const auto freq = [&needle](std::size_t i) { return kFrequency[static_cast<unsigned char>(needle[i])]; };
        std::size_t a = m - 1;
        for (std::size_t i = m - 1; i-- > 0;) {
            if (freq(i) < freq(a)) a = i;
        }
        std::size_t b = a;
        for (std::size_t i = 0; i < m; ++i) {
            if (i == a) continue;
            const bool differs = needle[i] != needle[a];
            const bool b_differs = b != a && needle[b] != needle[a];
            if (b == a || (differs && !b_differs) || (differs == b_differs && freq(i) < freq(b))) b = i;
        }
        near_ = a < b ? a : b;
        far_ = a < b ? b : a;
        // With one byte, or two bytes both tested, every candidate matches.
        exact_ = m == 1 || (m == 2 && near_ != far_);
        if (m >= 8) {
            head8_ = load<std::uint64_t>(needle.data());
            tail8_ = load<std::uint64_t>(needle.data() + m - 8);
        } else if (m >= 4) {
            head4_ = load<std::uint32_t>(needle.data());
            tail4_ = load<std::uint32_t>(needle.data() + m - 4);
        }
    }

    // Matches that lie wholly inside p[0, n).
    std::uint64_t count(const char* p, std::size_t n) const {
        if (n < needle_.size()) return 0;
#if QUORVEL_HAVE_AVX2
        if (simd::has_avx2()) return count_avx2(p, n);
#endif
        return count_scalar(p, n);
    }

private:
    // Comparing a candidate costs about as much as scanning this many bytes
    // more than its length; comparisons may cost kWorkPerByte per byte
    // scanned, plus kSlack, before the automaton takes over.
    static constexpr std::size_t kCandidateCost = 32;
    static constexpr std::size_t kWorkPerByte = 2;
    static constexpr std::size_t kSlack = 4096;

    // Whether the needle starts at p (with the needle's length readable).
    // Needles of up to sixteen bytes are compared as two words that overlap.
    bool matches_at(const char* p) const {
        if (exact_) return true;
        const std::size_t m = needle_.size();
        if (m >= 8) {
            if (load<std::uint64_t>(p) != head8_ || load<std::uint64_t>(p + m - 8) != tail8_) return false;
            return m <= 16 || std::memcmp(p + 8, needle_.data() + 8, m - 16) == 0;
        }
        if (m >= 4) return load<std::uint32_t>(p) == head4_ && load<std::uint32_t>(p + m - 4) == tail4_;
        return std::memcmp(p, needle_.data(), m) == 0;
    }

    template <class T>
    static T load(const char* p) {
        T x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }

    // Matches that start in p[from, n - m], by the automaton. Its table is
    // built the first time it is needed.
    std::uint64_t count_kmp(const char* p, std::size_t n, std::size_t from) const {
        const std::size_t m = needle_.size();
        if (border_.empty()) {
            // border_[k]: length of the longest proper border of needle[0, k).
            border_.assign(m + 1, 0);
            std::size_t k = 0;
            for (std::size_t i = 1; i < m; ++i) {
                while (k > 0 && needle_[i] != needle_[k]) k = border_[k];
                if (needle_[i] == needle_[k]) ++k;
                border_[i + 1] = k;
            }
        }
        std::uint64_t found = 0;
        std::size_t k = 0;
        for (std::size_t i = from; i < n; ++i) {
            while (k > 0 && p[i] != needle_[k]) k = border_[k];
            if (p[i] == needle_[k]) ++k;
            if (k == m) {
                ++found;
                k = border_[m];
            }
        }
        return found;
    }

    // Candidates at starts q in [from, last], one by one.
    std::uint64_t count_tail(const char* p, std::size_t from, std::size_t last) const {
        std::uint64_t found = 0;
        for (std::size_t q = from; q <= last; ++q) {
            found += p[q + far_] == needle_[far_] && p[q + near_] == needle_[near_] && matches_at(p + q);
        }
        return found;
    }

    std::uint64_t count_scalar(const char* p, std::size_t n) const {
        const std::size_t m = needle_.size();
        const std::size_t last = n - m;
        const char rare = needle_[far_];
        std::uint64_t found = 0;
        std::size_t work = 0;
        std::size_t q = 0;
        while (q <= last) {
            const void* hit = std::memchr(p + q + far_, rare, last - q + 1);
            if (!hit) break;
            q = static_cast<std::size_t>(static_cast<const char*>(hit) - p) - far_;
            if (p[q + near_] == needle_[near_]) {
                found += matches_at(p + q);
                work += m + kCandidateCost;
                if (work > kWorkPerByte * q + kSlack) return found + count_kmp(p, n, q + 1);
            }
            ++q;
        }
        return found;
    }

#if QUORVEL_HAVE_AVX2
    QUORVEL_AVX2 std::uint64_t count_avx2(const char* p, std::size_t n) const {
        const std::size_t m = needle_.size();
        const std::size_t last = n - m;
        const __m256i want_near = _mm256_set1_epi8(needle_[near_]);
        const __m256i want_far = _mm256_set1_epi8(needle_[far_]);
        std::uint64_t found = 0;
        std::size_t work = 0;
        std::size_t q = 0;
        // 32 starts at a time, while both loads stay inside the text.
        for (; q + far_ + 32 <= n && q + 31 <= last; q += 32) {
            simd::prefetch_ahead(p, q + far_, n);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + q + near_));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + q + far_));
            const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(a, want_near), _mm256_cmpeq_epi8(b, want_far));
            auto hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
            if (exact_) {
                found += static_cast<std::uint64_t>(__builtin_popcount(hits));
                continue;
            }
            while (hits != 0) {
                const std::size_t at = q + static_cast<std::size_t>(__builtin_ctz(hits));
                found += matches_at(p + at);
                work += m + kCandidateCost;
                hits &= hits - 1;
            }
            if (work > kWorkPerByte * q + kSlack) return found + count_kmp(p, n, q + 32);
        }
        return found + count_tail(p, q, last);
    }
#endif

    std::string_view needle_;
    mutable std::vector<std::size_t> border_;
    std::size_t near_ = 0;  // offsets of the two rare bytes, near_ <= far_
    std::size_t far_ = 0;
    bool exact_ = false;
    std::uint64_t head8_ = 0;  // the needle's first and last eight or four bytes
    std::uint64_t tail8_ = 0;
    std::uint32_t head4_ = 0;
    std::uint32_t tail4_ = 0;
};

// A set of byte values, tested 32 bytes at a time by two table lookups on
// each byte's nibbles.
class ByteSet {
public:
    void add(unsigned char b) {
        member_[b] = true;
        (b < 0x80 ? low_ : high_)[b & 0x0F] |= static_cast<unsigned char>(1u << ((b >> 4) & 7));
    }

    // Whether s holds a byte of the set, and its length in UTF-16 units.
    struct Scan {
        bool any = false;
        std::uint64_t units = 0;
    };
    Scan scan(std::string_view s) const {
#if QUORVEL_HAVE_AVX2
        if (simd::has_avx2()) return scan_avx2(s.data(), s.size());
#endif
        Scan out;
        for (const char c : s) out.any |= member_[static_cast<unsigned char>(c)];
        out.units = utf8::utf16_length(s);
        return out;
    }

private:
#if QUORVEL_HAVE_AVX2
    QUORVEL_AVX2 Scan scan_avx2(const char* p, std::size_t n) const {
        __m128i low128;
        __m128i high128;
        std::memcpy(&low128, low_.data(), 16);
        std::memcpy(&high128, high_.data(), 16);
        const __m256i low = _mm256_broadcastsi128_si256(low128);
        const __m256i high = _mm256_broadcastsi128_si256(high128);
        const __m256i bit_of = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8,
                                                16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        // Bytes above 0xBF or below 0x80 (as signed bytes: above -65) start
        // a character; bytes from 0xF0 start a surrogate pair.
        const __m256i not_tail_above = _mm256_set1_epi8(-65);
        const __m256i four_lead = _mm256_set1_epi8(static_cast<char>(0xF0));
        __m256i found = _mm256_setzero_si256();
        Scan out;
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            simd::prefetch_ahead(p, i, n);
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            const __m256i lo = _mm256_and_si256(v, nibble);
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
            // The row for the low nibble, from the table for the byte's top bit.
            const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, lo), v);
            found = _mm256_or_si256(found, _mm256_and_si256(row, _mm256_shuffle_epi8(bit_of, hi)));
            const auto starts = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(v, not_tail_above)));
            const auto fours =
                static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, four_lead), v)));
            out.units += static_cast<std::uint64_t>(__builtin_popcount(starts) + __builtin_popcount(fours));
        }
        out.any = !_mm256_testz_si256(found, found);
        out.units += utf8::utf16_length(std::string_view(p + i, n - i));
        for (; i < n; ++i) out.any |= member_[static_cast<unsigned char>(p[i])];
        return out;
    }
#endif

    std::array<bool, 256> member_{};
    // Bit (b >> 4) & 7 of entry b & 15: whether b is in the set, for bytes
    // below 0x80 and from 0x80 on.
    std::array<unsigned char, 16> low_{};
    std::array<unsigned char, 16> high_{};
};

// Lead bytes of the characters that may have to be folded before the text
// can be compared with `needle` (already folded): the other characters that
// fold onto one of its characters, any of its characters that does not fold
// to itself, and every four-byte character. Where a text holds none of these,
// it matches the needle exactly where its folded form would.
ByteSet may_need_folding(std::string_view needle) {
    ByteSet set;
    std::string enc;
    const auto add_lead = [&set, &enc](char32_t c) {
        enc.clear();
        utf8::append(enc, c);
        set.add(static_cast<unsigned char>(enc[0]));
    };
    for (unsigned b = 0xF0; b <= 0xF4; ++b) set.add(static_cast<unsigned char>(b));
    for (std::size_t i = 0; i < needle.size();) {
        const std::size_t len = utf8::lead_length(static_cast<unsigned char>(needle[i]));
        const char32_t c = utf8::decode(needle.data() + i, len);
        if (fold::fold(c) != c) add_lead(c);
        for (const auto& [target, other] : fold::others_folding_to(c)) add_lead(other);
        i += len;
    }
    return set;
}

// The text is counted in windows of about this many bytes, so that a folded
// copy never needs to hold the whole text and stays in the cache.
constexpr std::size_t kWindow = 1 << 16;

}  // namespace

Tally tally(std::string_view text, std::string_view keyword) {
    Tally t;
    if (keyword.empty()) {
        t.units = utf8::utf16_length(text);
        return t;
    }
    std::string needle;
    fold::append_folded(keyword, needle);
    const std::size_t m = needle.size();
    const Searcher searcher(needle);
    const ByteSet foldable = may_need_folding(needle);

    // Each window is counted after the last m - 1 bytes of the one before
    // (the carry, kept folded at the front of the buffer), so that a match
    // across the seam is seen once: it cannot lie wholly in the carried
    // bytes, which were too short for it.
    const std::size_t window = kWindow > 4 * m ? kWindow : 4 * m;
    const std::size_t keep = m - 1;
    // Not cleared: only what is written is read.
    const std::unique_ptr<char[]> buffer(new char[keep + fold::kMaxGrowth * (window + 3) + 1]);
    char* const buf = buffer.get();
    std::size_t carry = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.size() - pos > window ? pos + window : text.size();
        while (end < text.size() && utf8::is_tail(static_cast<unsigned char>(text[end]))) ++end;
        const std::string_view part = text.substr(pos, end - pos);
        pos = end;
        const ByteSet::Scan scan = foldable.scan(part);
        t.units += scan.units;
        std::size_t filled;
        if (scan.any) {
            filled = carry + fold::fold_into(part, buf + carry);
            t.occurrences += searcher.count(buf, filled);
        } else {
            // Nothing here folds onto the needle: count in the text itself,
            // after the matches that start in the carry.
            const std::size_t head = part.size() < keep ? part.size() : keep;
            std::memcpy(buf + carry, part.data(), head);
            filled = carry + head;
            if (carry > 0) t.occurrences += searcher.count(buf, filled);
            t.occurrences += searcher.count(part.data(), part.size());
            if (part.size() > keep) {
                std::memcpy(buf, part.data() + part.size() - keep, keep);
                carry = keep;
                continue;
            }
        }
        const std::size_t next = filled < keep ? filled : keep;
        std::memmove(buf, buf + filled - next, next);
        carry = next;
    }
    return t;
}

}  // namespace quorvel
