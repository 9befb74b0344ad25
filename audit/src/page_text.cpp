// The page is read with libxml2's HTML parser through its SAX interface: the
// parser recovers from errors and implies html, head and body as browsers
// do, and reports elements and text as it goes, so no tree is built and
// nothing here is recursive. Depth costs a counter per kind of element that
// matters, never a stack.
#include "page_text.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorvel::audit {
namespace {

// The elements that matter to the audit.
enum class Tag { Other, Body, Hidden, Title, Heading, Link, Image, Meta };

struct TagInfo {
    Tag tag;
    int level;  // 1 to 6 for a heading
};

TagInfo tag_of(const char* name) {
    // libxml2 gives HTML element names in lower case.
    if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0') return {Tag::Heading, name[1] - '0'};
    static constexpr struct {
        const char* name;
        Tag tag;
    } kTags[] = {
        {"body", Tag::Body},     {"script", Tag::Hidden}, {"style", Tag::Hidden}, {"template", Tag::Hidden},
        {"title", Tag::Title},   {"a", Tag::Link},        {"img", Tag::Image},    {"meta", Tag::Meta},
    };
    for (const auto& t : kTags) {
        if (std::strcmp(name, t.name) == 0) return {t.tag, 0};
    }
    return {Tag::Other, 0};
}

// An attribute's value, from libxml2's list of name and value pairs; nullptr
// when the element does not have it, "" when it has it without a value.
const char* attribute(const xmlChar** atts, const char* name) {
    for (std::size_t i = 0; atts && atts[i]; i += 2) {
        if (std::strcmp(reinterpret_cast<const char*>(atts[i]), name) == 0) {
            return atts[i + 1] ? reinterpret_cast<const char*>(atts[i + 1]) : "";
        }
    }
    return nullptr;
}

// Whether a meta name, around which spaces are ignored, is `want` in any
// letter case.
bool meta_name_is(const char* name, std::string_view want) {
    std::string_view s(name);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    if (s.size() != want.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != want[i]) return false;
    }
    return true;
}

// Calls keep(character, its UTF-16 units) for each character of valid UTF-8
// text that is not squeezed out.
template <class Keep>
void for_each_kept(std::string_view raw, Keep keep) {
    for (std::size_t i = 0; i < raw.size();) {
        const auto b = static_cast<unsigned char>(raw[i]);
        const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        const std::string_view c = raw.substr(i, len);
        i += c.size();
        if (b < 0x80 ? squeezed_out(b) : c == "\xC2\xA0") continue;  // U+00A0
        keep(c, len == 4 ? 2u : 1u);
    }
}

}  // namespace

std::uint64_t squeezed_units(std::string_view raw) {
    std::uint64_t units = 0;
    for_each_kept(raw, [&units](std::string_view, unsigned u) { units += u; });
    return units;
}

namespace {

// Appends parsed text (valid UTF-8) to a Text.
void append(Text& t, std::string_view s) {
    t.text.append(s);
    t.units += squeezed_units(s);
}

}  // namespace

void squeeze(std::string& text) {
    std::size_t to = 0;
    for_each_kept(text, [&text, &to](std::string_view c, unsigned) {
        // Never ahead of what is read: the kept characters move back.
        for (const char b : c) text[to++] = b;
    });
    text.resize(to);
}

namespace {

class Reader {
public:
    PageText page;

    void start(const char* name, const xmlChar** atts) {
        end_text_node();
        const TagInfo t = tag_of(name);
        switch (t.tag) {
            case Tag::Body: ++body_; break;
            case Tag::Hidden: ++hidden_; break;
            case Tag::Title: open(title_, Region::Title, page.other); break;
            case Tag::Heading: open(heading_[t.level - 1], heading(t.level), page.body); break;
            case Tag::Link: open(link_, Region::Links, page.body); break;
            case Tag::Image:
                if (hidden_ == 0) {
                    if (const char* alt = attribute(atts, "alt")) add_attribute(Region::Alt, alt, false);
                }
                break;
            case Tag::Meta: meta(atts); break;
            case Tag::Other: break;
        }
    }

    void end(const char* name) {
        end_text_node();
        const TagInfo t = tag_of(name);
        switch (t.tag) {
            case Tag::Body: body_ -= body_ > 0; break;
            case Tag::Hidden: hidden_ -= hidden_ > 0; break;
            case Tag::Title: close(title_, Region::Title, page.other); break;
            case Tag::Heading: close(heading_[t.level - 1], heading(t.level), page.body); break;
            case Tag::Link: close(link_, Region::Links, page.body); break;
            case Tag::Image:
            case Tag::Meta:
            case Tag::Other: break;
        }
    }

    void text(const char* s, std::size_t n) {
        if (hidden_ > 0) return;
        if (title_ > 0) {
            if (!in_title_node_) title_node_begin_ = page.other.text.size();
            in_title_node_ = true;
            append(page.other, std::string_view(s, n));
        } else if (body_ > 0) {
            append(page.body, std::string_view(s, n));
        }
    }

    // Anything other than text ends the text node being read.
    void end_text_node() {
        const std::size_t end = page.body.text.size();
        if (end > (page.body_nodes.empty() ? 0 : page.body_nodes.back())) page.body_nodes.push_back(end);
        if (in_title_node_) {
            page.other_blocks.push_back({title_node_begin_, page.other.text.size()});
            in_title_node_ = false;
        }
    }

