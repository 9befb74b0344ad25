// The report's charts, as inline SVG drawn in the document's own style
// classes, so they print in black and white.
#ifndef QUORVEL_REPORT_CHARTS_H
#define QUORVEL_REPORT_CHARTS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "quorvel/audit.h"

namespace quorvel::report {

// The occurrences per slice of the text: a column per slice, its count above
// it, the text's start on the left and its end on the right.
void append_spread_chart(std::string& out, const std::array<std::uint64_t, audit::kSlices>& spread);

// Leading terms: a bar per term, as long as its count against the first,
// with the count and the share of the text written after it. A term too long
// for its column is shortened with "…"; the whole term is the row's title.
void append_terms_chart(std::string& out, std::span<const audit::Term> terms);

}  // namespace quorvel::report

#endif
