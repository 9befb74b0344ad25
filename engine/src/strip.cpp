#include "strip.h"

#include <cstring>
#include <string_view>

#include "rope.h"

namespace quorvel {
namespace {

// Appended so that every search for a script closer finds one.
constexpr std::string_view kGuard = "<script></script>";

constexpr std::string_view kDescription = "<metaname=descriptioncontent=";
constexpr std::string_view kKeywords = "<metaname=keywordscontent=";
constexpr std::string_view kScriptOpen = "<script";
constexpr std::string_view kScriptClose = "</script>";

const char* find_byte(std::string_view s, char c) {
    return static_cast<const char*>(std::memchr(s.data(), c, s.size()));
}

// Last stage: removes every run from "<" through the next ">". A "<" that
// never meets a ">" removes everything after it, which is also what the "<"
// appended at the end does.
class TagStage {
public:
    explicit TagStage(std::string& out) : out_(out) {}

    void feed(std::string_view s) {
        while (!s.empty()) {
            if (inside_) {
                const char* gt = find_byte(s, '>');
                if (!gt) return;
                inside_ = false;
                s.remove_prefix(static_cast<std::size_t>(gt - s.data()) + 1);
            } else {
                const char* lt = find_byte(s, '<');
                if (!lt) {
                    out_.append(s);
                    return;
                }
                out_.append(s.data(), static_cast<std::size_t>(lt - s.data()));
                inside_ = true;
                s.remove_prefix(static_cast<std::size_t>(lt - s.data()) + 1);
            }
        }
    }

private:
    std::string& out_;
    bool inside_ = false;
};

// Removes every run from "<%" through the next "%>", the closer searched from
// the opener's own position so that "<%>" is a whole block. An opener with no
// closer removes everything after it; the "<%" appended at the end removes
// itself. The text it keeps goes on to the tag stage.
class ServerStage {
public:
    explicit ServerStage(TagStage& next) : next_(next) {}

    void feed(std::string_view s) {
        while (!s.empty()) {
            if (inside_) {
                if (percent_ && s[0] == '>') {
                    inside_ = percent_ = false;
                    s.remove_prefix(1);
                    continue;
                }
                const char* pct = find_byte(s, '%');
                while (pct && pct + 1 < s.data() + s.size() && pct[1] != '>') {
                    pct = find_byte(s.substr(static_cast<std::size_t>(pct - s.data()) + 1), '%');
                }
                if (!pct) {
                    percent_ = false;
                    return;
                }
                if (pct + 1 == s.data() + s.size()) {
                    percent_ = true;  // a '>' at the start of the next run closes
                    return;
                }
                inside_ = percent_ = false;
                s.remove_prefix(static_cast<std::size_t>(pct - s.data()) + 2);
                continue;
            }
            if (pending_lt_) {
                pending_lt_ = false;
                if (s[0] == '%') {
                    inside_ = percent_ = true;
                    s.remove_prefix(1);
                    continue;
                }
                next_.feed("<");
            }
            std::size_t from = 0;
            for (;;) {
                const char* lt = find_byte(s.substr(from), '<');
                if (!lt) {
                    next_.feed(s);
                    return;
                }
                const auto at = static_cast<std::size_t>(lt - s.data());
                if (at + 1 == s.size()) {
                    next_.feed(s.substr(0, at));
                    pending_lt_ = true;
                    return;
                }
                if (s[at + 1] == '%') {
                    next_.feed(s.substr(0, at));
                    inside_ = percent_ = true;
                    s.remove_prefix(at + 2);
                    break;
                }
                from = at + 1;
            }
        }
    }

    // The appended "<%": a "<" still waiting is followed by "<", not "%", so
    // it is text; the appended opener then removes itself, or the opener
    // still open already removes the rest.
    void finish() {
        if (!inside_ && pending_lt_) next_.feed("<");
        pending_lt_ = false;
    }

private:
    TagStage& next_;
    bool inside_ = false;
    bool percent_ = false;     // inside, and the byte before was the '%' of "%>"
    bool pending_lt_ = false;  // outside, and the run ended with a '<'
};

}  // namespace

std::string strip(std::string& normalized) {
    normalized.append(kGuard);
    const std::string_view base = normalized;

    // The description content goes in front of the whole text, then the
    // keywords content, searched for in what that left, in front of it all.
    Rope text;
    text.push(base);
    std::string_view description;
    if (const Rope::Match m = text.find_folded(kDescription, 0)) {
        const std::size_t from = m.pos + m.len;
        description = base.substr(from, text.find('>', from) - from);
    }

    Rope with_description;
    with_description.push(description);
    with_description.push(base);
    Rope working;
    if (const Rope::Match m = with_description.find_folded(kKeywords, 0)) {
        const std::size_t from = m.pos + m.len;
        with_description.for_each(from, with_description.find('>', from),
                                  [&working](std::string_view run) { working.push(run); });
    }
    working.push(description);
    working.push(base);

    std::string out;
    out.reserve(working.size());
    TagStage tags(out);
    ServerStage server(tags);
    const auto keep = [&server](std::string_view run) { server.feed(run); };

    // Script blocks: from each "<script" through the next "</script>". The
    // guard's closer ends any block that has none of its own, and the guard
    // itself goes too.
    std::size_t pos = 0;
    for (;;) {
        const Rope::Match open = working.find_folded(kScriptOpen, pos);
        if (!open) {
            working.for_each(pos, working.size(), keep);
            break;
        }
        working.for_each(pos, open.pos, keep);
        const Rope::Match close = working.find_folded(kScriptClose, open.pos);
        if (!close) break;
        pos = close.pos + close.len;
    }
    server.finish();
    return out;
}

}  // namespace quorvel
