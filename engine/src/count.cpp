#include "count.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fold.h"
#include "simd.h"
#include "sizes.h"
#include "utf8.h"

namespace quorvel::count {
namespace {

using simd::load;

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

// Comparing a candidate costs about as much as scanning this many bytes more
// than its length; comparisons may cost kWorkPerByte per byte scanned, plus
// kSlack, before the automaton takes over.
constexpr std::size_t kCandidateCost = 32;
constexpr std::size_t kWorkPerByte = 2;
constexpr std::size_t kSlack = 4096;

// What comparing candidates in full has cost in one scan of a text.
class Budget {
public:
    explicit Budget(std::size_t needle_size) : per_candidate_(needle_size + kCandidateCost) {}

    // One more candidate compared.
    void charge() { work_ += per_candidate_; }

    // Whether the comparisons cost more than the scan up to `scanned` allows:
    // then the automaton counts the rest of the text.
    bool spent(std::size_t scanned) const { return work_ > kWorkPerByte * scanned + kSlack; }

private:
    std::size_t per_candidate_;
    std::size_t work_ = 0;
};

}  // namespace

// What the two searchers share: the needle, whether every candidate is a
// match, and the Knuth-Morris-Pratt automaton they leave the rest of a text
// to when comparing candidates costs more than a few times the bytes scanned
// (a text built against the needle). The automaton reads each byte of the
// text a bounded number of times, so the time stays linear in the text.
class Searcher {
protected:
    // A caseless searcher's automaton reads the text's ASCII letters in
    // lower case, as the needle has them.
    Searcher(std::string_view needle, bool caseless) : needle_(needle), caseless_(caseless) {}

    // Matches that start in p[from, n - m], by the automaton.
    std::uint64_t count_kmp(const char* p, std::size_t n, std::size_t from) const {
        if (border_.empty()) build_border();
        if (!caseless_) return run_kmp(p, n, from, [](char c) { return c; });
        return run_kmp(p, n, from,
                       [](char c) { return static_cast<char>(fold::lower_ascii(static_cast<unsigned char>(c))); });
    }

    std::string_view needle_;
    bool exact_ = false;

private:
    // border_[k]: length of the longest proper border of needle_[0, k).
    void build_border() const {
        const std::size_t m = needle_.size();
        border_.assign(m + 1, 0);
        std::size_t k = 0;
        for (std::size_t i = 1; i < m; ++i) {
            while (k > 0 && needle_[i] != needle_[k]) k = border_[k];
            if (needle_[i] == needle_[k]) ++k;
            border_[i + 1] = k;
        }
    }

    // Each text byte is compared as `read` gives it.
    template <class Read>
    std::uint64_t run_kmp(const char* p, std::size_t n, std::size_t from, Read read) const {
        const std::size_t m = needle_.size();
        std::uint64_t found = 0;
        std::size_t k = 0;
        for (std::size_t i = from; i < n; ++i) {
            const char c = read(p[i]);
            while (k > 0 && c != needle_[k]) k = border_[k];
            if (c == needle_[k]) ++k;
            if (k == m) {
                ++found;
                k = border_[m];
            }
        }
        return found;
    }

