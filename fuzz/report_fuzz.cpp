// libFuzzer target for the HTML report. The input is read as one to three
// pages: names, encodings, keywords, messages, terms and cleaned texts of any
// bytes, with counts, positions, spreads and verdicts of any value. The
// report of them, read back by libxml2's HTML parser, must be valid UTF-8,
// hold only the elements and attributes the renderer writes (no comment, no
// link out, no style that loads), have a section per page and a block per
// keyword, and show each name and each text as it was given. Any broken
// property stops the run with a trap, after a line on stderr saying which.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "html_tree.h"
#include "quorvel/density.h"
#include "quorvel/report.h"

namespace {

namespace audit = quorvel::audit;
using quorvel::test::HtmlTree;
using quorvel::test::with_class;

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "report_fuzz: broken: %s\n", property);
        __builtin_trap();
    }
}

// Text that the report shows byte for byte, once made valid UTF-8: no
// control character (shown as its picture), no U+FFFE or U+FFFF, and no
// white space (which a parser may drop between elements).
bool shown_as_is(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b <= 0x20 || b == 0x7F) return false;
        if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            static_cast<unsigned char>(s[i + 2]) >= 0xBE) {
            return false;
        }
    }
    return true;
}

struct Input {
    std::string name, encoding;
    audit::PageAudit audit;
};

Input read_page(FuzzedDataProvider& in) {
    Input p;
    p.name = in.ConsumeRandomLengthString(64);
    p.encoding = in.ConsumeRandomLengthString(16);
    audit::PageAudit& a = p.audit;
    a.cleaned = in.ConsumeRandomLengthString(512);
    a.characters = quorvel::utf16_length(a.cleaned);
    for (auto* terms : {&a.top_terms, &a.top_phrases}) {
        const int n = in.ConsumeIntegralInRange(0, 3);
        for (int t = 0; t < n; ++t) {
            terms->push_back({in.ConsumeRandomLengthString(48), in.ConsumeIntegral<std::uint32_t>(),
                              in.ConsumeIntegral<std::uint32_t>()});
        }
    }
    const int keywords = in.ConsumeIntegralInRange(0, 3);
    for (int k = 0; k < keywords; ++k) {
        audit::KeywordAudit kw;
        kw.keyword = in.ConsumeRandomLengthString(32);
        kw.outcome.refused = in.ConsumeBool();
        kw.outcome.characters = a.characters;
        kw.outcome.keyword_length = in.ConsumeIntegralInRange<std::uint64_t>(0, 12);
        kw.outcome.occurrences = in.ConsumeIntegralInRange<std::uint64_t>(0, 40);
        kw.outcome.density_tenths = in.ConsumeIntegral<std::uint32_t>();
        kw.outcome.message = in.ConsumeRandomLengthString(64);
        kw.outcome.caption = in.ConsumeRandomLengthString(16);
        if (in.ConsumeBool()) kw.verdict = static_cast<audit::Verdict>(in.ConsumeIntegralInRange(0, 2));
        for (auto& r : kw.regions) {
            r.characters = in.ConsumeIntegralInRange<std::uint64_t>(0, 3);
            if (in.ConsumeBool()) r.occurrences = in.ConsumeIntegralInRange<std::uint64_t>(0, 3);
        }
        const int positions = in.ConsumeIntegralInRange(0, 20);
        for (int i = 0; i < positions; ++i) {
            kw.positions.push_back(in.ConsumeIntegralInRange<std::uint64_t>(0, a.characters + 4));
        }
        for (auto& s : kw.spread) s = in.ConsumeIntegralInRange<std::uint64_t>(0, 9);
        kw.whole_words = in.ConsumeIntegralInRange<std::uint64_t>(0, 9);
        a.keywords.push_back(std::move(kw));
    }
    return p;
}

std::string without_brackets(std::string s) {
    std::erase(s, '[');
    std::erase(s, ']');
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<Input> inputs;
    const int count = in.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < count; ++i) inputs.push_back(read_page(in));
    std::vector<quorvel::report::Page> pages;
    std::size_t keywords = 0;
    for (const auto& p : inputs) {
        pages.push_back({p.name, p.encoding, p.audit});
        keywords += p.audit.keywords.size();
    }
    audit::Options options;
    options.fold_width = count > 1;

    const std::string html = quorvel::report::render(pages, options);
    require(quorvel::first_invalid_utf8(html) == std::string_view::npos, "the report is valid UTF-8");
    const HtmlTree tree(html);
    require(tree.parsed(), "the report parses");
    require(tree.foreign().empty(), "only the renderer's own elements and attributes");
    require(tree.count("//section" + with_class("page")) == pages.size(), "a section per page");
    require(tree.count("//article") == keywords, "a block per keyword");
    require(tree.count("//section" + with_class("overview")) == (pages.size() > 1 ? 1u : 0u),
            "an overview for more than one page");

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& p = inputs[i];
        const std::string section = "//section[@id='page-" + std::to_string(i + 1) + "']";
        if (shown_as_is(p.name)) {
            require(tree.text(section + "//h2/span" + with_class("name")) == quorvel::to_valid_utf8(p.name),
                    "the page's name shown as given");
        }
        const bool plain_text = shown_as_is(p.audit.cleaned) && p.audit.cleaned.find_first_of("[]") == std::string::npos;
        for (std::size_t k = 0; k < p.audit.keywords.size(); ++k) {
            const auto& kw = p.audit.keywords[k];
            const std::string article = section + "/article[" + std::to_string(k + 1) + "]";
            const auto texts = tree.marked_texts(article + "/div" + with_class("text"));
            require(texts.size() == (kw.outcome.refused ? 0u : 1u), "the text shown unless refused");
            require(tree.count(article + "//mark") <= kw.positions.size(), "no more marks than positions");
            if (!texts.empty() && plain_text) {
                require(without_brackets(texts[0]) == quorvel::to_valid_utf8(p.audit.cleaned),
                        "the cleaned text shown as given");
            }
        }
    }
    return 0;
}
