#include "blanks.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "pack.h"
#include "simd.h"
#include "sizes.h"
#include "utf8.h"

namespace quorvel {
namespace {

// How each byte is treated.
enum Kind : unsigned char {
    Keep,
    Space,  // goes before anything else
    Drop,   // tab, line feed, carriage return, double quote: go after the entities
    Amp,    // "&", where every entity starts
    Semi,   // ";", where every entity ends; kept unless an entity ends there
};

constexpr std::array<unsigned char, 256> make_kinds() {
    std::array<unsigned char, 256> k{};
    k[' '] = Space;
    k['\t'] = Drop;
    k['\n'] = Drop;
    k['\r'] = Drop;
    k['"'] = Drop;
    k['&'] = Amp;
    k[';'] = Semi;
    return k;
}
constexpr std::array<unsigned char, 256> kinds = make_kinds();

inline unsigned char kind_of(char c) { return kinds[static_cast<unsigned char>(c)]; }
inline bool kept(char c) { return kind_of(c) == Keep || kind_of(c) == Semi; }

// An entity removal can join the text around it into a new entity for a later
// removal ("&g&nbsp;t;" becomes "&gt;"), but every such chain starts at an
// "&" and holds at most eleven bytes between two "&"s or after the last one
// ("&&&nbsp;gt;lt;"). Past sixteen bytes other than spaces without an "&",
// the entities cannot reach back, so the fast path may take over there.
constexpr std::size_t kQuiet = 16;

// The pass checks the source for UTF-8 a segment (up to sizes::kLastSegment
// bytes) at a time, just before it reads the segment, so it is the check that
// waits for memory. The loops ask for the bytes this far ahead (two
// segments, past the part checked so far) so that memory delivers them while
// the pass works.
constexpr std::size_t kFetchAhead = 2 * sizes::kLastSegment;

// The entity removals, without their ";", in the order they are done. Each
// is one left-to-right pass over what the pass before left; none of them
// can overlap itself, so each pass removes every occurrence in its input.
struct Entity {
    std::string_view body;
    unsigned char pass;
};
constexpr Entity kEntities[] = {{"&nbsp", 1}, {"&gt", 2}, {"&lt", 3}};

// The careful path does the three passes at once, deciding at each ";" (where
// every entity ends) whether the output so far ends in an entity that its
// pass would have seen whole. Pass k sees bytes as neighbours when only
// passes before k removed what lay between them, so the output remembers, for
// the few places where something was removed, the latest pass that removed
// something there. A tab, line break or quote dropped on the way counts as
// removed by no pass at all (kBlocked): it stands between its neighbours in
// every pass, since it goes only after them.
class Gaps {
public:
    static constexpr unsigned char kBlocked = 4;

    // Something removed by `pass` lay just before output position pos, the
    // position now being written.
    void mark(std::size_t pos, unsigned char pass) {
        if (begin_ < end_ && e_[end_ - 1].pos == pos) {
            if (e_[end_ - 1].pass < pass) e_[end_ - 1].pass = pass;
            return;
        }
        push(pos, pass);
    }

    // The latest pass that removed something just before one of the output
    // positions after `from`, up to the one now being written.
    unsigned char latest_after(std::size_t from) const {
        unsigned char latest = 0;
        for (std::size_t i = end_; i > begin_ && e_[i - 1].pos > from; --i) {
            if (e_[i - 1].pass > latest) latest = e_[i - 1].pass;
        }
        return latest;
    }

    // Output from position `from` on has been removed by `pass`.
    void cut(std::size_t from, unsigned char pass) {
        unsigned char latest = pass;
        while (end_ > begin_ && e_[end_ - 1].pos >= from) {
            if (e_[end_ - 1].pos == from && e_[end_ - 1].pass > latest) latest = e_[end_ - 1].pass;
            --end_;
        }
        push(from, latest);
    }

private:
    // Chained removals (each by a later pass than the one before) reach at
    // most about sixteen bytes back, so older marks are let go.
    static constexpr std::size_t kReach = 32;
    static constexpr std::size_t kCapacity = 64;

