/*
 * Runs one input through loading, cleaning or auditing, measuring each keyword and the budget's
 * assertions, then writes its results and failure lines. check is const and may run on many
 * threads at once; the options, auditor and budget are only read, and the one shared mutable state
 * is the standard-input turn counter, guarded by its mutex. run_audit_ decides once whether pages
 * go through the Auditor, whose PageAudit then holds the cleaned text and outcomes that
 * Checked::cleaned and outcome read. write and failure_lines take the Checked that check returned
 * for the same item.
 */
#include "check.h"

#include <new>
#include <stdexcept>

#include "report.h"
#include "status.h"

namespace quorvel::cli {

Checker::Checker(const Options& options, const audit::Auditor* auditor, const Budget* budget)
    : options_(options),
      auditor_(auditor),
      budget_(budget),
      run_audit_(audits(options, budget)) {}

bool Checker::audits(const Options& options, const Budget* budget) {
    return options.audited() || (budget && budget->needs_regions());
}

bool Checker::needs_auditor(const Options& options, const Budget* budget) {
    return audits(options, budget) || options.folding();
}

input::Page Checker::load(const Item& item, input::Fetcher* fetcher) const {
    switch (item.kind) {
        case Item::Kind::Address: return input::load_address(item.address, options_.page, *fetcher);
        case Item::Kind::StandardInput: {
            // Each "-" item carries its turn number; this waits until every earlier one has read
            // standard input, so they read it one after another in their order.
            std::unique_lock lock(stdin_mutex_);
            stdin_turn_over_.wait(lock, [&] { return stdin_turn_ == item.stdin_turn; });
            // The next "-" may go on whatever happens to this one.
            struct Next {
                const Checker& c;
                // Next is declared after lock, so its destructor advances the turn and wakes the
                // waiters while the mutex is still held, also when load_page throws.
                ~Next() {
                    ++c.stdin_turn_;
                    c.stdin_turn_over_.notify_all();
                }
            } next{*this};
            return input::load_page(item.name, options_.page);
        }
        default: return input::load_page(item.name, options_.page);
    }
}

void Checker::measure(input::Page page, Checked& c) const {
    const std::vector<std::string>& keywords = options_.keywords;
    c.encoding = page.encoding;
    // needs_auditor is true whenever audits is, so a caller that follows it provides auditor_
    // here; the audit takes the page text and keeps the cleaned copy itself.
    if (run_audit_) {
        c.audit = auditor_->audit(std::move(page.text), keywords, options_.audit);
    } else {
        c.text = clean(std::move(page.text));
        c.outcomes.reserve(keywords.size());
        for (const std::string& keyword : keywords) {
            // Without the audit, folding still goes through the Auditor's measure; otherwise the
            // plain measure is used.
            c.outcomes.push_back(options_.folding() ? auditor_->measure(c.text, keyword, options_.audit)
                                                    : quorvel::measure(c.text, keyword));
        }
    }
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        if (c.outcome(k).refused) c.status = worse(c.status, kRefused);
    }
    if (!budget_) return;
    // Every keyword is measured in the same cleaned text.
    const std::uint64_t characters = keywords.empty() ? 0 : c.outcome(0).characters;
    c.page_failures = check_page(*budget_, characters);
    bool failed = !c.page_failures.empty();
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        // The audit's keywords are indexed by the same k as options_.keywords; with no audit,
        // check_keyword skips the require assertions.
        const audit::KeywordAudit* audit = c.audit ? &c.audit->keywords[k] : nullptr;
        c.keyword_failures.push_back(check_keyword(*budget_, keywords[k], c.outcome(k), audit));
        failed = failed || !c.keyword_failures.back().empty();
    }
    if (failed) c.status = worse(c.status, kBudgetFailed);
}

Checked Checker::check(const Item& item, input::Fetcher* fetcher) const {
    Checked c;
    if (item.kind == Item::Kind::Error) {
        c.status = kTrouble;
        c.error = item.error;
        return c;
    }
    const auto fail = [&](const std::string& why) {
        // Resetting drops anything measure stored before the exception, so a failed input carries
        // only its status and error.
        c = Checked{};
        c.status = kTrouble;
        c.error = "cannot check " + item.name + ": " + why;
    };
    // Running out of memory on one input, an endless one say, costs only
    // that input's result.
    try {
        input::Page page = load(item, fetcher);
        if (!page.ok) {
            c.status = kTrouble;
            c.error = std::move(page.error);
            return c;
        }
        measure(std::move(page), c);
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::length_error&) {
        fail("too large");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return c;
}

void Checker::write(std::ostream& out, const Item& item, const Checked& c, bool name_page) const {
    for (std::size_t k = 0; k < options_.keywords.size(); ++k) {
        Result r{item.name, options_.keywords[k], c.cleaned(), c.outcome(k)};
        r.fold_width = options_.audit.fold_width;
        r.fold_chinese = options_.audit.fold_chinese;
        if (options_.report) {
            r.page = &*c.audit;
            r.audit = &c.audit->keywords[k];
        }
        std::vector<const Failure*> failures;
        // The page's failures are listed with every keyword's result, ahead of that keyword's own.
        if (budget_) {
            for (const Failure& f : c.page_failures) failures.push_back(&f);
            for (const Failure& f : c.keyword_failures[k]) failures.push_back(&f);
            r.budget = &failures;
        }
        if (options_.json) {
            write_json(out, r);
        } else {
            write_plain(out, r, name_page, options_.text);
        }
    }
}

std::vector<std::string> Checker::failure_lines(const Item& item, const Checked& c) const {
    std::vector<std::string> lines;
    // Each line starts with the page name as shell_escaped gives it; page failures come first,
    // then each keyword's in keyword order.
    const std::string page = shell_escaped(item.name);
    for (const Failure& f : c.page_failures) lines.push_back(page + ": " + f.message);
    for (const std::vector<Failure>& keyword : c.keyword_failures) {
        for (const Failure& f : keyword) lines.push_back(page + ": " + f.message);
    }
    return lines;
}

}  // namespace quorvel::cli
