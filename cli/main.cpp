// quorvel-density: the keyword-density check from the command line, for
// checking many pages from a shell.
#include <getopt.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audit_options.h"
#include "decode.h"
#include "encoding.h"
#include "input.h"
#include "quorvel/auditor.h"
#include "quorvel/density.h"
#include "quorvel/report.h"
#include "report.h"

namespace {

constexpr int kComputed = 0;
constexpr int kRefused = 1;
constexpr int kTrouble = 2;

constexpr const char* kUsage =
    "Usage: quorvel-density [-k KEYWORD]... [--json] [--text] [--encoding NAME] [--max-size MB]\n"
    "                       [--report] [--range LOW:HIGH] [--top N] [--stop-words FILE]...\n"
    "                       [--fold-width] [--fold-chinese] [--html FILE] [FILE...]\n"
    "Measures how dense each KEYWORD is in the visible text of each page FILE\n"
    "(standard input when no FILE is given, or for \"-\").\n"
    "\n"
    "  -k, --keyword KEYWORD  a keyword to count; may be given several times\n"
    "                         (none: only the characters are counted)\n"
    "      --json             one JSON object per result per line\n"
    "      --text             print the cleaned text after each result\n"
    "      --encoding NAME    decode every FILE as NAME (e.g. gbk, big5, utf-8)\n"
    "                         instead of what it declares (a byte-order mark\n"
    "                         still wins)\n"
    "      --max-size MB      skip, as an error, any FILE larger than MB megabytes\n"
    "                         (of 1,000,000 bytes; no limit by default)\n"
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
    "      --html FILE        also write the audit of every page as one HTML\n"
    "                         report to FILE\n"
    "      --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "\n"
    "Exit status: 0 when every result was computed, 1 when a keyword was\n"
    "longer than a page's text, 2 on a usage error or a file that could not\n"
    "be read or decoded (the other files are still checked).\n";

struct Options {
    std::vector<std::string> keywords;
    bool json = false;
    bool text = false;
    quorvel::input::PageOptions page;
    std::vector<std::string> files;
    bool report = false;
    quorvel::audit::Options audit;
    std::optional<std::string> html;  // where the HTML report goes

    bool folding() const { return audit.fold_width || audit.fold_chinese; }
    // Whether pages are audited: for the results or for the HTML report.
    bool audited() const { return report || html; }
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

// A whole number of megabytes, at least 1.
std::optional<std::uint64_t> megabytes(const char* text) {
    std::uint64_t mb = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, mb);
    if (error != std::errc() || stop != end || mb == 0 || mb > UINT64_MAX / 1000000) return std::nullopt;
    return mb;
}

// The bytes of a string in hexadecimal, "B9 D8".
std::string hex_bytes(std::string_view s) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (!hex.empty()) hex += ' ';
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

// Keywords come in the locale's character set, as the terminal or the
// script that gave them wrote them; the check wants them in UTF-8.
std::optional<std::string> keyword_text(const std::string& given, std::string& error) {
    const char* codeset = nl_langinfo(CODESET);
    const quorvel::input::Encoding& encoding = quorvel::input::locale_encoding(codeset);
    quorvel::input::Decoded d = quorvel::input::decode(given, encoding);
    if (d.ok) return std::move(d.text);
    error = "the keyword with the bytes " + hex_bytes(given) + " does not decode as " + std::string(encoding.name) +
            " (the locale's character set is " + codeset + ")";
    return std::nullopt;
}

// Writes `bytes` to the file at `path`, replacing what is there; false with
// the system's reason when it cannot.
bool write_file(const std::string& path, std::string_view bytes, std::string& why) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (out) return true;
    why = errno != 0 ? std::strerror(errno) : "write error";
    return false;
}

void report(const std::string& why) {
    std::cout.flush();
    std::cerr << "quorvel-density: " << why << '\n';
}

// Writes one result, as JSON or as plain text; returns the exit status it
// calls for.
int write_result(const Options& opt, quorvel::cli::Result r, bool prefix) {
    r.fold_width = opt.audit.fold_width;
    r.fold_chinese = opt.audit.fold_chinese;
    if (opt.json) {
        quorvel::cli::write_json(std::cout, r);
    } else {
        quorvel::cli::write_plain(std::cout, r, prefix, opt.text);
    }
    return r.outcome.refused ? kRefused : kComputed;
}