    void finish() {
        end_text_node();
        page.parts[static_cast<std::size_t>(Region::Body)].push_back({0, page.body.units});
    }

private:
    static Region heading(int level) { return static_cast<Region>(static_cast<int>(Region::H1) + level - 1); }

    // An element of a region's kind opens: the outermost one starts a part.
    void open(int& depth, Region r, const Text& t) {
        if (depth++ == 0) begin_[static_cast<std::size_t>(r)] = t.units;
    }

    void close(int& depth, Region r, const Text& t) {
        if (depth == 0) return;
        if (--depth == 0) page.parts[static_cast<std::size_t>(r)].push_back({begin_[static_cast<std::size_t>(r)], t.units});
    }

    // The first meta description and the first meta keywords, as search
    // engines read them, whatever the order and letter case of the
    // attributes.
    void meta(const xmlChar** atts) {
        if (hidden_ > 0) return;
        const char* name = attribute(atts, "name");
        const char* content = attribute(atts, "content");
        if (!name || !content) return;
        if (!have_description_ && meta_name_is(name, "description")) {
            have_description_ = true;
            add_attribute(Region::Description, content, true);
        } else if (!have_keywords_ && meta_name_is(name, "keywords")) {
            have_keywords_ = true;
            add_attribute(Region::Keywords, content, true);
        }
    }

    // An attribute's value as a part of a region of its own, and when
    // `words`, a block that words are taken from.
    void add_attribute(Region r, const char* value, bool words) {
        Text& t = page.other;
        const std::uint64_t begin = t.units;
        const std::size_t raw_begin = t.text.size();
        append(t, value);
        page.parts[static_cast<std::size_t>(r)].push_back({begin, t.units});
        if (words) page.other_blocks.push_back({raw_begin, t.text.size()});
    }

    int body_ = 0;
    int hidden_ = 0;
    int title_ = 0;
    int link_ = 0;
    std::array<int, 6> heading_{};
    std::array<std::uint64_t, kRegionCount> begin_{};
    bool have_description_ = false;
    bool have_keywords_ = false;
    bool in_title_node_ = false;
    std::size_t title_node_begin_ = 0;
};

// Where the end tag at `at` of the source ends, when it is </body> or
// </html> in any letter case; 0 when it is not.
std::size_t body_or_html_end_tag(std::string_view source, std::size_t at) {
    const std::string_view name = source.substr(at + 2, 4);
    if (name.size() < 4) return 0;
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (lower != "body" && lower != "html") return 0;
    const std::size_t after = at + 6;
    if (after < source.size()) {
        const char c = source[after];
        if (c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') return 0;
    }
    const std::size_t close = source.find('>', after);
    return close == std::string_view::npos ? source.size() : close + 1;
}

// libxml2 hands each SAX callback the parser's user data: the reader.
Reader& reader(void* ctx) { return *static_cast<Reader*>(ctx); }

void on_start(void* ctx, const xmlChar* name, const xmlChar** atts) {
    reader(ctx).start(reinterpret_cast<const char*>(name), atts);
}
void on_end(void* ctx, const xmlChar* name) { reader(ctx).end(reinterpret_cast<const char*>(name)); }
void on_text(void* ctx, const xmlChar* s, int n) {
    reader(ctx).text(reinterpret_cast<const char*>(s), static_cast<std::size_t>(n));
}
// Script and style contents, comments and processing instructions: not
// text a reader sees, but they end a text node.
void on_hidden_text(void* ctx, const xmlChar*, int) { reader(ctx).end_text_node(); }
void on_comment(void* ctx, const xmlChar*) { reader(ctx).end_text_node(); }
void on_instruction(void* ctx, const xmlChar*, const xmlChar*) { reader(ctx).end_text_node(); }

}  // namespace

PageText read_page(std::string_view source) {
    Reader r;
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = on_start;
    sax.endElement = on_end;
    sax.characters = on_text;
    sax.ignorableWhitespace = on_text;
    sax.cdataBlock = on_hidden_text;
    sax.comment = on_comment;
    sax.processingInstruction = on_instruction;

    // The source is handed over a piece at a time, so that the parser never
    // holds a copy of all of it. The pieces may end inside a character or a
    // tag: the parser waits for the rest.
    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &r, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!ctxt) throw std::bad_alloc();
    // The source is already UTF-8, whatever its meta elements declare.
    htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                 HTML_PARSE_IGNORE_ENC);
    ctxt->userData = &r;
    const auto feed = [ctxt](std::string_view s) {
        constexpr std::size_t kPiece = 64 * 1024;
        for (std::size_t at = 0; at < s.size(); at += kPiece) {
            const std::size_t n = std::min(kPiece, s.size() - at);
            htmlParseChunk(ctxt, s.data() + at, static_cast<int>(n), 0);
        }
    };
    // The end tags of body and html are left out. In a browser the body
    // goes on to the end of the page: text after </body> or </html> is put
    // in it. libxml2 reports text after </body> outside the body and drops
    // most text after </html>; without the two end tags it reads the rest of
    // the page as body, as a browser does.
    std::size_t from = 0;
    for (std::size_t at = source.find("</"); at != std::string_view::npos; at = source.find("</", at + 2)) {
        const std::size_t end = body_or_html_end_tag(source, at);
        if (end == 0) continue;
        feed(source.substr(from, at - from));
        from = end;
    }
    feed(source.substr(from));
    htmlParseChunk(ctxt, nullptr, 0, 1);
    htmlFreeParserCtxt(ctxt);
    r.finish();
    return std::move(r.page);
}

}  // namespace quorvel::audit
