// Budgets: assertions every page must hold, read from a JSON file, so that
// a site's build can fail a page that leaves the band its author set.
//
//   { "keywords": ["关键字", "seo"],
//     "density": { "min": 2, "max": 8 },
//     "require": ["title", "description", "h1"],
//     "min_characters": 300 }
//
// Every member may be left out. The assertions about keywords (density,
// require) apply to every keyword checked: those of the budget and those
// given with -k.
#ifndef QUORVEL_CLI_BUDGET_H
#define QUORVEL_CLI_BUDGET_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/audit.h"
#include "quorvel/density.h"

namespace quorvel::cli {

struct Budget {
    std::vector<std::string> keywords;  // UTF-8, none empty
    std::optional<double> density_min;  // percent
    std::optional<double> density_max;
    std::vector<audit::Region> require;  // regions each keyword must occur in
    std::optional<std::uint64_t> min_characters;

    bool about_keywords() const { return density_min || density_max || !require.empty(); }
    // Whether it needs the page audit's regions.
    bool needs_regions() const { return !require.empty(); }
};

// The keywords a run checks: those given with -k, then the budget's that
// are not among them. False, with `error` set, when the budget asserts about
// keywords and there are none.
bool add_budget_keywords(const Budget& budget, std::vector<std::string>& keywords, std::string& error);

// Reads a budget from JSON text; nothing, with `error` set to what is wrong
// and where, when the text is not a budget.
std::optional<Budget> parse_budget(std::string_view json, std::string& error);

// Reads a budget file; nothing, with `error` naming the file, when it
// cannot be read or is not a budget.
std::optional<Budget> read_budget(const std::string& path, std::string& error);

// One failed assertion.
struct Failure {
    // The line that says it, after the page's name: "关键字 density 9.7%
    // above 8%", "关键字 missing from h1", "120 characters, fewer than 300".
    std::string message;
    // The same as a JSON object: assertion ("density", "require",
    // "min_characters"), then what it is about and the values compared.
    nlohmann::ordered_json json;
};

// The assertions about the page as a whole, against its cleaned text's
// length.
std::vector<Failure> check_page(const Budget& budget, std::uint64_t characters);

// The assertions about one keyword. `audit` is the keyword's audit, needed
// when the budget requires regions.
std::vector<Failure> check_keyword(const Budget& budget, std::string_view keyword, const Outcome& outcome,
                                   const audit::KeywordAudit* audit);

}  // namespace quorvel::cli

#endif