    bool caseless_;
    mutable std::vector<std::size_t> border_;  // built the first time it is needed
};

// Counts every start of a needle in a text, overlaps included, in time linear
// in the text's length. Candidates are the places where two of the needle's
// rarest bytes both stand where they would in a match; each is then compared
// in full.
class ExactSearcher : public Searcher {
public:
    explicit ExactSearcher(std::string_view needle) : Searcher(needle, false) {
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

    // The matches that lie wholly inside p[0, n), n being at least the
    // needle's length.
    std::uint64_t count_portable(const char* p, std::size_t n) const;
#if QUORVEL_HAVE_AVX2
    QUORVEL_AVX2 std::uint64_t count_avx2(const char* p, std::size_t n) const;
#endif

private:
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

    // Candidates at starts q in [from, last], one by one.
    std::uint64_t count_tail(const char* p, std::size_t from, std::size_t last) const {
        std::uint64_t found = 0;
        for (std::size_t q = from; q <= last; ++q) {
            found += p[q + far_] == needle_[far_] && p[q + near_] == needle_[near_] && matches_at(p + q);
        }
        return found;
    }

    std::size_t near_ = 0;  // offsets of the two rare bytes, near_ <= far_
    std::size_t far_ = 0;
    std::uint64_t head8_ = 0;  // the needle's first and last eight or four bytes
    std::uint64_t tail8_ = 0;
    std::uint32_t head4_ = 0;
    std::uint32_t tail4_ = 0;
};

std::uint64_t ExactSearcher::count_portable(const char* p, std::size_t n) const {
    const std::size_t last = n - needle_.size();
    const char rare = needle_[far_];
    std::uint64_t found = 0;
    Budget budget(needle_.size());
    std::size_t q = 0;
    while (q <= last) {
        const void* hit = std::memchr(p + q + far_, rare, last - q + 1);
        if (!hit) break;
        q = static_cast<std::size_t>(static_cast<const char*>(hit) - p) - far_;
        if (p[q + near_] == needle_[near_]) {
            found += matches_at(p + q);
            budget.charge();
            if (budget.spent(q)) return found + count_kmp(p, n, q + 1);
        }
        ++q;
    }
    return found;
}

#if QUORVEL_HAVE_AVX2
QUORVEL_AVX2 std::uint64_t ExactSearcher::count_avx2(const char* p, std::size_t n) const {
    const std::size_t last = n - needle_.size();
    const __m256i want_near = _mm256_set1_epi8(needle_[near_]);
    const __m256i want_far = _mm256_set1_epi8(needle_[far_]);
    std::uint64_t found = 0;
    Budget budget(needle_.size());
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
            budget.charge();
            hits &= hits - 1;
        }
        if (budget.spent(q)) return found + count_kmp(p, n, q + 32);
    }
    return found + count_tail(p, q, last);
}
#endif

namespace {

constexpr bool is_lower_ascii(unsigned char b) { return b >= 'a' && b <= 'z'; }

// How common a folded ASCII byte is in the text of web pages when letters are
// compared without regard to case: a letter is as common as its two cases
// together.
unsigned caseless_frequency(unsigned char folded) {
    const unsigned f = kFrequency[folded];
    return is_lower_ascii(folded) ? f + kFrequency[folded & ~0x20u] : 2 * f;
}

}  // namespace

// Counts every start of an ASCII needle, already folded (no capital letter
// in it), in a text, comparing ASCII letters without regard to case and every
// other byte exactly. In a text none of whose characters outside ASCII folds
// onto a byte of the needle, this finds the needle exactly where the folded
// text would, without the text being folded.
//
// Candidates are the starts where the needle's two rarest bytes (all three
// bytes of a needle of three) stand where they would in a match, each tested
// as (byte | case bit) == folded byte, the case bit 0x20 for a letter and 0
// for anything else. Where the probes cover the whole needle every candidate
// is a match; a longer needle is compared in full, eight or four bytes at a
// time in the same way.
class CaselessSearcher : public Searcher {
public:
    explicit CaselessSearcher(std::string_view needle) : Searcher(needle, true), case_bits_(needle.size(), '\0') {
        for (std::size_t i = 0; i < needle.size(); ++i) {
            if (is_lower_ascii(static_cast<unsigned char>(needle[i]))) case_bits_[i] = 0x20;
        }
        // A third probe pays for itself only where it leaves nothing to
        // compare.
        probes_used_ = needle.size() == 3 ? 3 : 2;
        choose_probes();
        exact_ = needle.size() <= probes_used_;
    }

    // The matches that lie wholly inside p[0, n), n being at least the
    // needle's length.
    std::uint64_t count_portable(const char* p, std::size_t n) const;
#if QUORVEL_HAVE_AVX2
    QUORVEL_AVX2 std::uint64_t count_avx2(const char* p, std::size_t n) const {
        return probes_used_ == 3 ? count_probed<3>(p, n) : count_probed<2>(p, n);
    }
#endif

private:
    static constexpr std::size_t kMaxProbes = 3;

    // One byte of the needle that candidates are tested on: its offset, its
    // folded value and its case bit.
    struct Probe {
        std::size_t at = 0;
        char want = 0;
        char case_bit = 0;
    };