    void push(std::size_t pos, unsigned char pass) {
        while (begin_ < end_ && e_[begin_].pos + kReach < pos) ++begin_;
        if (end_ == kCapacity) {
            // At most kReach + 1 marks are in reach, one per position.
            std::memmove(e_.data(), e_.data() + begin_, (end_ - begin_) * sizeof(Mark));
            end_ -= begin_;
            begin_ = 0;
        }
        e_[end_++] = {pos, pass};
    }

    struct Mark {
        std::size_t pos;
        unsigned char pass;
    };
    std::array<Mark, kCapacity> e_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Whether s[start, w) ends with `body`.
inline bool output_ends_with(const char* s, std::size_t start, std::size_t w, std::string_view body) {
    if (w - start < body.size()) return false;
    for (std::size_t i = 1; i <= body.size(); ++i) {
        if (s[w - i] != body[body.size() - i]) return false;
    }
    return true;
}

// A ";" is next, and s[start, w) is what the careful path has written: when
// it ends in an entity its pass sees whole, removes it and returns true.
inline bool remove_entity(char* s, std::size_t start, std::size_t& w, Gaps& gaps) {
    for (const Entity& e : kEntities) {
        const std::size_t len = e.body.size();
        if (!output_ends_with(s, start, w, e.body) || gaps.latest_after(w - len) >= e.pass) continue;
        w -= len;
        gaps.cut(w, e.pass);
        return true;
    }
    return false;
}

// The careful path's state: where it started writing, the gaps, and the bytes
// other than spaces since the last "&".
struct Careful {
    explicit Careful(std::size_t w) : start(w) {}

    // Takes one byte at s[r] (r < n), writing at w.
    void step(char* s, std::size_t& r, std::size_t& w) {
        const char c = s[r++];
        const unsigned char kind = kind_of(c);
        if (kind == Keep) {
            s[w++] = c;
        } else if (kind == Space) {
            return;
        } else if (kind == Amp) {
            s[w++] = c;
            quiet = 0;
            return;
        } else if (kind == Drop) {
            gaps.mark(w, Gaps::kBlocked);
        } else {
            semicolon(s, w);
        }
        ++quiet;
    }

    void semicolon(char* s, std::size_t& w) {
        if (!remove_entity(s, start, w, gaps)) s[w++] = ';';  // a ";" that ends no entity
    }

    const std::size_t start;
    Gaps gaps;
    std::size_t quiet = 0;
};

// From an "&" at s[r] until kQuiet bytes other than spaces pass without one,
// or the end: every removal, in place, writing at w. Byte by byte.
inline void careful_bytes(char* s, std::size_t n, std::size_t& r, std::size_t& w, Careful& state) {
    while (r < n && state.quiet < kQuiet) state.step(s, r, w);
}

// The first pass over the whole source, in place. The bytes are checked for
// UTF-8 a segment at a time, just before the pass reads them (while they are
// in the cache), each segment ending where no sequence can run across: at a
// byte that is not a continuation byte, or after four continuation bytes in a
// row. At the first invalid byte, the rest of the source from the start of
// its segment is read anew with every invalid byte as U+FFFD, into a buffer
// that starts with the output so far; the pass goes on there, unaware.
template <class Scan>
class BlankRemover {
public:
    BlankRemover(std::string& text, const Kernels& kernels)
        : text_(text), kernels_(kernels), s_(text.data()), n_(text.size()) {}

