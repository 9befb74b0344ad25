#include "normalize.h"

#include <array>
#include <cstring>
#include <string_view>

namespace quorvel {
namespace {

// How the fast path treats each byte.
enum Kind : unsigned char { Keep, Drop, Amp };

constexpr std::array<unsigned char, 256> make_kinds() {
    std::array<unsigned char, 256> k{};
    k[' '] = Drop;
    k['\t'] = Drop;
    k['\n'] = Drop;
    k['\r'] = Drop;
    k['"'] = Drop;
    k['&'] = Amp;
    return k;
}
constexpr std::array<unsigned char, 256> kinds = make_kinds();

// Removes every non-overlapping occurrence of `what` (which starts with "&"),
// left to right, from buf[0, n); returns the new length.
std::size_t remove_all(char* buf, std::size_t n, std::string_view what) {
    std::size_t r = 0;
    std::size_t w = 0;
    while (r < n) {
        const void* hit = std::memchr(buf + r, '&', n - r);
        const std::size_t amp = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buf) : n;
        std::memmove(buf + w, buf + r, amp - r);
        w += amp - r;
        r = amp;
        if (r == n) break;
        if (n - r >= what.size() && std::memcmp(buf + r, what.data(), what.size()) == 0) {
            r += what.size();
        } else {
            buf[w++] = buf[r++];
        }
    }
    return w;
}

std::size_t remove_bytes(char* buf, std::size_t n) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const char c = buf[r];
        buf[w] = c;
        w += kinds[static_cast<unsigned char>(c)] != Drop;
    }
    return w;
}

// An entity removal can join the text around it into a new entity for a later
// removal ("&g&nbsp;t;" becomes "&gt;"), but every such chain starts at an
// "&" and holds at most eleven bytes between two "&"s or after the last one
// ("&&&nbsp;gt;lt;"). Past sixteen bytes without an "&" the entity passes
// cannot reach, so the fast path may take over there.
constexpr std::size_t kQuiet = 16;

}  // namespace

void normalize(std::string& text) {
    char* s = text.data();
    const std::size_t n = text.size();
    std::size_t r = 0;
    std::size_t w = 0;
    while (r < n) {
        // Fast path: away from any "&", the entity passes change nothing, so
        // spaces, tabs, line breaks and quotes all go in one sweep.
        const char c = s[r];
        const unsigned char kind = kinds[static_cast<unsigned char>(c)];
        if (kind != Amp) {
            s[w] = c;
            w += kind == Keep;
            ++r;
            continue;
        }
        // Careful path: gather the bytes from this "&" up to a quiet stretch,
        // with only the spaces gone (they go first), then run the remaining
        // removals on that stretch in their order.
        const std::size_t start = w;
        std::size_t since_amp = 0;
        while (r < n && since_amp < kQuiet) {
            const char b = s[r++];
            if (b == ' ') continue;
            s[w++] = b;
            since_amp = b == '&' ? 0 : since_amp + 1;
        }
        std::size_t len = w - start;
        len = remove_all(s + start, len, "&nbsp;");
        len = remove_all(s + start, len, "&gt;");
        len = remove_all(s + start, len, "&lt;");
        len = remove_bytes(s + start, len);
        w = start + len;
    }
    text.resize(w);
}

}  // namespace quorvel
