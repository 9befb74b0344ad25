#include "count.h"

#include <cstring>
#include <string>
#include <vector>

#include "fold.h"

namespace quorvel {
namespace {

// The shortest period of s: the least p > 0 with s[i] == s[i + p] for all i.
std::size_t shortest_period(std::string_view s) {
    std::vector<std::size_t> border(s.size() + 1, 0);
    std::size_t k = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        while (k > 0 && s[i] != s[k]) k = border[k];
        if (s[i] == s[k]) ++k;
        border[i + 1] = k;
    }
    return s.size() - border[s.size()];
}

// Counts every start of `needle` in `hay`, overlaps included, in time linear
// in hay's length. Matches are found with memmem. After a match at q, the next
// one cannot start before q + period; when the needle has no shorter period
// than itself, matches cannot overlap, and when it does, a match at
// q + period needs only the `period` bytes after the current match compared.
class Counter {
public:
    explicit Counter(std::string_view needle) : needle_(needle), period_(shortest_period(needle)) {}

    // Counts the matches that start in hay[0, hay.size() - needle.size()].
    std::uint64_t count(std::string_view hay) const {
        const std::size_t m = needle_.size();
        std::uint64_t n = 0;
        std::size_t from = 0;
        while (from + m <= hay.size()) {
            const void* hit = memmem(hay.data() + from, hay.size() - from, needle_.data(), m);
            if (!hit) break;
            std::size_t q = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
            ++n;
            if (period_ == m) {
                from = q + m;
                continue;
            }
            // Extend the run of overlapping matches one period at a time.
            while (q + m + period_ <= hay.size() &&
                   std::memcmp(hay.data() + q + m, needle_.data() + m - period_, period_) == 0) {
                q += period_;
                ++n;
            }
            from = q + 1;
        }
        return n;
    }

private:
    std::string_view needle_;
    std::size_t period_;
};

// Folds the text in windows of this many bytes, so that the folded copy never
// needs to hold the whole text.
constexpr std::size_t kWindow = 1 << 20;

bool is_lead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

std::uint64_t count_folded(std::string_view text, std::string_view keyword) {
    std::string needle;
    fold::append_folded(keyword, needle);
    const Counter counter(needle);

    // Each window holds the last needle.size() - 1 folded bytes of the one
    // before, so a match across the seam is seen once: it cannot lie wholly
    // in the carried bytes, which were too short for it.
    std::string window;
    std::uint64_t n = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos + kWindow < text.size() ? pos + kWindow : text.size();
        while (end < text.size() && !is_lead(text[end])) ++end;
        fold::append_folded(text.substr(pos, end - pos), window);
        n += counter.count(window);
        const std::size_t carry = needle.size() - 1;
        if (window.size() > carry) window.erase(0, window.size() - carry);
        pos = end;
    }
    return n;
}

}  // namespace quorvel
