#include "strip.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "pack.h"
#include "piece_list.h"
#include "simd.h"

namespace quorvel {
namespace {

// Put after the text so that every search for a script opener or closer
// finds one. It is never copied onto the text: it comes last in every piece
// list, and no match of a meta prefix, a script opener or a script closer
// can start before it and run into it (none of them has a "<" after its
// first byte, and the guard starts with one).
constexpr std::string_view kGuard = "<script></script>";

constexpr std::string_view kDescription = "<metaname=descriptioncontent=";
constexpr std::string_view kKeywords = "<metaname=keywordscontent=";
constexpr std::string_view kScriptOpen = "<script";
constexpr std::string_view kScriptClose = "</script>";

}  // namespace

namespace tags {

// Where the kept text goes. The meta contents come first in the cleaned
// text but are read before the page's own text, so what is kept of them
// goes aside; what is kept of the page's text is moved down in the page's
// own buffer, behind the point being read. As soon as that point is far
// enough ahead, the text kept so far moves up to leave room for the part
// kept aside, which is copied in front at the end.
class Output {
public:
    enum Mode { Aside, InPlace };

    explicit Output(char* buf) : buf_(buf) {}

    void set_mode(Mode mode) { mode_ = mode; }

    void put(const char* p, std::size_t len) {
        if (mode_ == Aside) {
            front_.append(p, len);
        } else {
            put_in_place(p, len);
        }
    }

    // Puts the cleaned text in `text`, whose buffer is buf.
    void finish(std::string& text) {
        if (room_made_) {
            std::memcpy(buf_, front_.data(), front_.size());
            text.resize(w_);
        } else if (w_ == 0) {
            // Nothing kept in place (the meta contents may have been long):
            // what was kept aside is the whole text.
            text = std::move(front_);
        } else {
            text.resize(w_);
            text.insert(0, front_);
        }
    }

    // Where the text kept from the page's own text at `read` goes, to be
    // written directly and then passed to advance(); null when the text now
    // read is not the page's own.
    char* place(const char* read) {
        if (mode_ != InPlace) return nullptr;
        make_room(read);
        return buf_ + w_;
    }
    void advance(std::size_t len) { w_ += len; }

private:
    void make_room(const char* read) {
        if (!room_made_ && static_cast<std::size_t>(read - buf_) >= w_ + front_.size()) {
            if (!front_.empty()) std::memmove(buf_ + front_.size(), buf_, w_);
            w_ += front_.size();
            room_made_ = true;
        }
    }

    void put_in_place(const char* p, std::size_t len) {
        if (len == 0) return;
        make_room(p);
        pack::copy_down(buf_ + w_, p, len);
        w_ += len;
    }

    char* buf_;
    std::size_t w_ = 0;  // end of what is kept in place
    bool room_made_ = false;
    Mode mode_ = Aside;
    std::string front_;
};

// The server and tag stages as one scanner over the text the script stage
// keeps, fed in runs. The server stage removes every run from "<%" through
// the next "%>", the closer searched from the opener's own position so that
// "<%>" is a whole block; the tag stage then removes every run from "<"
// through the next ">". So outside a tag, "<%" opens a server block and any
// other "<" a tag; inside a tag, "<%" still opens a server block (whose "%>"
// hides any ">" in it) and only ">" ends the tag. An opener with no closer
// removes everything after it, so a block or tag still open when the text
// ends needs nothing more.
class Scanner {
public:
    template <class Scan, class Out>
    void feed(const char* p, std::size_t n, Out& out) {
        if (n == 0) return;
        std::size_t i = 0;
        if (lt_pending_) {
            // The "<" that ended the run before.
            lt_pending_ = false;
            if (p[0] == '%') {
                open_server();
                i = 1;
            } else {
                state_ = Tag;
            }
        }
        while (i < n) {
            if constexpr (Scan::kChunks) {
                if (state_ == Text || state_ == Tag) {
                    i = chunks<Scan>(p, i, n, out);
                    if (i == n) return;
                }
            }
            switch (state_) {
                case Text: {
                    const std::size_t j = Scan::find_byte(p, i, n, '<');
                    out.put(p + i, j - i);
                    if (j + 1 >= n) {
                        lt_pending_ = j + 1 == n;
                        return;
                    }
                    if (p[j + 1] == '%') {
                        open_server();
                        i = j + 2;
                    } else {
                        state_ = Tag;
                        i = j + 1;
                    }
                    break;
                }
                case Tag: {
                    const std::size_t j = Scan::find_tag_end(p, i, n);
                    if (j == n) return;
                    if (p[j] == '>') {
                        state_ = Text;
                        i = j + 1;
                    } else if (j + 1 == n) {
                        lt_pending_ = true;
                        return;
                    } else {
                        open_server();
                        i = j + 2;
                    }
                    break;
                }
                case Server:
                case ServerInTag: {
                    if (percent_ && p[i] == '>') {
                        close_server();
                        i += 1;
                        break;
                    }
                    percent_ = false;
                    const std::size_t j = Scan::find_server_end(p, i, n);
                    if (j == n) return;
                    if (j + 1 == n) {
                        percent_ = true;
                        return;
                    }
                    close_server();
                    i = j + 2;
                    break;
                }
            }
        }
    }

private:
    enum State : unsigned char { Text, Tag, Server, ServerInTag };