    void run() {
        while (r_ < n_) {
            if (r_ == checked_) check_next();
            if (careful_) {
                Scan::careful(s_, checked_, n_, r_, w_, *careful_);
                if (careful_->quiet >= kQuiet) careful_.reset();
                continue;
            }
            // Fast path: away from any "&", the entity passes change
            // nothing, so spaces, tabs, line breaks and quotes all go in one
            // sweep. It stops at an "&" or a few bytes before the end.
            Scan::drop_blanks(s_, checked_, n_, r_, w_);
            if (r_ == checked_) continue;
            const char c = s_[r_];
            if (kind_of(c) == Amp) {
                careful_.emplace(w_);
                continue;
            }
            s_[w_] = c;
            w_ += kept(c);
            ++r_;
        }
        text_.resize(w_);
    }

private:
    void check_next() {
        if (all_valid_) {
            checked_ = n_;
            return;
        }
        std::size_t end = n_ - r_ > segment_ ? r_ + segment_ : n_;
        for (int k = 0; k < 4 && end < n_ && utf8::is_tail(static_cast<unsigned char>(s_[end])); ++k) ++end;
        if (segment_ < sizes::kLastSegment) segment_ *= 2;
        if (kernels_.first_invalid_utf8(std::string_view(s_ + r_, end - r_)) == std::string_view::npos) {
            checked_ = end;
            return;
        }
        const std::string rest = utf8::to_valid(kernels_, std::string_view(s_ + r_, n_ - r_));
        std::string next;
        next.reserve(w_ + rest.size());
        next.append(s_, w_);
        next.append(rest);
        text_ = std::move(next);
        s_ = text_.data();
        n_ = text_.size();
        r_ = w_;
        checked_ = n_;
        all_valid_ = true;
    }

    std::string& text_;
    const Kernels& kernels_;
    char* s_;
    std::size_t n_;
    std::size_t r_ = 0;        // next byte to read
    std::size_t w_ = 0;        // next byte to write
    std::size_t checked_ = 0;  // the bytes before it are well-formed UTF-8
    std::size_t segment_ = sizes::kFirstSegment;
    bool all_valid_ = false;
    std::optional<Careful> careful_;  // while on the careful path
};

// Eight bytes at a time: a word with no byte below 0x27 (the "&" and every
// byte the fast path drops are below it) is copied whole.
struct Portable {
    static void drop_blanks(char* s, std::size_t n, std::size_t total, std::size_t& r_io, std::size_t& w_io) {
        std::size_t r = r_io;
        std::size_t w = w_io;
        while (r + 8 <= n) {
            simd::prefetch(s, r + kFetchAhead, total);
            const std::uint64_t x = simd::load<std::uint64_t>(s + r);
            if (((x - 0x2727272727272727ULL) & ~x & 0x8080808080808080ULL) == 0) {
                std::memcpy(s + w, &x, 8);
                r += 8;
                w += 8;
                continue;
            }
            for (const std::size_t end = r + 8; r < end; ++r) {
                const char c = s[r];
                if (kind_of(c) == Amp) {
                    r_io = r;
                    w_io = w;
                    return;
                }
                s[w] = c;
                w += kept(c);
            }
        }
        r_io = r;
        w_io = w;
    }

    static void careful(char* s, std::size_t n, std::size_t, std::size_t& r, std::size_t& w, Careful& state) {
        careful_bytes(s, n, r, w, state);
    }
};

#if QUORVEL_HAVE_AVX2

// Writes the bytes of v whose bit in `keep` is set to s + w and advances w
// past them; the caller must have read everything up to w + 32 first.
QUORVEL_AVX2_INLINE void pack_store(__m256i v, std::uint32_t keep, char* s, std::size_t& w) {
    w += pack::store_kept(v, keep, s + w);
}

// 32 bytes at a time, the bytes the fast path stops or drops at (space, tab,
// line feed, carriage return, double quote and "&") found by two table
// lookups on their nibbles.
struct Avx2 {
    // Bit i set when byte i of v is one of the six.
    QUORVEL_AVX2_INLINE static std::uint32_t blanks_and_amps(__m256i v) {
        // By low nibble: bit 0 for the bytes 0x0_ among the six, bit 1 for 0x2_.
        const __m256i by_low = _mm256_setr_epi8(2, 0, 2, 0, 0, 0, 2, 0, 0, 1, 1, 0, 0, 1, 0, 0,  //
                                                2, 0, 2, 0, 0, 0, 2, 0, 0, 1, 1, 0, 0, 1, 0, 0);
        const __m256i by_high = _mm256_setr_epi8(1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                                 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
        const __m256i both = _mm256_and_si256(_mm256_shuffle_epi8(by_low, v), _mm256_shuffle_epi8(by_high, high));
        return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(both, _mm256_setzero_si256())));
    }

