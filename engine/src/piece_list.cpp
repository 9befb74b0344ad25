#include "piece_list.h"

#include <cassert>
#include <cstring>
#include <string>

#include "fold.h"
#include "simd.h"

namespace quorvel {
namespace {

// Whether a byte may start a character that folds to the ASCII byte `c`:
// c itself, its other case, or any byte of a character outside ASCII (a
// few fold onto ASCII letters).
inline bool may_start(unsigned char b, unsigned char c, unsigned char other) {
    return b == c || b == other || b >= 0x80;
}

inline unsigned char other_case(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

// find_pair in p[i, n), byte by byte after memchr.
std::size_t find_start_scalar(const char* p, std::size_t n, std::size_t i, char first, char second) {
    const unsigned char other = other_case(second);
    while (i < n) {
        const void* hit = std::memchr(p + i, first, n - i);
        if (!hit) return PieceList::npos;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - p);
        if (i + 1 == n || may_start(static_cast<unsigned char>(p[i + 1]), static_cast<unsigned char>(second), other)) {
            return i;
        }
        ++i;
    }
    return PieceList::npos;
}

}  // namespace

std::size_t portable::find_pair(std::string_view p, std::size_t from, char first, char second) {
    return find_start_scalar(p.data(), p.size(), from, first, second);
}

#if QUORVEL_HAVE_AVX2
// 32 places at a time: the block at i for the first byte, the block at i + 1
// for the byte after it.
QUORVEL_AVX2 std::size_t avx2::find_pair(std::string_view text, std::size_t i, char first, char second) {
    const char* const p = text.data();
    const std::size_t n = text.size();
    const __m256i want_first = _mm256_set1_epi8(first);
    const __m256i want_second = _mm256_set1_epi8(second);
    const __m256i want_other = _mm256_set1_epi8(static_cast<char>(other_case(second)));
    for (; i + 33 <= n; i += 32) {
        simd::prefetch_ahead(p, i, n);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
        // The top bit of each byte of b is set for bytes outside ASCII.
        const __m256i next = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(b, want_second), _mm256_cmpeq_epi8(b, want_other)), b);
        const auto hits =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, want_first), next)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
    }
    return find_start_scalar(p, n, i, first, second);
}
#endif

std::size_t PieceList::push(std::string_view piece) {
    if (piece.empty()) return npos;
    assert(count_ < kMaxPieces);
    piece_[count_] = piece;
    start_[count_] = size_;
    size_ += piece.size();
    return count_++;
}

std::size_t PieceList::piece_of(std::size_t pos) const {
    std::size_t k = 0;
    while (k + 1 < count_ && start_[k + 1] <= pos) ++k;
    return k;
}

std::size_t PieceList::find(char c, std::size_t from, std::size_t to) const {
    if (to > size_) to = size_;
    if (from >= to) return npos;
    for (std::size_t k = piece_of(from); k < count_ && start_[k] < to; ++k) {
        const std::string_view p = piece_[k];
        const std::size_t off = from > start_[k] ? from - start_[k] : 0;
        const std::size_t stop = to - start_[k] < p.size() ? to - start_[k] : p.size();
        const void* hit = std::memchr(p.data() + off, c, stop - off);
        if (hit) return start_[k] + static_cast<std::size_t>(static_cast<const char*>(hit) - p.data());
    }
    return npos;
}

PieceList::Clean& PieceList::clean_for(std::string_view pattern) const {
    for (Clean& c : clean_) {
        if (c.begin != nullptr && c.first == pattern[0] && c.second == pattern[1]) return c;
    }
    Clean& c = clean_[clean_next_++ % kCleanSlots];
    c = {pattern[0], pattern[1], nullptr, nullptr};
    return c;
}

std::size_t PieceList::find_start(std::string_view p, std::size_t from, std::string_view pattern) const {
    Clean& clean = clean_for(pattern);
    const char* const begin = p.data() + from;
    const char* const inner_end = p.data() + p.size() - 1;  // the last byte is tested on its own
    std::size_t at;
    if (clean.begin != nullptr && clean.begin <= begin && inner_end <= clean.end) {
        at = p.back() == pattern[0] ? p.size() - 1 : npos;
    } else {
        at = kernels_->find_pair(p, from, pattern[0], pattern[1]);
    }
    if (at == npos || at == p.size() - 1) {
        // Nothing starts in [begin, inner_end): remember it, with the stretch
        // already known when the two touch.
        if (clean.begin != nullptr && begin <= clean.end && clean.begin <= inner_end) {
            if (begin < clean.begin) clean.begin = begin;
            if (inner_end > clean.end) clean.end = inner_end;
        } else {
            clean.begin = begin;
            clean.end = inner_end;
        }
    }
    return at;
}

PieceList::Match PieceList::find_folded(std::string_view pattern, std::size_t from) const {
    if (from >= size_) return {};
    const std::size_t window = fold::max_match_bytes(pattern.size());
    std::string joined;
    for (std::size_t k = piece_of(from); k < count_; ++k) {
        const std::string_view p = piece_[k];
        std::size_t off = from > start_[k] ? from - start_[k] : 0;
        while (off < p.size() && (off = find_start(p, off, pattern)) != npos) {
            const std::size_t pos = start_[k] + off;
            std::string_view text = p.substr(off);
            if (text.size() < window && k + 1 < count_) {
                // The match may run on into the next pieces: look at a copy of
                // the few bytes it could cover.
                joined.clear();
                for_each(pos, pos + window < size_ ? pos + window : size_,
                         [&joined](std::size_t, std::string_view run) { joined.append(run); });
                text = joined;
            }
            if (const std::size_t len = fold::match_ascii(text, pattern)) return {pos, len};
            ++off;
        }
    }
    return {};
}

}  // namespace quorvel