    // The rarest byte, then each time the rarest of the bytes left, one whose
    // value is not probed yet if there is one, so that a run of one letter
    // does not pass every probe. Of equally rare bytes the first probe takes
    // the last and the others the first, so that the probes lie apart. The
    // slots past the probes used, and past the needle's length, repeat the
    // last probe chosen.
    void choose_probes() {
        const std::size_t m = needle_.size();
        std::vector<bool> taken(m, false);
        for (std::size_t k = 0; k < kMaxProbes; ++k) {
            std::size_t best = m;
            for (std::size_t x = 0; x < m && k < probes_used_; ++x) {
                const std::size_t i = k == 0 ? m - 1 - x : x;
                if (!taken[i] && (best == m || rarer(i, best, k))) best = i;
            }
            if (best == m) best = probes_[k - 1].at;
            taken[best] = true;
            probes_[k] = {best, needle_[best], case_bits_[best]};
        }
    }

    // Whether needle[i] makes a better probe than needle[j], the first k
    // probes being chosen.
    bool rarer(std::size_t i, std::size_t j, std::size_t k) const {
        const auto probed = [this, k](std::size_t at) {
            for (std::size_t x = 0; x < k; ++x) {
                if (needle_[probes_[x].at] == needle_[at]) return true;
            }
            return false;
        };
        const bool i_new = !probed(i);
        const bool j_new = !probed(j);
        if (i_new != j_new) return i_new;
        const auto freq = [this](std::size_t at) {
            return caseless_frequency(static_cast<unsigned char>(needle_[at]));
        };
        return freq(i) < freq(j);
    }

    // Whether every probe holds for the start p.
    bool probes_hold(const char* p) const {
        for (const Probe& probe : probes_) {
            if (static_cast<char>(p[probe.at] | probe.case_bit) != probe.want) return false;
        }
        return true;
    }

    // Whether needle[i, i + sizeof(T)) matches p[i, i + sizeof(T)).
    template <class T>
    bool word_matches(const char* p, std::size_t i) const {
        return (load<T>(p + i) | load<T>(case_bits_.data() + i)) == load<T>(needle_.data() + i);
    }

    // Whether the needle starts at p (with the needle's length readable),
    // once the probes hold there. A needle the probes do not cover has at
    // least four bytes.
    bool matches_at(const char* p) const {
        if (exact_) return true;
        const std::size_t m = needle_.size();
        if (m < 8) return word_matches<std::uint32_t>(p, 0) && word_matches<std::uint32_t>(p, m - 4);
        for (std::size_t i = 0; i + 8 < m; i += 8) {
            if (!word_matches<std::uint64_t>(p, i)) return false;
        }
        return word_matches<std::uint64_t>(p, m - 8);
    }

    // Matches at the starts q in [from, to], one by one, charging their
    // comparisons to `budget`.
    std::uint64_t count_starts(const char* p, std::size_t from, std::size_t to, Budget& budget) const {
        std::uint64_t found = 0;
        for (std::size_t q = from; q <= to; ++q) {
            if (!probes_hold(p + q)) continue;
            found += matches_at(p + q);
            budget.charge();
        }
        return found;
    }

    // For the eight starts from p on, a word whose byte for each start has
    // its top bit set where the probe holds there, and no other bit.
    static std::uint64_t probe_word(const char* p, const Probe& probe) {
        constexpr std::uint64_t kEach = 0x0101010101010101ULL;
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        const std::uint64_t case_bits = kEach * static_cast<unsigned char>(probe.case_bit);
        const std::uint64_t wants = kEach * static_cast<unsigned char>(probe.want);
        // Zero in each byte where the probe holds.
        const std::uint64_t diff = (load<std::uint64_t>(p + probe.at) | case_bits) ^ wants;
        // The top bit stays clear only in a byte that is zero; no byte carries
        // into the next.
        return ~(((diff & kLow7) + kLow7) | diff | kLow7);
    }

#if QUORVEL_HAVE_AVX2
    // With the first K probes, 32 starts at a time.
    template <std::size_t K>
    QUORVEL_AVX2_INLINE std::uint64_t count_probed(const char* p, std::size_t n) const {
        const std::size_t m = needle_.size();
        const std::size_t last = n - m;
        const char* at[K];
        __m256i case_bits[K];
        __m256i wants[K];
        for (std::size_t k = 0; k < K; ++k) {
            at[k] = p + probes_[k].at;
            case_bits[k] = _mm256_set1_epi8(probes_[k].case_bit);
            wants[k] = _mm256_set1_epi8(probes_[k].want);
        }
        std::uint64_t found = 0;
        Budget budget(m);
        std::size_t q = 0;
        // While every load stays inside the text.
        for (; q + 31 <= last; q += 32) {
            simd::prefetch_ahead(p, q + m, n);
            // 0xFF in each byte for a start where every probe holds.
            __m256i all = _mm256_set1_epi8(-1);
            for (std::size_t k = 0; k < K; ++k) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[k] + q));
                all = _mm256_and_si256(all, _mm256_cmpeq_epi8(_mm256_or_si256(v, case_bits[k]), wants[k]));
            }
            auto hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(all));
            if (hits == 0) continue;
            if (exact_) {
                found += static_cast<std::uint64_t>(__builtin_popcount(hits));
                continue;
            }
            while (hits != 0) {
                found += matches_at(p + q + static_cast<std::size_t>(__builtin_ctz(hits)));
                budget.charge();
                hits &= hits - 1;
            }
            if (budget.spent(q)) return found + count_kmp(p, n, q + 32);
        }
        return found + count_starts(p, q, last, budget);
    }
