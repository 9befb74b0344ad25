// Reading the values of the audit's options from the command line.
#ifndef QUORVEL_CLI_AUDIT_OPTIONS_H
#define QUORVEL_CLI_AUDIT_OPTIONS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/audit.h"

namespace quorvel::cli {

// "LOW:HIGH" in percent, 0 <= LOW <= HIGH, each a decimal number ("2:8",
// "1.5:3"). Sets `why` and gives nothing when the value is not one.
std::optional<audit::Band> parse_band(std::string_view value, std::string& why);

// A whole number of 0 or more.
std::optional<std::size_t> parse_count(std::string_view value);

// The words of a stop-word file, one a line (UTF-8; blank lines and the
// spaces around a word ignored), added to `words`. Returns false and sets
// `error` when the file cannot be read or is not UTF-8.
bool read_stop_words(const std::string& path, std::vector<std::string>& words, std::string& error);

}  // namespace quorvel::cli

#endif
