/*
 * Turns a page's audit and one keyword's audit into the JSON report. report_json fills an
 * ordered_json, so keys come out in the order they are set: range, regions, whole_words,
 * positions, spread, top_terms, top_phrases. The number helpers write whole values as integers and
 * fractions as doubles.
 */
#include <cmath>

#include "quorvel/audit_json.h"

namespace quorvel::audit {
namespace {

// A percentage the user gave, written as given: 2 stays 2, 2.5 stays 2.5.
nlohmann::ordered_json percent_json(double percent) {
    // Whole values are written as integers: 2.0 becomes 2, while 2.5 stays a double. The 1e15
    // bound keeps the cast within range.
    if (std::floor(percent) == percent && percent < 1e15) return static_cast<std::uint64_t>(percent);
    return percent;
}

nlohmann::ordered_json terms_json(const std::vector<Term>& terms) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Term& t : terms) {
        nlohmann::ordered_json j;
        j["term"] = t.term;
        j["count"] = t.count;
        j["density"] = density_json(t.density_tenths);
        list.push_back(std::move(j));
    }
    return list;
}

}  // namespace

nlohmann::ordered_json density_json(std::uint64_t tenths) {
    // Densities are kept in tenths: 30 is written 3, and 25 is written 2.5.
    if (tenths % 10 == 0) return tenths / 10;
    return static_cast<double>(tenths) / 10.0;
}

nlohmann::ordered_json folding_json(bool fold_width, bool fold_chinese) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    if (fold_width) list.push_back("width");
    if (fold_chinese) list.push_back("chinese");
    return list;
}

nlohmann::ordered_json report_json(const PageAudit& page, const KeywordAudit& keyword) {
    nlohmann::ordered_json j;
    // These references create the nested objects in place, in the order the report lists them.
    nlohmann::ordered_json& range = j["range"];
    range["low"] = percent_json(page.band.low);
    range["high"] = percent_json(page.band.high);
    if (keyword.verdict) {
        range["verdict"] = verdict_name(*keyword.verdict);
    } else {
        range["verdict"] = nullptr;
    }
    nlohmann::ordered_json& regions = j["regions"];
    // Each region index in enum order gets a key, its name from region_name.
    for (std::size_t r = 0; r < kRegionCount; ++r) {
        const RegionCount& c = keyword.regions[r];
        nlohmann::ordered_json& region = regions[std::string(region_name(static_cast<Region>(r)))];
        region["characters"] = c.characters;
        // An empty optional is written as null, so a count of zero stays distinct from one that
        // was not taken.
        if (c.occurrences) {
            region["occurrences"] = *c.occurrences;
        } else {
            region["occurrences"] = nullptr;
        }
    }
    j["whole_words"] = keyword.whole_words;
    j["positions"] = keyword.positions;
    j["spread"] = keyword.spread;
    j["top_terms"] = terms_json(page.top_terms);
    j["top_phrases"] = terms_json(page.top_phrases);
    return j;
}

}  // namespace quorvel::audit