// Checks one page against every keyword and writes the results; returns the
// exit status it calls for. `auditor` is there when the options ask for the
// audit or for variant folding; `html` when they ask for the HTML report,
// which gets the page's audit.
int check_page(const Options& opt, const quorvel::audit::Auditor* auditor, quorvel::report::PageList* html,
               const std::string& file, bool prefix) {
    quorvel::input::Page page = quorvel::input::load_page(file, opt.page);
    if (!page.ok) {
        report(page.error);
        return kTrouble;
    }
    int status = kComputed;
    if (opt.audited()) {
        quorvel::audit::PageAudit audit = auditor->audit(std::move(page.text), opt.keywords, opt.audit);
        for (const quorvel::audit::KeywordAudit& k : audit.keywords) {
            quorvel::cli::Result r{file, k.keyword, audit.cleaned, k.outcome};
            if (opt.report) {
                r.page = &audit;
                r.audit = &k;
            }
            status = std::max(status, write_result(opt, r, prefix));
        }
        if (html) html->add(file, std::string(page.encoding->name), std::move(audit));
        return status;
    }
    const std::string text = quorvel::clean(std::move(page.text));
    for (const std::string& keyword : opt.keywords) {
        const quorvel::Outcome outcome =
            opt.folding() ? auditor->measure(text, keyword, opt.audit) : quorvel::measure(text, keyword);
        status = std::max(status, write_result(opt, {file, keyword, text, outcome}, prefix));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    quorvel::input::hold_standard_streams();
    // Only the character set: messages and numbers stay as they are.
    std::setlocale(LC_CTYPE, "");
    std::ios::sync_with_stdio(false);
    enum {
        kJson = 256, kText, kEncoding, kMaxSize, kHelp, kVersion,
        kReport, kRange, kTop, kStopWords, kFoldWidth, kFoldChinese, kHtml
    };
    static const option kLong[] = {
        {"keyword", required_argument, nullptr, 'k'},
        {"json", no_argument, nullptr, kJson},
        {"text", no_argument, nullptr, kText},
        {"encoding", required_argument, nullptr, kEncoding},
        {"max-size", required_argument, nullptr, kMaxSize},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {"report", no_argument, nullptr, kReport},
        {"range", required_argument, nullptr, kRange},
        {"top", required_argument, nullptr, kTop},
        {"stop-words", required_argument, nullptr, kStopWords},
        {"fold-width", no_argument, nullptr, kFoldWidth},
        {"fold-chinese", no_argument, nullptr, kFoldChinese},
        {"html", required_argument, nullptr, kHtml},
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
                opt.page.encoding = quorvel::input::encoding_for_label(optarg);
                if (!opt.page.encoding) return usage_error("unknown encoding '" + std::string(optarg) + "'");
                if (opt.page.encoding->decoder == quorvel::input::Decoder::None) {
                    return usage_error("the encoding '" + std::string(optarg) +
                                       "' cannot be decoded (browsers show no text for it)");
                }
                break;
            }
            case kMaxSize: {
                const auto mb = megabytes(optarg);
                if (!mb) {
                    return usage_error("option '--max-size' needs a whole number of megabytes, not '" +
                                       std::string(optarg) + "'");
                }
                opt.page.max_size_mb = *mb;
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
            case kHtml: opt.html = optarg; break;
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
    for (std::string& keyword : opt.keywords) {
        std::string why;
        std::optional<std::string> text = keyword_text(keyword, why);
        if (!text) return usage_error(why);
        keyword = std::move(*text);
    }
    for (int i = optind; i < argc; ++i) opt.files.emplace_back(argv[i]);
    if (opt.files.empty()) opt.files.emplace_back("-");
    if (opt.keywords.empty()) opt.keywords.emplace_back();

    // The audit, and the lexicons and tables it reads, only when asked for;
    // they are loaded once, before any page.
    std::optional<quorvel::audit::Auditor> auditor;
    if (opt.audited() || opt.folding()) {
        try {
            auditor.emplace().prepare(opt.audit, opt.audited());
        } catch (const quorvel::audit::LoadError& e) {
            std::cerr << "quorvel-density: " << e.what() << '\n';
            return kTrouble;
        }
    }

    int status = kComputed;
    const bool prefix = opt.files.size() > 1;
    quorvel::report::PageList html;
    for (const std::string& file : opt.files) {
        int checked = kTrouble;
        // Running out of memory on one input, an endless one say, costs only
        // that input's result.
        try {
            checked = check_page(opt, auditor ? &*auditor : nullptr, opt.html ? &html : nullptr, file, prefix);
        } catch (const std::bad_alloc&) {
            report("cannot check " + file + ": out of memory");
        } catch (const std::length_error&) {
            report("cannot check " + file + ": too large");
        } catch (const std::exception& e) {
            report("cannot check " + file + ": " + e.what());
        }
        status = std::max(status, checked);
    }
    std::cout.flush();
    if (!std::cout) {
        std::perror("quorvel-density: cannot write the results");
        return kTrouble;
    }
    if (opt.html) {
        std::string why;
        if (!write_file(*opt.html, html.render(opt.audit), why)) {
            report("cannot write " + *opt.html + ": " + why);
            return kTrouble;
        }
    }
    return status;
}
