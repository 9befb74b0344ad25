// quorvel-density: the keyword-density check from the command line, for
// checking many pages from a shell.
#include <getopt.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "audit_options.h"
#include "encoding.h"
#include "input.h"
#include "quorvel/auditor.h"
#include "quorvel/density.h"
#include "report.h"

namespace {

constexpr int kComputed = 0;
constexpr int kRefused = 1;
constexpr int kTrouble = 2;

constexpr const char* kUsage =
    "Usage: quorvel-density [-k KEYWORD]... [--json] [--text] [--encoding NAME]\n"
    "                       [--report] [--range LOW:HIGH] [--top N] [--stop-words FILE]...\n"
    "                       [--fold-width] [--fold-chinese] [FILE...]\n"
    "Measures how dense each KEYWORD is in the visible text of each page FILE\n"
    "(standard input when no FILE is given, or for \"-\").\n"
    "\n"
    "  -k, --keyword KEYWORD  a keyword to count; may be given several times\n"
    "                         (none: only the characters are counted)\n"
    "      --json             one JSON object per result per line\n"
    "      --text             print the cleaned text after each result\n"
    "      --encoding NAME    decode every FILE as NAME (e.g. gbk, big5, utf-8)\n"
    "                         instead of what it declares\n"
    "      --report           add the page audit to each result: the density\n"
    "                         band, the keyword in each region of the page,\n"
    "                         whole words, spread, leading terms and phrases\n"
    "      --range LOW:HIGH   the density band in percent (default 2:8)\n"
    "      --top N            how many leading terms and phrases (default 10)\n"
    "      --stop-words FILE  words to leave out of the leading terms, one a\n"
    "                         line, beside the built-in lists; may be repeated\n"
    "      --fold-width       full-width and half-width forms match (ＳＥＯ, SEO)\n"
    "      --fold-chinese     Traditional and Simplified Chinese match\n"
    "                         (關鍵字, 关键字)\n"
    "      --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "\n"
    "Exit status: 0 when every result was computed, 1 when a keyword was\n"
    "longer than a page's text, 2 on a usage error or a file that could not\n"
    "be read or decoded.\n";

struct Options {
    std::vector<std::string> keywords;
    bool json = false;
    bool text = false;
    std::optional<std::string_view> encoding;
    std::vector<std::string> files;
    bool report = false;
    quorvel::audit::Options audit;

