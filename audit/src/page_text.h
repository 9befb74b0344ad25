// Reading a page's source with libxml2's HTML parser into the texts the audit
// counts in and takes words from.
#ifndef QUORVEL_AUDIT_PAGE_TEXT_H
#define QUORVEL_AUDIT_PAGE_TEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/audit.h"

namespace quorvel::audit {

// Whether a character is left out of the text that is counted: the space,
// the no-break space (what "&nbsp;" stands for), the tab and the line breaks.
constexpr bool squeezed_out(char32_t c) { return c == ' ' || c == 0xA0 || c == '\t' || c == '\n' || c == '\r'; }

// Length in UTF-16 units of valid UTF-8 text once the characters
// squeezed_out() are taken from it.
std::uint64_t squeezed_units(std::string_view raw);

// A stretch of text, as offsets in UTF-16 units (in a squeezed text) or in
// bytes (in a raw one).
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Text gathered from a page: as the parser gave it, entities decoded, one
// text node after the other, until squeeze() takes out the characters
// squeezed_out() to leave what is counted. It is held once, not twice: words
// are taken from it first, then it is squeezed where it lies.
struct Text {
    std::string text;
    // Length in UTF-16 units of the text once squeezed.
    std::uint64_t units = 0;
};

// Takes the characters squeezed_out() from valid UTF-8 text where it lies.
void squeeze(std::string& text);

struct PageText {
    // The text a reader sees in the body, from its start to the end of the
    // page (after </body> and </html> too, as browsers read it): no script,
    // style or template contents, no comments, no title.
    Text body;
    // The title's text, the meta description and keywords, the images'
    // alternative texts.
    Text other;
    // Each region's parts, as spans of the squeezed text it lies in (see
    // in_body), in UTF-16 units: each outermost element of the region's kind, or the
    // attribute's value; the body is one part, the whole of it.
    std::array<std::vector<Span>, kRegionCount> parts;
    // Where each text node of the body ends in body.text before it is
    // squeezed (bytes); the next one starts there.
    std::vector<std::size_t> body_nodes;
    // The title's text nodes and the meta contents, as byte spans of
    // other.text before it is squeezed: the rest of the text that words are
    // taken from.
    std::vector<Span> other_blocks;
};

// Whether a region's parts lie in the body's text (headings, links, the body
// itself) or in the other text (title, meta contents, alternative texts).
constexpr bool in_body(Region r) {
    return r != Region::Title && r != Region::Description && r != Region::Keywords && r != Region::Alt;
}

// Parses valid UTF-8 source. Any text is read as some page: the parser
// recovers from every error, as browsers do, and takes time and memory
// linear in the source however deep its elements nest.
PageText read_page(std::string_view source);

}  // namespace quorvel::audit

#endif
