// Hand-made page audits for the report's tests, its screenshot and its
// benchmark: pages written as HTML parts, cleaned and measured by the real
// engine, their positions, spread, regions and terms counted literally.
#ifndef QUORVEL_TESTS_REPORT_FIXTURES_H
#define QUORVEL_TESTS_REPORT_FIXTURES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/audit.h"
#include "quorvel/report.h"

namespace quorvel::test {

// A page as its author wrote it, part by part.
struct PageParts {
    std::string name;
    std::string encoding;
    std::string title, description, keywords, h1, h2, alt, links;
    std::vector<std::string> paragraphs;
    // Leading words and phrases, counted in the cleaned text.
    std::vector<std::string> terms, phrases;
};

struct FixturePage {
    std::string name;
    std::string encoding;
    audit::PageAudit audit;
};

// UTF-16 offsets of every occurrence of `needle` in `text`, overlaps
// included, matching bytes exactly.
std::vector<std::uint64_t> find_all(std::string_view text, std::string_view needle);

// One keyword in a cleaned text: the engine's outcome, literal positions,
// spread and verdict against the band. Regions are left empty.
audit::KeywordAudit audit_keyword(std::string_view cleaned, std::string keyword, const audit::Band& band);

// The page built from its parts, cleaned by the engine, with each keyword.
FixturePage make_page(const PageParts& parts, const std::vector<std::string>& keywords, const audit::Options& options);

// A small site of four pages: Chinese and English, a density in each band,
// a page too short for a keyword.
std::vector<FixturePage> site(const audit::Options& options);

// The report's view of fixture pages.
std::vector<report::Page> report_pages(const std::vector<FixturePage>& pages);

}  // namespace quorvel::test

#endif
