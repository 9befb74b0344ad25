// Writing the result of a check, as a line of text or as a JSON object, with
// the page audit when one was asked for.
#ifndef QUORVEL_CLI_REPORT_H
#define QUORVEL_CLI_REPORT_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
#include "quorvel/audit.h"
#include "quorvel/density.h"

namespace quorvel::cli {

// One result: a file's cleaned text measured against one keyword.
struct Result {
    std::string_view file;     // the path as given, "-" for standard input
    std::string_view keyword;  // as given, spaces included
    std::string_view text;     // the cleaned text
    const Outcome& outcome;
    // The variant folding the count was made with.
    bool fold_width = false;
    bool fold_chinese = false;
    // The page's audit and this keyword's part of it, when one was asked for.
    const audit::PageAudit* page = nullptr;
    const audit::KeywordAudit* audit = nullptr;
    // The assertions of --budget that failed for this page and keyword, when
    // there is a budget.
    const std::vector<const Failure*>* budget = nullptr;
};

// A file name or an address as the plain output writes it: as it is,
// unless it holds a control character such as a line break, which would
// break the one line a result takes, or a bidirectional control such as
// U+202E, which would turn the line around on the screen. Such a name is
// quoted for the shell as GNU ls quotes it, 'a'$'\n''b' (a character of
// several bytes as its bytes in octal, '\342\200\256'), so that it stays on
// one line, shows what it holds and can be pasted back.
std::string shell_escaped(std::string_view name);

// The message as the box shows it, on one line; with `prefix_file`, after the
// file name (shell_escaped) and ": ". Under it, indented, the folding used
// and the audit, if any. With `with_text`, the cleaned text follows on the
// next line, unless the check was refused.
void write_plain(std::ostream& out, const Result& r, bool prefix_file, bool with_text);

// One JSON object on one line, with the fields file, keyword, refused,
// characters, occurrences, density, message, caption and text; then
// `folding` when variants were folded, `report` with the audit, and
// `budget` with the failed assertions of a budget (empty when all hold).
void write_json(std::ostream& out, const Result& r);

}  // namespace quorvel::cli

#endif
