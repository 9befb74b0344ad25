// A text made of a few pieces laid end to end, searched as if it were one
// string without copying the pieces together.
#ifndef QUORVEL_ENGINE_ROPE_H
#define QUORVEL_ENGINE_ROPE_H

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvel {

class Rope {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    static constexpr std::size_t kMaxPieces = 4;

    // Appends a piece; empty pieces are skipped. At most kMaxPieces.
    void push(std::string_view piece);

    std::size_t size() const { return size_; }

    // Position of the first byte c at or after `from`, or npos.
    std::size_t find(char c, std::size_t from) const;

    // A match of a case-folded ASCII pattern: where it starts and how many
    // bytes of the text it covers.
    struct Match {
        std::size_t pos = npos;
        std::size_t len = 0;
        explicit operator bool() const { return pos != npos; }
    };

    // The first match of `pattern` (ASCII, lower case, starting with a byte
    // that has no case) at or after `from`, letters compared without regard
    // to case.
    Match find_folded(std::string_view pattern, std::size_t from) const;

    // Calls f(std::string_view) for each piece-sized run of [from, to).
    template <class F>
    void for_each(std::size_t from, std::size_t to, F&& f) const {
        for (std::size_t k = 0; k < count_ && from < to; ++k) {
            const std::size_t begin = start_[k];
            const std::size_t end = begin + piece_[k].size();
            if (from >= end) continue;
            const std::size_t stop = to < end ? to : end;
            f(piece_[k].substr(from - begin, stop - from));
            from = stop;
        }
    }

private:
    // The index of the piece that holds position pos (pos < size()).
    std::size_t piece_of(std::size_t pos) const;

    std::array<std::string_view, kMaxPieces> piece_{};
    std::array<std::size_t, kMaxPieces> start_{};
    std::size_t count_ = 0;
    std::size_t size_ = 0;
};

}  // namespace quorvel

#endif
