/*
 * Turns a budget's JSON text into a Budget, merges its keywords into those of the run, and checks
 * a measured page and each of its keywords against it. read_budget reads the file and hands the
 * bytes to parse_budget, which stops at the first member it cannot accept and sets `error`.
 * check_page and check_keyword return the failed assertions as Failure records. failure() builds
 * each record's message line and JSON object together, so both carry the same text. check_keyword
 * needs the keyword's audit only for the regions the budget requires.
 */
#include "budget.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "options.h"
#include "quorvel/audit_json.h"

namespace quorvel::cli {
namespace {

// A percentage as the user wrote it: 8, 2.5.
std::string percent_text(double value) {
    // std::to_chars without a format gives the shortest text that reads back as the same double,
    // so 8 prints as "8" and 2.5 as "2.5"; std::to_string, which would print "8.000000", is only
    // the fallback when the buffer is too small.
    char buf[32];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, value);
    return error == std::errc() ? std::string(buf, end) : std::to_string(value);
}

nlohmann::ordered_json percent_json(double value) {
    // Whole values become an unsigned integer so the JSON shows 8 rather than 8.0. read_percent
    // has already kept the value at 0 or more, and the 1e15 limit keeps the cast within range; 2.5
    // stays a double.
    if (std::floor(value) == value && value < 1e15) return static_cast<std::uint64_t>(value);
    return value;
}

// The message is also stored as the object's last member, since ordered_json keeps members in the
// order they are added: a density failure reads assertion, keyword, density, min or max, message.
Failure failure(std::string message, nlohmann::ordered_json json) {
    json["message"] = message;
    return {std::move(message), std::move(json)};
}

// A member that holds a number of percent, 0 or more.
bool read_percent(const nlohmann::json& j, const char* where, double& out, std::string& error) {
    if (!j.is_number() || j.get<double>() < 0 || !std::isfinite(j.get<double>())) {
        error = std::string(where) + " must be a number of percent, 0 or more";
        return false;
    }
    out = j.get<double>();
    return true;
}

}  // namespace

std::optional<Budget> parse_budget(std::string_view text, std::string& error) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = std::string("not JSON: ") + e.what();
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        // JSON, but not what a budget can hold: a number beyond a double.
        error = std::string("cannot be read: ") + e.what();
        return std::nullopt;
    }
    if (!j.is_object()) {
        error = "a budget is a JSON object";
        return std::nullopt;
    }
    Budget b;
    // nlohmann::json keeps an object's members sorted by name, so they are checked in that order,
    // not the file's: with both "require" and "density" wrong, the error is about "density". A
    // member written twice keeps only its last value.
    for (const auto& [name, value] : j.items()) {
        if (name == "$schema") continue;
        if (name == "keywords") {
            if (!value.is_array()) {
                error = "\"keywords\" must be a list of strings";
                return std::nullopt;
            }
            for (const auto& k : value) {
                if (!k.is_string() || k.get<std::string>().empty()) {
                    error = "\"keywords\" must be a list of strings that are not empty";
                    return std::nullopt;
                }
                b.keywords.push_back(k.get<std::string>());
            }
        } else if (name == "density") {
            if (!value.is_object() || value.empty()) {
                error = "\"density\" must be an object with \"min\", \"max\" or both";
                return std::nullopt;
            }
            for (const auto& [bound, limit] : value.items()) {
                double v = 0;
                if (bound != "min" && bound != "max") {
                    error = "\"density\" has \"min\" and \"max\", not \"" + bound + "\"";
                    return std::nullopt;
                }
                if (!read_percent(limit, bound == "min" ? "\"density\".\"min\"" : "\"density\".\"max\"", v, error)) {
                    return std::nullopt;
                }
                (bound == "min" ? b.density_min : b.density_max) = v;
            }
            // Compared only after both bounds are read, since they may come in either order; equal
            // bounds pass, {"min": 8, "max": 2} fails.
            if (b.density_min && b.density_max && *b.density_min > *b.density_max) {
                error = "\"density\": \"min\" is above \"max\"";
                return std::nullopt;
            }
        } else if (name == "require") {
            if (!value.is_array()) {
                error = "\"require\" must be a list of regions";
                return std::nullopt;
            }
            for (const auto& r : value) {
                // A non-string entry gives no region just as an unknown name does, and r.dump()
                // shows the entry as JSON, so both 3 and "h7" are named in the message.
                const auto region = r.is_string() ? audit::region_from_name(r.get<std::string>()) : std::nullopt;
                if (!region) {
                    error = "\"require\" lists " + r.dump() +
                            ", not a region (title, description, keywords, h1 … h6, alt, links, body)";
                    return std::nullopt;
                }
                b.require.push_back(*region);
            }
        } else if (name == "min_characters") {
            // is_number_unsigned holds only for non-negative integer literals, so -1 and 300.5 are
            // refused, and so is 300.0, which parses as a floating-point number.
            if (!value.is_number_unsigned()) {
                error = "\"min_characters\" must be a whole number, 0 or more";
                return std::nullopt;
            }
            b.min_characters = value.get<std::uint64_t>();
        } else {
            error = "unknown member \"" + name + "\" (a budget has keywords, density, require and min_characters)";
            return std::nullopt;
        }
    }
    return b;
}

