// The page audit: where each keyword stands in a page (title, meta contents,
// headings, image text, links, body), how its occurrences spread through the
// cleaned text, whether its density sits in a band, and which words and
// phrases lead the page.
//
// This header holds the audit's result, the value that the command line and
// the window both render (as text, as JSON, as an HTML report). The audit is
// pure: no I/O, no GUI.
#ifndef QUORVEL_AUDIT_H
#define QUORVEL_AUDIT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/density.h"

namespace quorvel::audit {

// The parts of a page a keyword is counted in, in the order reports list
// them.
enum class Region : unsigned char { Title, Description, Keywords, H1, H2, H3, H4, H5, H6, Alt, Links, Body };
inline constexpr std::size_t kRegionCount = 12;

// The name of a region as the reports and the JSON spell it: "title",
// "description", "keywords", "h1" … "h6", "alt", "links", "body".
std::string_view region_name(Region region);

// The region a name spells, if any.
std::optional<Region> region_from_name(std::string_view name);

// A density band, in percent.
struct Band {
    double low = 2.0;
    double high = 8.0;
};

// Where a counted density sits against the band: below low, within
// [low, high], above high.
enum class Verdict : unsigned char { Below, Within, Above };

// "below", "within", "above".
std::string_view verdict_name(Verdict verdict);

// What the audit is asked to do beyond the classic check.
struct Options {
    Band band;
    // How many top terms and top phrases to keep.
    std::size_t top = 10;
    // Full-width and half-width forms match (ＳＥＯ finds SEO).
    bool fold_width = false;
    // Traditional and Simplified Chinese match (關鍵字 finds 关键字).
    bool fold_chinese = false;
    // The user's own stop words, added to the built-in lists.
    std::vector<std::string> stop_words;
};

// A keyword in one region: the region's length (UTF-16 units, spaces, tabs
// and line breaks removed, as the classic check counts) and the keyword's
// occurrences in it; no occurrences for an empty keyword.
struct RegionCount {
    std::uint64_t characters = 0;
    std::optional<std::uint64_t> occurrences;
};

// A leading word or phrase of the page.
struct Term {
    std::string term;  // UTF-8
    std::uint64_t count = 0;
    // count × term length × 1000 / the page's characters, rounded half up:
    // the share of the cleaned text, in tenths of a percent, as the headline
    // density is given.
    std::uint64_t density_tenths = 0;
};

// Slices of the cleaned text that occurrences are counted in, and the most
// positions listed.
inline constexpr std::size_t kSlices = 20;
inline constexpr std::size_t kMaxPositions = 10000;

// One keyword in one page.
struct KeywordAudit {
    // The keyword as given, spaces included.
    std::string keyword;
    // The classic check's result (with the variant folding, when asked).
    Outcome outcome;
    // Against the band; nothing when the keyword was not counted (refused,
    // or empty).
    std::optional<Verdict> verdict;
    // Indexed by Region.
    std::array<RegionCount, kRegionCount> regions{};
    // Of the keyword's occurrences in the body text, those that start and end
    // on word boundaries.
    std::uint64_t whole_words = 0;
    // Where the occurrences start in the cleaned text: UTF-16 offsets, from
    // 0, in order, the first kMaxPositions of them.
    std::vector<std::uint64_t> positions;
    // All the occurrences, counted in kSlices equal slices of the cleaned
    // text; they add up to the occurrences counted.
    std::array<std::uint64_t, kSlices> spread{};
};

// One page.
struct PageAudit {
    // The classic check's cleaned text and its length in UTF-16 units.
    std::string cleaned;
    std::uint64_t characters = 0;
    // The variant folding that was used.
    bool fold_width = false;
    bool fold_chinese = false;
    // The band the keywords' densities were judged against.
    Band band;
    // The page's most frequent words and two- and three-word phrases, most
    // frequent first, at most Options::top of each.
    std::vector<Term> top_terms;
    std::vector<Term> top_phrases;
    // One per keyword, in the order the keywords were given.
    std::vector<KeywordAudit> keywords;
};

}  // namespace quorvel::audit

#endif
