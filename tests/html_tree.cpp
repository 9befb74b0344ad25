/*
 * Parses a report with libxml2's HTML parser into a document that each HtmlTree owns and frees,
 * then answers questions about it. `foreign` walks the whole tree recursively and compares each
 * element, attribute, link, meta and style against fixed allow-lists, writing one line per thing
 * outside them. The XPath queries (`texts`, `text`, `marked_texts`, `count`) all go through one
 * helper, `each`, which evaluates an expression and calls a callback on each selected node.
 * `with_class` builds a predicate that is added to such an expression.
 */
#include "html_tree.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace quorvel::test {

namespace {

// What the renderer writes, and nothing else.
constexpr std::array kElements = {
    "html", "head",  "meta", "title",   "style",      "body", "header", "h1",   "h2", "h3",   "h4",     "p",
    "span", "b",     "a",    "section", "article",    "div",  "footer", "table", "thead", "tbody", "tr", "th",
    "td",   "dl",    "dt",   "dd",      "figure",     "figcaption", "svg", "g", "rect", "line", "text", "mark",
};
// Names are compared after `lower`, so SVG's `viewBox` must appear here as "viewbox" to be
// accepted.
constexpr std::array kAttributes = {
    "lang", "charset", "http-equiv", "name", "content", "class", "id", "href", "viewbox",
    "role", "x",       "y",          "x1",   "x2",      "y1",    "y2", "width", "height",
};
// Unlike element and attribute names, a meta `name` is compared exactly as written, so "Viewport"
// would be reported.
constexpr std::array kMetaNames = {"referrer", "viewport", "generator"};

// A linear scan of a short fixed list. An empty `s` matches nothing because no entry is empty.
template <std::size_t N>
bool among(const std::array<const char*, N>& set, std::string_view s) {
    return std::any_of(set.begin(), set.end(), [&](const char* x) { return s == x; });
}

// ASCII only: the bytes of multi-byte UTF-8 characters are all above 'Z' and pass through
// unchanged.
std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// xmlNodeGetContent returns the text of the node and all of its descendants, and the caller must
// free it. A null result becomes "".
std::string content_of(xmlNodePtr node) {
    xmlChar* c = xmlNodeGetContent(node);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// An attribute that is absent and one that is present but empty both give "", so callers cannot
// tell them apart.
std::string attribute(xmlNodePtr node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

void check(xmlNodePtr node, std::vector<std::string>& out) {
    for (xmlNodePtr n = node; n; n = n->next) {
        switch (n->type) {
            case XML_ELEMENT_NODE: {
                const std::string name = lower(reinterpret_cast<const char*>(n->name));
                if (!among(kElements, name)) out.push_back("element <" + name + ">");
                for (xmlAttrPtr a = n->properties; a; a = a->next) {
                    const std::string attr = lower(reinterpret_cast<const char*>(a->name));
                    if (!among(kAttributes, attr)) out.push_back("attribute " + attr + " on <" + name + ">");
                }
                const std::string href = attribute(n, "href");
                if (!href.empty() && href.front() != '#') out.push_back("link to " + href);
                if (name == "meta") {
                    // http-equiv is lowered, so a Content-Security-Policy declaration is allowed
                    // in any letter case. Any other value is reported.
                    const std::string equiv = lower(attribute(n, "http-equiv"));
                    const std::string meta = attribute(n, "name");
                    if (!equiv.empty() && equiv != "content-security-policy") out.push_back("meta " + equiv);
                    if (!meta.empty() && !among(kMetaNames, meta)) out.push_back("meta name " + meta);
                }
                if (name == "style") {
                    // The CSS is lowered before the search, so "URL(" and "@IMPORT" are caught as
                    // well.
                    const std::string css = lower(content_of(n));
                    for (const char* load : {"url(", "@import", "://", "image-set("}) {
                        if (css.find(load) != std::string::npos) out.push_back(std::string("style with ") + load);
                    }
                }
                check(n->children, out);
                break;
            }
            case XML_COMMENT_NODE: out.push_back("comment"); break;
            case XML_PI_NODE: out.push_back("processing instruction"); break;
            // A CDATA section whose parent is not <style> is still reported.
            case XML_CDATA_SECTION_NODE:
                // The parser keeps the text of a <style> element as one.
                if (!n->parent || lower(reinterpret_cast<const char*>(n->parent->name)) != "style") {
                    out.push_back("CDATA section");
                }
                break;
            case XML_ENTITY_REF_NODE: out.push_back("entity reference"); break;
            // Text nodes, the doctype and other node types are not findings.
            default: break;
        }
    }
}

// When the expression does not evaluate, `r` is null and `f` is never called. Callers then see no
// nodes: `count` returns 0 and `text` gives its "(nothing at ...)" string.
template <typename F>
void each(void* doc, const std::string& xpath, F f) {
    xmlXPathContextPtr ctx = xmlXPathNewContext(static_cast<xmlDocPtr>(doc));
    xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    if (r && r->nodesetval) {
        for (int i = 0; i < r->nodesetval->nodeNr; ++i) f(r->nodesetval->nodeTab[i]);
    }
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
}

}  // namespace

// HTML_PARSE_NONET stops the parser from fetching anything over the network. If parsing fails,
// `doc_` stays null; `parsed()` exposes that, and `foreign()` then returns its single "no
// document" line.
HtmlTree::HtmlTree(std::string_view html) {
    doc_ = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                          HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}

HtmlTree::~HtmlTree() { xmlFreeDoc(static_cast<xmlDocPtr>(doc_)); }

std::vector<std::string> HtmlTree::foreign() const {
    std::vector<std::string> out;
    // A null document is reported as a finding rather than as an empty list, so a report that did
    // not parse cannot pass as one with nothing foreign in it.
    if (!doc_) return {"no document"};
    check(static_cast<xmlDocPtr>(doc_)->children, out);
    return out;
}

std::vector<std::string> HtmlTree::texts(const std::string& xpath) const {
    std::vector<std::string> out;
    each(doc_, xpath, [&](xmlNodePtr n) { out.push_back(content_of(n)); });
    return out;
}

std::string HtmlTree::text(const std::string& xpath) const {
    const auto all = texts(xpath);
    // Returns only the first node's text. Using the placeholder instead of "" keeps an XPath that
    // matched nothing apart from an empty element in an assertion message.
    return all.empty() ? "(nothing at " + xpath + ")" : all.front();
}

// Looks only at direct children: a <mark> nested inside a non-mark child is flattened into that
// child's text without brackets. For example, `<p>a<mark>b</mark>c</p>` gives "a[b]c".
std::vector<std::string> HtmlTree::marked_texts(const std::string& xpath) const {
    std::vector<std::string> out;
    each(doc_, xpath, [&](xmlNodePtr node) {
        std::string s;
        for (xmlNodePtr c = node->children; c; c = c->next) {
            const bool mark = c->type == XML_ELEMENT_NODE && lower(reinterpret_cast<const char*>(c->name)) == "mark";
            if (mark) s += '[';
            s += content_of(c);
            if (mark) s += ']';
        }
        out.push_back(s);
    });
    return out;
}

std::size_t HtmlTree::count(const std::string& xpath) const {
    std::size_t n = 0;
    each(doc_, xpath, [&](xmlNodePtr) { ++n; });
    return n;
}

// Padding both the class list and the name with spaces gives whole-word matching. With name
// "text", class="big text" matches but class="textual" does not.
std::string with_class(std::string_view name) {
    return "[contains(concat(' ', normalize-space(@class), ' '), ' " + std::string(name) + " ')]";
}

}  // namespace quorvel::test
