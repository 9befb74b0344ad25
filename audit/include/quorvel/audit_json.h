// The JSON form of an audit, shared by every caller that writes one.
#ifndef QUORVEL_AUDIT_JSON_H
#define QUORVEL_AUDIT_JSON_H

#include <cstdint>
#include <nlohmann/json.hpp>

#include "quorvel/audit.h"

namespace quorvel::audit {

// The `report` member of a result: range, regions, whole_words, positions,
// spread, top_terms and top_phrases, in that order.
nlohmann::ordered_json report_json(const PageAudit& page, const KeywordAudit& keyword);

// A density given in tenths of a percent, written as the tool's box writes
// it: a whole number without a decimal part (150), else one decimal (44.4).
nlohmann::ordered_json density_json(std::uint64_t tenths);

// The variant folding a page was audited with, by name ("width",
// "chinese"); empty when none was used.
nlohmann::ordered_json folding_json(bool fold_width, bool fold_chinese);

}  // namespace quorvel::audit

#endif
