// The words the report uses for the audit's regions and verdicts.
#ifndef QUORVEL_REPORT_LABELS_H
#define QUORVEL_REPORT_LABELS_H

#include <string_view>

#include "quorvel/audit.h"

namespace quorvel::report {

struct RegionLabel {
    std::string_view name;     // as the JSON spells it: "title", "h1", …
    std::string_view chinese;  // "标题", …
};
RegionLabel region_label(audit::Region region);

// A verdict is never shown by colour alone: a symbol and words go with it,
// so it reads the same printed in grey.
struct VerdictLabel {
    std::string_view name;     // "below", "within", "above": also its style class
    std::string_view chinese;  // "偏低", "适中", "偏高"
    std::string_view symbol;   // "▼", "●", "▲"
};
VerdictLabel verdict_label(audit::Verdict verdict);

}  // namespace quorvel::report

#endif