#endif

    // 0x20 where the needle has a letter, 0 elsewhere, byte for byte.
    std::string case_bits_;
    // The probes candidates are tested on, probes_used_ of them (in every
    // slot, as the portable count reads them all).
    std::array<Probe, kMaxProbes> probes_{};
    std::size_t probes_used_ = 2;
};

// Eight starts at a time, as words; the starts of a word where every probe
// holds somewhere are then tested one by one.
std::uint64_t CaselessSearcher::count_portable(const char* p, std::size_t n) const {
    const std::size_t last = n - needle_.size();
    std::uint64_t found = 0;
    Budget budget(needle_.size());
    std::size_t q = 0;
    for (; q + 7 <= last; q += 8) {
        simd::prefetch_ahead(p, q, n);
        const std::uint64_t hits =
            probe_word(p + q, probes_[0]) & probe_word(p + q, probes_[1]) & probe_word(p + q, probes_[2]);
        if (hits == 0) continue;
        if (exact_) {
            found += static_cast<std::uint64_t>(__builtin_popcountll(hits));
            continue;
        }
        found += count_starts(p, q, q + 7, budget);
        if (budget.spent(q)) return found + count_kmp(p, n, q + 8);
    }
    return found + count_starts(p, q, last, budget);
}

// A set of byte values, tested 32 bytes at a time by two table lookups on
// each byte's nibbles.
class ByteSet {
public:
    void add(unsigned char b) {
        member_[b] = true;
        (b < 0x80 ? low_ : high_)[b & 0x0F] |= static_cast<unsigned char>(1u << ((b >> 4) & 7));
    }

    // Whether s holds a byte of the set, and its length in UTF-16 units.
    ByteScan scan_portable(std::string_view s) const {
        ByteScan out;
        for (const char c : s) out.any |= member_[static_cast<unsigned char>(c)];
        out.units = utf8::portable::utf16_length(s);
        return out;
    }
#if QUORVEL_HAVE_AVX2
    QUORVEL_AVX2 ByteScan scan_avx2(std::string_view s) const {
        const char* const p = s.data();
        const std::size_t n = s.size();
        __m128i low128;
        __m128i high128;
        std::memcpy(&low128, low_.data(), 16);
        std::memcpy(&high128, high_.data(), 16);
        const __m256i low = _mm256_broadcastsi128_si256(low128);
        const __m256i high = _mm256_broadcastsi128_si256(high128);
        const __m256i bit_of = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8,
                                                16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        __m256i found = _mm256_setzero_si256();
        ByteScan out;
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            simd::prefetch_ahead(p, i, n);
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            const __m256i lo = _mm256_and_si256(v, nibble);
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
            // The row for the low nibble, from the table for the byte's top bit.
            const __m256i row = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, lo), v);
            found = _mm256_or_si256(found, _mm256_and_si256(row, _mm256_shuffle_epi8(bit_of, hi)));
            out.units += utf8::utf16_units(v);
        }
        out.any = !_mm256_testz_si256(found, found);
        out.units += utf8::portable::utf16_length(std::string_view(p + i, n - i));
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

namespace {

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

}  // namespace