    // Outside server blocks, whether the bytes after position i are inside a
    // tag depends only on whether the last "<" or ">" up to i is a "<". So
    // for 64 bytes at a time that hold no "<%", adding the "<" marks to the
    // mask of "<"s and plain bytes carries a 1 from each "<" through the
    // plain bytes after it, up to the next ">"; the carry into the block is
    // whether it starts inside a tag, the carry out whether it ends inside
    // one. Kept are the bytes that are not "<" and follow no open "<". Only
    // for text written in place; returns where it stopped.
    template <class Scan, class Out>
    std::size_t chunks(const char* p, std::size_t i, std::size_t n, Out& out) {
        while (n - i >= 65) {  // the byte after the block tells "<%" apart
            simd::prefetch_ahead(p, i, n);
            char* const dst = out.place(p + i);
            if (dst == nullptr) break;
            const typename Scan::Marks m = Scan::marks(p + i);
            if (m.server_open != 0) break;
            const std::uint64_t carry_in = state_ == Tag;
            const std::uint64_t marks = m.lt | m.gt;
            const std::uint64_t carries = ~marks | m.lt;
            const unsigned __int128 sum = static_cast<unsigned __int128>(carries) + m.lt + carry_in;
            const std::uint64_t carried = static_cast<std::uint64_t>(sum) ^ carries ^ m.lt;  // carry into each bit
            const std::uint64_t inside_after = m.lt | (carried & ~marks);
            const std::uint64_t inside_before = (inside_after << 1) | carry_in;
            out.advance(Scan::store_kept(p + i, ~(m.lt | inside_before), dst));
            state_ = static_cast<std::uint64_t>(sum >> 64) != 0 ? Tag : Text;
            i += 64;
        }
        return i;
    }

    void open_server() {
        state_ = state_ == Text ? Server : ServerInTag;
        percent_ = true;  // the opener's "%" may be the closer's
    }
    void close_server() {
        state_ = state_ == Server ? Text : Tag;
        percent_ = false;
    }

    State state_ = Text;
    bool lt_pending_ = false;  // outside a server block, the run before ended with "<"
    bool percent_ = false;     // inside a server block, the byte before was "%"
};

namespace {

// The scanner's searches, byte by byte.
struct PortableScan {
    static constexpr bool kChunks = false;
    struct Marks {
        std::uint64_t lt, gt, server_open;
    };
    static Marks marks(const char*) { return {}; }
    static std::size_t store_kept(const char*, std::uint64_t, char*) { return 0; }

    static std::size_t find_byte(const char* p, std::size_t i, std::size_t n, char c) {
        const void* hit = std::memchr(p + i, c, n - i);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - p) : n;
    }

    // The first ">", or "<" followed by "%" or last; n if none.
    static std::size_t find_tag_end(const char* p, std::size_t i, std::size_t n) {
        for (; i < n; ++i) {
            if (p[i] == '>' || (p[i] == '<' && (i + 1 == n || p[i + 1] == '%'))) return i;
        }
        return n;
    }

    // The first "%" followed by ">" or last; n if none.
    static std::size_t find_server_end(const char* p, std::size_t i, std::size_t n) {
        for (;;) {
            i = find_byte(p, i, n, '%');
            if (i + 1 >= n || p[i + 1] == '>') return i;
            ++i;
        }
    }
};

#if QUORVEL_HAVE_AVX2
// The same searches 32 bytes at a time; a pair of bytes is found by testing
// the block and the block one byte on. The last bytes go one by one.
struct Avx2Scan {
    static constexpr bool kChunks = true;

    QUORVEL_AVX2_INLINE static std::uint32_t equal(const char* p, char c) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
    }

    QUORVEL_AVX2_INLINE static std::uint64_t equal64(const char* p, char c) {
        return equal(p, c) | static_cast<std::uint64_t>(equal(p + 32, c)) << 32;
    }

    // For the 64 bytes at p (65 readable): where "<" and ">" are, and where
    // "<%" starts.
    struct Marks {
        std::uint64_t lt, gt, server_open;
    };
    QUORVEL_AVX2 static Marks marks(const char* p) {
        const std::uint64_t lt = equal64(p, '<');
        return {lt, equal64(p, '>'), lt & equal64(p + 1, '%')};
    }

    // The 64 bytes at p whose bit in `keep` is set, written to dst (at most
    // p); returns how many.
    QUORVEL_AVX2 static std::size_t store_kept(const char* p, std::uint64_t keep, char* dst) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const std::size_t w = pack::store_kept(lo, static_cast<std::uint32_t>(keep), dst);
        return w + pack::store_kept(hi, static_cast<std::uint32_t>(keep >> 32), dst + w);
    }

