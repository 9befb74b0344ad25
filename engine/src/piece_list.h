// A fixed list of at most eight pieces of text laid end to end, searched as
// if they were one string without copying them together.
#ifndef QUORVEL_ENGINE_PIECE_LIST_H
#define QUORVEL_ENGINE_PIECE_LIST_H

#include <array>
#include <cstddef>
#include <string_view>

#include "kernels.h"

namespace quorvel {

class PieceList {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    // The most pieces strip() puts in one list (see there).
    static constexpr std::size_t kMaxPieces = 8;

    // Searches with the given kernels.
    explicit PieceList(const Kernels& kernels) : kernels_(&kernels) {}

    // Appends a piece and returns its index; an empty piece is skipped and
    // gives npos. A list holds at most kMaxPieces.
    std::size_t push(std::string_view piece);

    std::size_t size() const { return size_; }

    // Position of the first byte c in [from, to), or npos.
    std::size_t find(char c, std::size_t from, std::size_t to = npos) const;

    // A match of a case-folded ASCII pattern: where it starts and how many
    // bytes of the text it covers.
    struct Match {
        std::size_t pos = npos;
        std::size_t len = 0;
        explicit operator bool() const { return pos != npos; }
    };

    // The first match of `pattern` (ASCII, lower case, at least two bytes,
    // starting with a byte that has no case) at or after `from`, letters
    // compared without regard to case.
    Match find_folded(std::string_view pattern, std::size_t from) const;

    // Calls f(piece index, std::string_view run) for each piece-sized run of
    // [from, to), in order.
    template <class F>
    void for_each(std::size_t from, std::size_t to, F&& f) const {
        for (std::size_t k = 0; k < count_ && from < to; ++k) {
            const std::size_t begin = start_[k];
            const std::size_t end = begin + piece_[k].size();
            if (from >= end) continue;
            const std::size_t stop = to < end ? to : end;
            f(k, piece_[k].substr(from - begin, stop - from));
            from = stop;
        }
    }

private:
    // The index of the piece that holds position pos (pos < size()).
    std::size_t piece_of(std::size_t pos) const;

    // The first place in p[from, p.size() - 1) where a match of `pattern`
    // may start (its first byte, then a byte that may start a character
    // folding to its second), or p.size() - 1 if p ends with its first byte
    // (the match may go on in the next piece), or npos.
    std::size_t find_start(std::string_view p, std::size_t from, std::string_view pattern) const;

    // Pieces are often views of the same bytes (the meta contents are parts
    // of the page), so each pattern remembers a stretch of memory known to
    // hold no place where it may start, and does not search it again.
    struct Clean {
        char first = 0;
        char second = 0;
        const char* begin = nullptr;
        const char* end = nullptr;
    };
    static constexpr std::size_t kCleanSlots = 4;
    Clean& clean_for(std::string_view pattern) const;

    const Kernels* kernels_;
    std::array<std::string_view, kMaxPieces> piece_{};
    std::array<std::size_t, kMaxPieces> start_{};
    std::size_t count_ = 0;
    std::size_t size_ = 0;
    mutable std::array<Clean, kCleanSlots> clean_{};
    mutable std::size_t clean_next_ = 0;
};

// The kernels behind Kernels::find_pair: the first place at or after `from`
// where p holds `first` followed by a byte that may start a character
// folding to the ASCII byte `second`, or `first` as its last byte (the rest
// of a match may lie in the next piece); npos if none.
namespace portable {
std::size_t find_pair(std::string_view p, std::size_t from, char first, char second);
}
namespace avx2 {
std::size_t find_pair(std::string_view p, std::size_t from, char first, char second);
}

}  // namespace quorvel

#endif