// The characters outside ASCII that fold onto a byte of an ASCII needle
// (already folded), such as U+017F LATIN SMALL LETTER LONG S for a needle
// with "s" in it. Only such a character makes the folded text match the
// needle where the text itself, letters compared without regard to case,
// does not.
class FoldingOntoAscii {
public:
    // Those below U+10000 are taken from ICU; each four-byte character is
    // folded on its own where the text has one.
    explicit FoldingOntoAscii(std::string_view needle) : needle_(needle) {
        for (unsigned b = 0xF0; b <= 0xF4; ++b) leads_.add(static_cast<unsigned char>(b));
        std::string enc;
        for (const char c : needle) {
            for (const auto& [target, other] : fold::others_folding_to(static_cast<unsigned char>(c))) {
                if (other < 0x80) continue;
                enc.clear();
                utf8::append(enc, other);
                leads_.add(static_cast<unsigned char>(enc[0]));
                Encoding e;
                e.size = enc.size();
                std::memcpy(e.bytes.data(), enc.data(), enc.size());
                encodings_.push_back(e);
            }
        }
    }

    // A set of bytes that holds the lead bytes of all of them (and of other
    // characters): a text without any of its bytes holds none of them.
    const ByteSet& leads() const { return leads_; }

    // Whether s (whole characters) holds one of them.
    bool held_in_portable(std::string_view s) const { return held_from(s.data(), s.size(), 0); }
#if QUORVEL_HAVE_AVX2
    // 32 places at a time: each character below U+10000 compared byte by
    // byte in the vectors at its offsets, each four-byte one folded.
    QUORVEL_AVX2 bool held_in_avx2(std::string_view s) const;
#endif

private:
    // UTF-8 of one of those below U+10000.
    struct Encoding {
        std::array<char, 3> bytes{};
        std::size_t size = 0;

        // Whether p, with n bytes readable, starts with this character.
        bool starts(const char* p, std::size_t n) const {
            if (n < size) return false;
            for (std::size_t k = 0; k < size; ++k) {
                if (p[k] != bytes[k]) return false;
            }
            return true;
        }
    };

    // Whether p, with n bytes readable, starts with one of them. Any byte
    // may be asked about: a continuation byte starts none.
    bool starts_one(const char* p, std::size_t n) const {
        if (static_cast<unsigned char>(*p) >= 0xF0) {
            // A four-byte lead: valid UTF-8 has all four bytes.
            const char32_t f = fold::fold(utf8::decode(p, 4));
            return f < 0x80 && needle_.find(static_cast<char>(f)) != std::string_view::npos;
        }
        for (const Encoding& e : encodings_) {
            if (e.starts(p, n)) return true;
        }
        return false;
    }

    // Whether one of them starts in p[from, n), byte by byte.
    bool held_from(const char* p, std::size_t n, std::size_t from) const {
        for (std::size_t i = from; i < n; ++i) {
            if (starts_one(p + i, n - i)) return true;
        }
        return false;
    }

    std::string_view needle_;
    ByteSet leads_;
    std::vector<Encoding> encodings_;
};

#if QUORVEL_HAVE_AVX2
QUORVEL_AVX2 bool FoldingOntoAscii::held_in_avx2(std::string_view s) const {
    const char* const p = s.data();
    const std::size_t n = s.size();
    const __m256i four_lead = _mm256_set1_epi8(static_cast<char>(0xF0));
    std::size_t i = 0;
    // While the bytes after each of the 32 places, up to two more, can
    // be read too.
    for (; i + 34 <= n; i += 32) {
        __m256i found = _mm256_setzero_si256();
        for (const Encoding& e : encodings_) {
            __m256i all = _mm256_set1_epi8(-1);
            for (std::size_t k = 0; k < e.size; ++k) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + k));
                all = _mm256_and_si256(all, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(e.bytes[k])));
            }
            found = _mm256_or_si256(found, all);
        }
        if (!_mm256_testz_si256(found, found)) return true;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i at_least_f0 = _mm256_cmpeq_epi8(_mm256_max_epu8(v, four_lead), v);
        auto fours = static_cast<std::uint32_t>(_mm256_movemask_epi8(at_least_f0));
        for (; fours != 0; fours &= fours - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(fours));
            if (starts_one(p + at, n - at)) return true;
        }
    }
    return held_from(p, n, i);
}
#endif