    bool folding() const { return audit.fold_width || audit.fold_chinese; }
};

// The option getopt_long just stopped at: a short one by its letter, a long
// one as it was written.
std::string option_name(char** argv, int short_option) {
    const std::string word = argv[optind - 1];
    if (word.rfind("--", 0) == 0) return word.substr(0, word.find('='));
    return std::string("-") + static_cast<char>(short_option);
}

int usage_error(const std::string& why) {
    std::cerr << "quorvel-density: " << why << "\nTry 'quorvel-density --help' for more information.\n";
    return kTrouble;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    enum { kJson = 256, kText, kEncoding, kHelp, kVersion, kReport, kRange, kTop, kStopWords, kFoldWidth, kFoldChinese };
    static const option kLong[] = {
        {"keyword", required_argument, nullptr, 'k'},
        {"json", no_argument, nullptr, kJson},
        {"text", no_argument, nullptr, kText},
        {"encoding", required_argument, nullptr, kEncoding},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {"report", no_argument, nullptr, kReport},
        {"range", required_argument, nullptr, kRange},
        {"top", required_argument, nullptr, kTop},
        {"stop-words", required_argument, nullptr, kStopWords},
        {"fold-width", no_argument, nullptr, kFoldWidth},
        {"fold-chinese", no_argument, nullptr, kFoldChinese},
        {nullptr, 0, nullptr, 0},
    };
    Options opt;
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":k:", kLong, nullptr);
        if (c == -1) break;
        switch (c) {
            case 'k': opt.keywords.emplace_back(optarg); break;
            case kJson: opt.json = true; break;
            case kText: opt.text = true; break;
            case kEncoding: {
                const auto enc = quorvel::cli::encoding_for_label(optarg);
                if (!enc) return usage_error("unknown encoding '" + std::string(optarg) + "'");
                opt.encoding = *enc;
                break;
            }
            case kReport: opt.report = true; break;
            case kRange: {
                std::string why;
                const auto band = quorvel::cli::parse_band(optarg, why);
                if (!band) return usage_error("invalid --range '" + std::string(optarg) + "': " + why);
                opt.audit.band = *band;
                break;
            }
            case kTop: {
                const auto top = quorvel::cli::parse_count(optarg);
                if (!top) {
                    return usage_error("invalid --top '" + std::string(optarg) +
                                       "': expected a whole number of 0 or more");
                }
                opt.audit.top = *top;
                break;
            }
            case kStopWords: {
                std::string error;
                if (!quorvel::cli::read_stop_words(optarg, opt.audit.stop_words, error)) return usage_error(error);
                break;
            }
            case kFoldWidth: opt.audit.fold_width = true; break;
            case kFoldChinese: opt.audit.fold_chinese = true; break;
            case kHelp: std::cout << kUsage; return kComputed;
            case kVersion: std::cout << "quorvel-density " << QUORVEL_VERSION << '\n'; return kComputed;
            case ':': return usage_error("option '" + option_name(argv, optopt) + "' needs an argument");
            default: {
                const std::string name = option_name(argv, optopt);
                for (const option* o = kLong; o->name; ++o) {
                    if (name == std::string("--") + o->name) {
                        return usage_error("option '" + name + "' takes no argument");
                    }
                }
                return usage_error("unknown option '" + name + "'");
            }
        }
    }
    for (int i = optind; i < argc; ++i) opt.files.emplace_back(argv[i]);
    if (opt.files.empty()) opt.files.emplace_back("-");
    if (opt.keywords.empty()) opt.keywords.emplace_back();

    // The audit, and the lexicons and tables it reads, only when asked for;
    // they are loaded once, before any page.
    std::optional<quorvel::audit::Auditor> auditor;
    if (opt.report || opt.folding()) {
        try {
            auditor.emplace().prepare(opt.audit, opt.report);
        } catch (const quorvel::audit::LoadError& e) {
            std::cerr << "quorvel-density: " << e.what() << '\n';
            return kTrouble;
        }
    }

    int status = kComputed;
    const bool prefix = opt.files.size() > 1;
    const auto write = [&](quorvel::cli::Result r) {
        r.fold_width = opt.audit.fold_width;
        r.fold_chinese = opt.audit.fold_chinese;
        if (opt.json) {
            quorvel::cli::write_json(std::cout, r);
        } else {
            quorvel::cli::write_plain(std::cout, r, prefix, opt.text);
        }
        if (r.outcome.refused && status == kComputed) status = kRefused;
    };
    for (const std::string& file : opt.files) {
        quorvel::cli::Page page = quorvel::cli::load_page(file, opt.encoding);
        if (!page.ok) {
            std::cout.flush();
            std::cerr << "quorvel-density: " << page.error << '\n';
            status = kTrouble;
            continue;
        }
        if (opt.report) {
            quorvel::audit::PageAudit audit;
            try {
                audit = auditor->audit(std::move(page.text), opt.keywords, opt.audit);
            } catch (const std::exception& e) {
                std::cout.flush();
                std::cerr << "quorvel-density: " << file << ": " << e.what() << '\n';
                status = kTrouble;
                continue;
            }
            for (const quorvel::audit::KeywordAudit& k : audit.keywords) {
                write({file, k.keyword, audit.cleaned, k.outcome, false, false, &audit, &k});
            }
            continue;
        }
        const std::string text = quorvel::clean(std::move(page.text));
        for (const std::string& keyword : opt.keywords) {
            const quorvel::Outcome outcome =
                opt.folding() ? auditor->measure(text, keyword, opt.audit) : quorvel::measure(text, keyword);
            write({file, keyword, text, outcome});
        }
    }
    std::cout.flush();
    if (!std::cout) {
        std::perror("quorvel-density: cannot write the results");
        return kTrouble;
    }
    return status;
}
