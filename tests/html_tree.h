// A report read back by libxml2's HTML parser, to show what a browser would
// build from it: which elements and attributes, and what text.
#ifndef QUORVEL_TESTS_HTML_TREE_H
#define QUORVEL_TESTS_HTML_TREE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::test {

class HtmlTree {
public:
    explicit HtmlTree(std::string_view html);
    ~HtmlTree();
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    bool parsed() const { return doc_ != nullptr; }

    // Everything in the tree that the report renderer does not write, one
    // line each: an element or attribute outside its set, a comment, a
    // processing instruction, a CDATA section, a link that leaves the
    // document, a meta element other than its own, a style that loads
    // anything. Empty for a report whose page content stayed text.
    std::vector<std::string> foreign() const;

    // The text content of each node an XPath expression selects, in order.
    std::vector<std::string> texts(const std::string& xpath) const;
    // The text content of the first node it selects; "(nothing at XPATH)"
    // when it selects none.
    std::string text(const std::string& xpath) const;
    // The same, with the text of each <mark> child in square brackets.
    std::vector<std::string> marked_texts(const std::string& xpath) const;
    // The number of nodes it selects.
    std::size_t count(const std::string& xpath) const;

private:
    void* doc_ = nullptr;  // htmlDocPtr
};

// An XPath test for an element having a class: "//div" + with_class("text").
std::string with_class(std::string_view name);

}  // namespace quorvel::test

#endif