namespace {

bool is_ascii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Counts a needle of m bytes in the text, window by window: search(p, n)
// gives the matches that lie wholly inside p[0, n), asked only when n is at
// least m. `classify(window)` gives the window's length in UTF-16 units and
// whether it has to be folded before it can be searched; a window that need
// not be is searched where it lies.
template <class Search, class Classify>
Tally count_in_windows(const Kernels& kernels, std::string_view text, std::size_t m, const Search& search,
                       const Classify& classify) {
    const auto count = [&search, m](const char* p, std::size_t n) -> std::uint64_t { return n < m ? 0 : search(p, n); };
    Tally t;
    // Each window is counted after the last m - 1 bytes of the one before
    // (the carry, kept at the front of the buffer as it was counted), so
    // that a match across the seam is seen once: it cannot lie wholly in the
    // carried bytes, which were too short for it.
    // Windows of sizes::kWindow bytes, so that a folded copy never needs to
    // hold the whole text and stays in the cache.
    const std::size_t window = sizes::kWindow > 4 * m ? sizes::kWindow : 4 * m;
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
        const ByteScan scan = classify(part);
        t.units += scan.units;
        std::size_t filled;
        if (scan.any) {
            filled = carry + kernels.fold_into(part, buf + carry);
            t.occurrences += count(buf, filled);
        } else {
            // Nothing here folds onto the needle: count in the text itself,
            // after the matches that start in the carry.
            const std::size_t head = part.size() < keep ? part.size() : keep;
            std::memcpy(buf + carry, part.data(), head);
            filled = carry + head;
            if (carry > 0) t.occurrences += count(buf, filled);
            t.occurrences += count(part.data(), part.size());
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

}  // namespace

std::uint64_t portable::count_exact(const ExactSearcher& searcher, const char* p, std::size_t n) {
    return searcher.count_portable(p, n);
}
std::uint64_t portable::count_caseless(const CaselessSearcher& searcher, const char* p, std::size_t n) {
    return searcher.count_portable(p, n);
}
ByteScan portable::scan_bytes(const ByteSet& set, std::string_view text) { return set.scan_portable(text); }
bool portable::holds_folding_onto_ascii(const FoldingOntoAscii& folding, std::string_view text) {
    return folding.held_in_portable(text);
}

#if QUORVEL_HAVE_AVX2
std::uint64_t avx2::count_exact(const ExactSearcher& searcher, const char* p, std::size_t n) {
    return searcher.count_avx2(p, n);
}
std::uint64_t avx2::count_caseless(const CaselessSearcher& searcher, const char* p, std::size_t n) {
    return searcher.count_avx2(p, n);
}
ByteScan avx2::scan_bytes(const ByteSet& set, std::string_view text) { return set.scan_avx2(text); }
bool avx2::holds_folding_onto_ascii(const FoldingOntoAscii& folding, std::string_view text) {
    return folding.held_in_avx2(text);
}
#endif

Tally tally(const Kernels& kernels, std::string_view text, std::string_view keyword) {
    if (keyword.empty()) {
        Tally t;
        t.units = kernels.utf16_length(text);
        return t;
    }
    std::string needle;
    fold::append_folded(kernels, keyword, needle);
    if (is_ascii(needle)) {
        // Letters are compared without regard to case where the text lies;
        // only a window with a character outside ASCII that folds onto the
        // needle is folded first (the carry may then be in either form,
        // which the caseless comparison reads alike).
        const FoldingOntoAscii folding(needle);
        const auto classify = [&kernels, &folding](std::string_view part) {
            ByteScan scan = kernels.scan_bytes(folding.leads(), part);
            scan.any = scan.any && kernels.holds_folding_onto_ascii(folding, part);
            return scan;
        };
        const CaselessSearcher searcher(needle);
        const auto search = [&kernels, &searcher](const char* p, std::size_t n) {
            return kernels.count_caseless(searcher, p, n);
        };
        return count_in_windows(kernels, text, needle.size(), search, classify);
    }
    const ByteSet foldable = may_need_folding(needle);
    const auto classify = [&kernels, &foldable](std::string_view part) { return kernels.scan_bytes(foldable, part); };
    const ExactSearcher searcher(needle);
    const auto search = [&kernels, &searcher](const char* p, std::size_t n) {
        return kernels.count_exact(searcher, p, n);
    };
    return count_in_windows(kernels, text, needle.size(), search, classify);
}

}  // namespace quorvel::count