    QUORVEL_AVX2_INLINE static std::uint32_t bytes_equal(__m256i v, char c) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
    }

    QUORVEL_AVX2 static void drop_blanks(char* s, std::size_t n, std::size_t total, std::size_t& r_io,
                                         std::size_t& w_io) {
        std::size_t r = r_io;
        std::size_t w = w_io;
        while (r + 32 <= n) {
            simd::prefetch(s, r + kFetchAhead, total);
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + r));
            const std::uint32_t special = blanks_and_amps(v);
            const std::uint32_t amps = bytes_equal(v, '&');
            if (amps != 0) {
                // The bytes before the "&", one by one, then the careful path.
                const unsigned k = static_cast<unsigned>(__builtin_ctz(amps));
                for (unsigned j = 0; j < k; ++j) {
                    s[w] = s[r + j];
                    w += ((special >> j) & 1) == 0;
                }
                r += k;
                break;
            }
            // Packing even a block with nothing to drop costs less than
            // guessing wrong whether it has something.
            pack_store(v, ~special, s, w);
            r += 32;
        }
        r_io = r;
        w_io = w;
    }

    // Copies len bytes (at most 32) from a block saved aside to s + w. When
    // the output lags 32 bytes or more behind the block, a whole 32-byte
    // store only overwrites bytes of the block, already saved.
    QUORVEL_AVX2_INLINE static void copy_run(char* dst, const char* src, std::size_t len, bool lagging) {
        if (lagging) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
        } else {
            pack::copy_short(dst, src, len);
        }
    }

    // The careful path a block at a time: runs of kept bytes and "&"s are
    // copied whole; only spaces, tabs, line breaks, quotes and ";"s are taken
    // one by one. The path ends at the end of the first block after which the
    // entities cannot reach back.
    QUORVEL_AVX2 static void careful(char* s, std::size_t n, std::size_t total, std::size_t& r_io, std::size_t& w_io,
                                     Careful& state) {
        std::size_t r = r_io;
        std::size_t w = w_io;
        alignas(32) char block[64] = {};
        while (r + 32 <= n) {
            simd::prefetch(s, r + kFetchAhead, total);
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + r));
            _mm256_store_si256(reinterpret_cast<__m256i*>(block), v);
            const std::uint32_t amps = bytes_equal(v, '&');
            const std::uint32_t spaces = bytes_equal(v, ' ');
            std::uint32_t events = (blanks_and_amps(v) & ~amps) | bytes_equal(v, ';');
            const bool lagging = r - w >= 32;
            std::size_t pos = 0;
            while (events != 0) {
                const auto j = static_cast<std::size_t>(__builtin_ctz(events));
                events &= events - 1;
                copy_run(s + w, block + pos, j - pos, lagging);
                w += j - pos;
                pos = j + 1;
                const char c = block[j];
                if (c == ';') {
                    state.semicolon(s, w);
                } else if (c != ' ') {
                    state.gaps.mark(w, Gaps::kBlocked);
                }
            }
            copy_run(s + w, block + pos, 32 - pos, lagging);
            w += 32 - pos;
            r += 32;
            // Bytes other than spaces after the last "&" of the block.
            const auto counted = static_cast<std::uint64_t>(~spaces);
            if (amps != 0) {
                state.quiet = static_cast<std::size_t>(__builtin_popcountll(counted >> (32 - __builtin_clz(amps))));
            } else {
                state.quiet += static_cast<std::size_t>(__builtin_popcountll(counted));
            }
            if (state.quiet >= kQuiet) break;
        }
        if (state.quiet < kQuiet) careful_bytes(s, n, r, w, state);
        r_io = r;
        w_io = w;
    }
};

#endif

}  // namespace

void portable::remove_blanks_and_entities(std::string& text, const Kernels& kernels) {
    BlankRemover<Portable>(text, kernels).run();
}

#if QUORVEL_HAVE_AVX2
QUORVEL_AVX2_FLATTEN void avx2::remove_blanks_and_entities(std::string& text, const Kernels& kernels) {
    BlankRemover<Avx2>(text, kernels).run();
}
#endif

}  // namespace quorvel