// Searching the growing list drops budget keywords already given with -k and repeats within the
// budget itself, keeping first occurrences in order: -k seo with a budget of ["a", "seo", "a"]
// gives seo, a.
bool add_budget_keywords(const Budget& budget, std::vector<std::string>& keywords, std::string& error) {
    for (const std::string& k : budget.keywords) {
        if (std::find(keywords.begin(), keywords.end(), k) == keywords.end()) keywords.push_back(k);
    }
    if (budget.about_keywords() && keywords.empty()) {
        error = "asserts about keywords, but names none and none were given with -k";
        return false;
    }
    return true;
}

std::optional<Budget> read_budget(const std::string& path, std::string& error) {
    std::string bytes;
    std::string why;
    if (!read_option_file(path, bytes, why)) {
        error = "cannot read budget '" + path + "': " + why;
        return std::nullopt;
    }
    std::optional<Budget> b = parse_budget(bytes, why);
    if (!b) error = "budget '" + path + "': " + why;
    return b;
}

std::vector<Failure> check_page(const Budget& budget, std::uint64_t characters) {
    std::vector<Failure> failures;
    if (budget.min_characters && characters < *budget.min_characters) {
        nlohmann::ordered_json j;
        j["assertion"] = "min_characters";
        j["characters"] = characters;
        j["min"] = *budget.min_characters;
        failures.push_back(failure(
            std::to_string(characters) + " characters, fewer than " + std::to_string(*budget.min_characters),
            std::move(j)));
    }
    return failures;
}

std::vector<Failure> check_keyword(const Budget& budget, std::string_view keyword, const Outcome& outcome,
                                   const audit::KeywordAudit* audit) {
    std::vector<Failure> failures;
    // The empty keyword counts only the characters: nothing to assert.
    if (!outcome.refused && outcome.keyword_length == 0) return failures;
    const std::string k(keyword);
    const auto density_failure = [&](const char* bound, double limit, const std::string& message) {
        nlohmann::ordered_json j;
        j["assertion"] = "density";
        j["keyword"] = k;
        j["density"] =
            outcome.counted() ? audit::density_json(outcome.density_tenths) : nlohmann::ordered_json(nullptr);
        j[bound] = percent_json(limit);
        failures.push_back(failure(message, std::move(j)));
    };
    if (outcome.refused) {
        // Nothing was counted: the page cannot hold the keyword at all.
        if (budget.density_min && *budget.density_min > 0) {
            // Only a positive minimum fails here: a minimum of 0, or any maximum, is met when
            // nothing was counted.
            density_failure("min", *budget.density_min,
                            k + " density not counted (the keyword is longer than the text), below " +
                                percent_text(*budget.density_min) + "%");
        }
    } else if (outcome.counted()) {
        // Judged on the density as the message shows it, one decimal.
        const double density = static_cast<double>(outcome.density_tenths) / 10.0;
        // Example: density_tenths 97 gives 9.7 and "9.7%"; against a max of 8 it fails with "seo
        // density 9.7% above 8%".
        const std::string shown = format_density(outcome.density_tenths) + "%";
        if (budget.density_min && density < *budget.density_min) {
            density_failure("min", *budget.density_min,
                            k + " density " + shown + " below " + percent_text(*budget.density_min) + "%");
        }
        if (budget.density_max && density > *budget.density_max) {
            density_failure("max", *budget.density_max,
                            k + " density " + shown + " above " + percent_text(*budget.density_max) + "%");
        }
    }
    // Without the keyword's audit the require assertions are not checked; the checker audits pages
    // whenever the budget requires regions, so it passes one then.
    if (audit) {
        for (const audit::Region region : budget.require) {
            // The audit's region counts are indexed by the Region's enum value; an absent
            // occurrence count is taken as 0, so the region fails.
            const audit::RegionCount& count = audit->regions[static_cast<std::size_t>(region)];
            if (count.occurrences.value_or(0) > 0) continue;
            const std::string name(audit::region_name(region));
            nlohmann::ordered_json j;
            j["assertion"] = "require";
            j["keyword"] = k;
            j["region"] = name;
            // The note tells a page with no text at all in that region, such as no h1, apart from
            // one whose region lacks the keyword.
            failures.push_back(
                failure(k + " missing from " + name + (count.characters == 0 ? " (the page has none)" : ""),
                        std::move(j)));
        }
    }
    return failures;
}

}  // namespace quorvel::cli
