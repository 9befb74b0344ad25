// libFuzzer target for the page audit. The first input byte chooses the
// options (bit 0: fold widths, bit 1: fold Chinese variants, bits 2-3: how
// many leading terms) and the next byte the keyword's length (modulo 32);
// that many bytes are the keyword and the rest is the page source. The
// audit goes through libxml2's parser, the dictionary's segmenter and ICU's
// word breaks on every input. It must never crash, and what it finds must hold together: regions
// no longer than the page, positions inside the cleaned text, the spread
// adding up to the occurrences counted, the classic outcome unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "quorvel/audit.h"
#include "quorvel/auditor.h"
#include "quorvel/density.h"

namespace {

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "audit_fuzz: broken: %s\n", property);
        __builtin_trap();
    }
}

const quorvel::audit::Auditor& auditor() {
    static const quorvel::audit::Auditor a;
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    quorvel::audit::Options options;
    options.fold_width = (data[0] & 1) != 0;
    options.fold_chinese = (data[0] & 2) != 0;
    options.top = (data[0] >> 2) & 3;
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t keyword_bytes = std::min<std::size_t>(data[1] % 32, input.size());
    const std::string keyword(input.substr(0, keyword_bytes));
    const std::string source(input.substr(keyword_bytes));

    const quorvel::audit::PageAudit page = auditor().audit(source, {keyword}, options);
    require(page.keywords.size() == 1, "one result per keyword");
    const quorvel::audit::KeywordAudit& k = page.keywords[0];
    const quorvel::Outcome& o = k.outcome;

    require(page.cleaned == quorvel::clean(source), "the cleaned text is the classic one");
    require(page.characters == o.characters, "characters agree");
    if (!options.fold_width && !options.fold_chinese) {
        require(o.message == quorvel::measure(page.cleaned, keyword).message, "the classic outcome unchanged");
    }

    const std::uint64_t page_units = quorvel::utf16_length(source);
    for (const quorvel::audit::RegionCount& r : k.regions) {
        require(r.characters <= page_units, "a region is no longer than the page");
        require(r.occurrences.has_value() == (o.keyword_length > 0), "occurrences counted for a keyword");
        require(r.occurrences.value_or(0) <= r.characters, "a region holds no more occurrences than characters");
    }
    const auto& body = k.regions[static_cast<std::size_t>(quorvel::audit::Region::Body)];
    require(k.whole_words <= body.occurrences.value_or(0), "whole words are occurrences in the body");

    std::uint64_t spread = 0;
    for (const std::uint64_t n : k.spread) spread += n;
    require(spread == (o.counted() ? o.occurrences : 0), "the spread adds up to the occurrences counted");
    require(k.positions.size() == std::min<std::uint64_t>(spread, quorvel::audit::kMaxPositions),
            "positions are the first occurrences");
    for (std::size_t i = 0; i < k.positions.size(); ++i) {
        require(k.positions[i] + o.keyword_length <= o.characters, "a position lies inside the cleaned text");
        require(i == 0 || k.positions[i - 1] < k.positions[i], "positions in order");
    }
    require(k.verdict.has_value() == o.counted(), "a verdict for a counted keyword");

    require(page.top_terms.size() <= options.top && page.top_phrases.size() <= options.top, "at most top terms");
    for (const auto* list : {&page.top_terms, &page.top_phrases}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const quorvel::audit::Term& t = (*list)[i];
            require(!t.term.empty() && t.count > 0, "a term occurs");
            require(quorvel::first_invalid_utf8(t.term) == std::string::npos, "a term is valid UTF-8");
            require(i == 0 || (*list)[i - 1].count >= t.count, "terms most frequent first");
        }
    }
    for (const quorvel::audit::Term& t : page.top_phrases) require(t.count >= 2, "a leading phrase is seen twice");
    return 0;
}