    QUORVEL_AVX2 static std::size_t find_byte(const char* p, std::size_t i, std::size_t n, char c) {
        for (; i + 32 <= n; i += 32) {
            simd::prefetch_ahead(p, i, n);
            if (const std::uint32_t m = equal(p + i, c)) return i + static_cast<std::size_t>(__builtin_ctz(m));
        }
        return PortableScan::find_byte(p, i, n, c);
    }

    QUORVEL_AVX2 static std::size_t find_tag_end(const char* p, std::size_t i, std::size_t n) {
        for (; i + 33 <= n; i += 32) {
            simd::prefetch_ahead(p, i, n);
            const std::uint32_t m = equal(p + i, '>') | (equal(p + i, '<') & equal(p + i + 1, '%'));
            if (m != 0) return i + static_cast<std::size_t>(__builtin_ctz(m));
        }
        return PortableScan::find_tag_end(p, i, n);
    }

    QUORVEL_AVX2 static std::size_t find_server_end(const char* p, std::size_t i, std::size_t n) {
        for (; i + 33 <= n; i += 32) {
            simd::prefetch_ahead(p, i, n);
            const std::uint32_t m = equal(p + i, '%') & equal(p + i + 1, '>');
            if (m != 0) return i + static_cast<std::size_t>(__builtin_ctz(m));
        }
        return PortableScan::find_server_end(p, i, n);
    }
};

#endif

}  // namespace

void portable::feed_tags(Scanner& scanner, std::string_view run, Output& out) {
    scanner.feed<PortableScan>(run.data(), run.size(), out);
}

#if QUORVEL_HAVE_AVX2
QUORVEL_AVX2_FLATTEN void avx2::feed_tags(Scanner& scanner, std::string_view run, Output& out) {
    scanner.feed<Avx2Scan>(run.data(), run.size(), out);
}
#endif

}  // namespace tags

namespace {

// The pieces of `from` between `begin` and `end`, pushed onto `to`.
void push_range(const PieceList& from, std::size_t begin, std::size_t end, PieceList& to) {
    from.for_each(begin, end, [&to](std::size_t, std::string_view run) { to.push(run); });
}

}  // namespace

std::string strip(std::string text, const Kernels& kernels) {
    const std::string_view base = text;

    // The description content goes in front of the whole text, then the
    // keywords content, searched for in what that left, in front of it all.
    PieceList page(kernels);
    page.push(base);
    page.push(kGuard);
    PieceList description(kernels);
    std::size_t description_from = PieceList::npos;  // in the page; no ">" up to description_to
    std::size_t description_to = PieceList::npos;    // the first ">" after it
    if (const PieceList::Match m = page.find_folded(kDescription, 0)) {
        description_from = m.pos + m.len;
        description_to = page.find('>', description_from);
        push_range(page, description_from, description_to, description);
    }
    // The first ">" in the page at or after `from` (the guard holds one), not
    // searching again what the search for the description's end went over.
    const auto page_gt = [&](std::size_t from) {
        if (description_from == PieceList::npos || from > description_to) return page.find('>', from);
        if (from >= description_from) return description_to;
        const std::size_t gt = page.find('>', from, description_from);
        return gt != PieceList::npos ? gt : description_to;
    };

    PieceList with_description = description;
    with_description.push(base);
    with_description.push(kGuard);
    // The keywords content (at most four pieces: both of the description,
    // the text and the head of the guard), the description content (at most
    // two: the end of the text and the head of the guard), the text and the
    // guard: at most PieceList::kMaxPieces.
    PieceList working(kernels);
    if (const PieceList::Match m = with_description.find_folded(kKeywords, 0)) {
        const std::size_t from = m.pos + m.len;
        // The description holds no ">": it ends before the first one.
        const std::size_t in_page = from > description.size() ? from - description.size() : 0;
        push_range(with_description, from, description.size() + page_gt(in_page), working);
    }
    push_range(description, 0, description.size(), working);
    const std::size_t text_piece = working.push(base);
    [[maybe_unused]] const std::size_t guard_start = working.size();
    working.push(kGuard);

    tags::Output out(text.data());
    tags::Scanner tags;
    const auto keep = [&](std::size_t piece, std::string_view run) {
        out.set_mode(piece == text_piece ? tags::Output::InPlace : tags::Output::Aside);
        kernels.feed_tags(tags, run, out);
    };

    // Script blocks: from each "<script" through the next "</script>". Since
    // no match runs into the guard from before it, a search for an opener
    // from before the guard finds one there at the latest, and the search
    // for its closer finds one there at the latest too: the guard's own,
    // which ends the list, or one that ends before the guard. So every
    // opener and closer is found, what is kept ends before the guard, and
    // the guard goes with the last block.
    for (std::size_t pos = 0; pos < working.size();) {
        const PieceList::Match open = working.find_folded(kScriptOpen, pos);
        assert(open && open.pos <= guard_start);
        working.for_each(pos, open.pos, keep);
        const PieceList::Match close = working.find_folded(kScriptClose, open.pos);
        assert(close && (close.pos + close.len <= guard_start || close.pos + close.len == working.size()));
        pos = close.pos + close.len;
    }
    out.finish(text);
    return text;
}

}  // namespace quorvel
