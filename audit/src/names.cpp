// The names of regions and verdicts, as the reports and the JSON spell them.
#include <array>

#include "quorvel/audit.h"

namespace quorvel::audit {
namespace {

constexpr std::array<std::string_view, kRegionCount> kRegionNames = {
    "title", "description", "keywords", "h1", "h2", "h3", "h4", "h5", "h6", "alt", "links", "body",
};

constexpr std::array<std::string_view, 3> kVerdictNames = {"below", "within", "above"};

}  // namespace

std::string_view region_name(Region region) { return kRegionNames.at(static_cast<std::size_t>(region)); }

std::optional<Region> region_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kRegionCount; ++i) {
        if (kRegionNames[i] == name) return static_cast<Region>(i);
    }
    return std::nullopt;
}

std::string_view verdict_name(Verdict verdict) { return kVerdictNames.at(static_cast<std::size_t>(verdict)); }

}  // namespace quorvel::audit
