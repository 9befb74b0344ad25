// quorvel-density: the keyword-density check from the command line, for
// checking many pages from a shell: files, folders, addresses and sitemaps,
// on every core.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "budget.h"
#include "check.h"
#include "fetch.h"
#include "input.h"
#include "options.h"
#include "progress.h"
#include "quorvel/auditor.h"
#include "quorvel/report.h"
#include "schedule.h"
#include "sources.h"
#include "status.h"
#include "whole_file.h"

namespace {

using namespace quorvel::cli;

// The cores this process may run on.
unsigned cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

// Inputs taken ahead of the next result to write, per job: enough to keep
// every job busy behind one slow input, few enough that the results held at
// once stay few.
constexpr std::size_t kWindowPerJob = 8;

int run(int argc, char** argv) {
    quorvel::input::hold_standard_streams();
    // Only the character set: messages and numbers stay as they are.
    std::setlocale(LC_CTYPE, "");
    std::ios::sync_with_stdio(false);
    Parsed parsed = parse_options(argc, argv);
    if (!parsed.options) return parsed.exit_status;
    Options& opt = *parsed.options;

    std::optional<Budget> budget;
    if (opt.budget) {
        std::string error;
        budget = read_budget(*opt.budget, error);
        if (!budget) return usage_error(error);
        if (!add_budget_keywords(*budget, opt.keywords, error)) {
            return usage_error("budget '" + *opt.budget + "' " + error);
        }
    }
    if (opt.keywords.empty()) opt.keywords.emplace_back();

    // The report's new file is made before any page is read, so that a
    // report that cannot be written is told at once, not after every page;
    // it takes the report's name at the end, and goes if the run fails.
    std::optional<quorvel::output::WholeFile> report;
    if (opt.html) {
        std::string why;
        if (!report.emplace().open(*opt.html, why)) {
            std::cerr << "quorvel-density: cannot write " << *opt.html << ": " << why << '\n';
            return kTrouble;
        }
    }

    // The audit, and the lexicons and tables it reads, only when asked for;
    // they are loaded once, before any page.
    std::optional<quorvel::audit::Auditor> auditor;
    const Budget* budget_ptr = budget ? &*budget : nullptr;
    if (Checker::needs_auditor(opt, budget_ptr)) {
        try {
            auditor.emplace().prepare(opt.audit, Checker::audits(opt, budget_ptr));
        } catch (const quorvel::audit::LoadError& e) {
            std::cerr << "quorvel-density: " << e.what() << '\n';
            return kTrouble;
        }
    }

    const unsigned jobs = opt.jobs > 0 ? opt.jobs : cores();
    std::optional<Lister> lister;
    // Each job fetches with a handle of its own, made here, before any
    // thread starts.
    std::vector<std::unique_ptr<quorvel::input::Fetcher>> fetchers;
    try {
        lister.emplace(opt, jobs);
        if (lister->addresses()) {
            for (unsigned j = 0; j < jobs; ++j) fetchers.push_back(std::make_unique<quorvel::input::Fetcher>());
        }
    } catch (const std::exception& e) {
        // libcurl that cannot be set up, or no memory for the list.
        std::cerr << "quorvel-density: cannot list the inputs: " << e.what() << '\n';
        return kTrouble;
    }
    // A folder walked with -r may list the report's new file; it is no page.
    if (report) lister->leave_out([&](const std::string& path) { return report->is_new_file(path); });

    const Checker checker(opt, auditor ? &*auditor : nullptr, budget_ptr);
    Progress progress([&] { return lister->listing(); }, !opt.quiet && ::isatty(STDERR_FILENO) == 1);
    const auto complain = [&](const std::string& line, bool with_name) {
        std::cout.flush();
        progress.hide();
        std::cerr << (with_name ? "quorvel-density: " : "") << line << '\n';
    };
    int status = kComputed;
    // The HTML report holds every page's audit until the end.
    quorvel::report::PageList html;
    const Steps<Item, Checked> steps{
        [&] { return lister->next(); }, [&] { return lister->buffered(); },
        // Files are CPU work; addresses mostly wait on the network.
        [](const Item& item) { return item.kind == Item::Kind::Address; },
        [&](const Item& item, unsigned worker) {
            return checker.check(item, fetchers.empty() ? nullptr : fetchers[worker].get());
        },
        [&](const Item& item, Checked& c) {
            if (!c.error.empty()) {
                complain(c.error, true);
            } else {
                progress.before_results();
                checker.write(std::cout, item, c, lister->name_pages());
                for (const std::string& line : checker.failure_lines(item, c)) complain(line, false);
                if (opt.html) html.add(item.name, std::string(c.encoding->name), std::move(*c.audit));
            }
            status = worse(status, c.status);
            progress.advance();
        },
        // While the next result is slow to come, those written so far are
        // shown.
        [&] {
            std::cout.flush();
            progress.tick();
        }};
    run_in_order(steps, Limits{jobs, kWindowPerJob * jobs, cores()});
    progress.hide();
    std::cout.flush();
    if (!std::cout) {
        std::perror("quorvel-density: cannot write the results");
        return kTrouble;
    }
    if (report) {
        std::string why;
        if (!report->write(html.render(opt.audit), why) || !report->commit(why)) {
            complain("cannot write " + *opt.html + ": " + why, true);
            return kTrouble;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever goes wrong is the program's own error, said in one line, and
    // the report's new file is removed on the way out.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "quorvel-density: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "quorvel-density: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "quorvel-density: unexpected error\n";
    }
    return kTrouble;
}
