/*
 * Keeps up to kMaxPieces views laid end to end, each with its start offset in the joined text.
 * push appends a view, and piece_of maps a joined position back to its piece. find runs memchr
 * piece by piece, and find_folded uses it to reach each candidate first byte before matching the
 * pattern there.
 */
#include "rope.h"

#include <cstring>
#include <string>

#include "fold.h"

namespace quorvel {

void Rope::push(std::string_view piece) {
    if (piece.empty()) return;
    piece_[count_] = piece;
    start_[count_] = size_;
    ++count_;
    size_ += piece.size();
}

std::size_t Rope::piece_of(std::size_t pos) const {
    std::size_t k = 0;
    while (k + 1 < count_ && start_[k + 1] <= pos) ++k;
    return k;
}

std::size_t Rope::find(char c, std::size_t from) const {
    // This also keeps piece_of from being asked about a position past the end.
    if (from >= size_) return npos;
    for (std::size_t k = piece_of(from); k < count_; ++k) {
        const std::string_view p = piece_[k];
        const std::size_t off = from > start_[k] ? from - start_[k] : 0;
        const void* hit = std::memchr(p.data() + off, c, p.size() - off);
        if (hit) return start_[k] + static_cast<std::size_t>(static_cast<const char*>(hit) - p.data());
    }
    return npos;
}

Rope::Match Rope::find_folded(std::string_view pattern, std::size_t from) const {
    const std::size_t window = fold::max_match_bytes(pattern.size());
    std::string joined;
    // The pattern's first byte has no case, so an exact byte search finds every possible start.
    for (std::size_t pos = find(pattern[0], from); pos != npos; pos = find(pattern[0], pos + 1)) {
        const std::size_t k = piece_of(pos);
        const std::string_view p = piece_[k];
        const std::size_t off = pos - start_[k];
        std::string_view text = p.substr(off);
        // Near a piece's end, up to `window` bytes are copied from the following pieces so a match
        // may cross into them.
        if (text.size() < window && k + 1 < count_) {
            // The match may run on into the next pieces: look at a copy of
            // the few bytes it could cover.
            joined.clear();
            for_each(pos, pos + window < size_ ? pos + window : size_,
                     [&joined](std::string_view run) { joined.append(run); });
            text = joined;
        }
        // A zero length means no match here, so the loop moves on to the next candidate.
        if (const std::size_t len = fold::match_ascii(text, pattern)) return {pos, len};
    }
    return {};
}

}  // namespace quorvel
