// Checking one input: reading it, cleaning it, measuring every keyword, the
// audit when asked for, and the budget. Many threads may check at once.
#ifndef QUORVEL_CLI_CHECK_H
#define QUORVEL_CLI_CHECK_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "budget.h"
#include "fetch.h"
#include "options.h"
#include "quorvel/audit.h"
#include "quorvel/auditor.h"
#include "quorvel/density.h"
#include "sources.h"

namespace quorvel::cli {

// What checking one input gave.
struct Checked {
    int status = 0;
    // Why the input gave no result, as the line on standard error says it;
    // empty when it gave results.
    std::string error;
    // The cleaned text and one outcome per keyword; or, when the audit ran,
    // the audit, which holds both.
    std::string text;
    std::vector<Outcome> outcomes;
    std::optional<audit::PageAudit> audit;
    // The encoding the page was decoded from.
    const input::Encoding* encoding = nullptr;
    // With a budget: the failed assertions about the page as a whole, and
    // those about each keyword.
    std::vector<Failure> page_failures;
    std::vector<std::vector<Failure>> keyword_failures;

    const std::string& cleaned() const { return audit ? audit->cleaned : text; }
    const Outcome& outcome(std::size_t k) const { return audit ? audit->keywords[k].outcome : outcomes[k]; }
};

class Checker {
public:
    // `auditor` is needed for the audit, for folding and for a budget that
    // requires regions; `budget` may be null.
    Checker(const Options& options, const audit::Auditor* auditor, const Budget* budget);

    // Whether the options call for an Auditor: for the audit, or for
    // variant folding.
    static bool needs_auditor(const Options& options, const Budget* budget);
    // Whether pages are audited: for the results, the HTML report or the
    // regions a budget requires.
    static bool audits(const Options& options, const Budget* budget);

    // Checks one input; `fetcher` fetches addresses, and is the calling
    // thread's own. Never throws: running out of memory, say, is an error
    // for this input alone.
    Checked check(const Item& item, input::Fetcher* fetcher) const;

    // Writes an input's results on `out`, as plain lines or JSON lines; with
    // `name_page`, plain lines start with the page's name.
    void write(std::ostream& out, const Item& item, const Checked& checked, bool name_page) const;

    // The lines that say which assertions of the budget failed: "PAGE:
    // MESSAGE", those about the page as a whole first.
    std::vector<std::string> failure_lines(const Item& item, const Checked& checked) const;

private:
    input::Page load(const Item& item, input::Fetcher* fetcher) const;
    void measure(input::Page page, Checked& c) const;

    const Options& options_;
    const audit::Auditor* auditor_;
    const Budget* budget_;
    bool run_audit_;
    // Standard input is read by one "-" after the other, in their order.
    mutable std::mutex stdin_mutex_;
    mutable std::condition_variable stdin_turn_over_;
    mutable std::size_t stdin_turn_ = 0;
};

}  // namespace quorvel::cli

#endif
