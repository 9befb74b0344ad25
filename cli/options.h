// The command line of quorvel-density: what it asks for, read from argv.
#ifndef QUORVEL_CLI_OPTIONS_H
#define QUORVEL_CLI_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input.h"
#include "walk.h"
#include "quorvel/audit.h"

namespace quorvel::cli {

// Where pages come from, in the order the command line gives them.
struct Source {
    enum class Kind : unsigned char {
        Argument,  // a file, a folder, an address or "-"
        Sitemap,   // --sitemap ADDRESS|FILE
    };
    Kind kind;
    std::string name;
};

struct Options {
    std::vector<std::string> keywords;  // UTF-8
    bool json = false;
    bool text = false;
    input::PageOptions page;
    std::vector<Source> sources;
    bool recursive = false;  // -r or -R
    // The symbolic links a walk meets: skipped with -r, followed with -R.
    input::Links links = input::Links::Skip;
    std::vector<std::string> include;  // --include patterns
    unsigned jobs = 0;                 // 0: one per core
    bool quiet = false;
    std::optional<std::string> budget;  // the budget file
    bool report = false;
    audit::Options audit;
    std::optional<std::string> html;  // where the HTML report goes

    bool folding() const { return audit.fold_width || audit.fold_chinese; }
    // Whether pages are audited: for the results or for the HTML report.
    bool audited() const { return report || html; }
};

// What reading the command line gave: options to run with, or an exit
// status when the program is done (after --help, --version or a usage
// error, which it has written).
struct Parsed {
    std::optional<Options> options;
    int exit_status = 0;
};

Parsed parse_options(int argc, char** argv);

// Writes a usage error as every usage error is written; returns the exit
// status for it.
int usage_error(const std::string& why);

// The most an option file (a budget, stop words) may hold: far more than
// any such file needs, and little enough that /dev/zero or a page given by
// mistake is refused at once rather than read into all of memory.
inline constexpr std::uint64_t kOptionFileMaxMb = 16;

// Reads an option file ("-": standard input) whole into `bytes`; false,
// with `why` set to the system's reason or "too large: more than 16 MB",
// when it cannot.
bool read_option_file(const std::string& path, std::string& bytes, std::string& why);

}  // namespace quorvel::cli

#endif
