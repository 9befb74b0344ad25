/*
 * Turns the command line into Options with getopt_long, checking each option's value as it comes
 * and stopping at the first bad one with a usage error. Page arguments, "-" and --sitemap go into
 * one ordered sources list. Stop-word files are read during the loop, while keywords are converted
 * from the locale's character set to UTF-8 only after it, using the LC_CTYPE locale the caller has
 * set. A Parsed with no options carries the exit status for main to return after --help, --version
 * or an error. The help text takes its defaults from default-constructed audit and fetch options.
 */
#include "options.h"

#include <getopt.h>
#include <langinfo.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "audit_options.h"
#include "decode.h"
#include "encoding.h"
#include "status.h"

namespace quorvel::cli {
namespace {

// The help text; {band}, {top}, {fetch_max} and {timeout} stand for the
// defaults, which are filled in from where they are set.
constexpr const char* kUsage =
    "Usage: quorvel-density [-k KEYWORD]... [--json] [--text] [--encoding NAME] [--max-size MB]\n"
    "                       [--report] [--range LOW:HIGH] [--top N] [--stop-words FILE]...\n"
    "                       [--fold-width] [--fold-chinese] [--html FILE] [--budget FILE]\n"
    "                       [-r|-R] [--include GLOB]... [--sitemap ADDRESS|FILE]...\n"
    "                       [-j N] [--timeout SECONDS] [--quiet] [FILE|FOLDER|ADDRESS...]\n"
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
    "                         (of 1,000,000 bytes; no limit by default, {fetch_max} for\n"
    "                         addresses and sitemaps)\n"
    "      --report           add the page audit to each result: the density\n"
    "                         band, the keyword in each region of the page,\n"
    "                         whole words, spread, leading terms and phrases\n"
    "      --range LOW:HIGH   the density band in percent (default {band})\n"
    "      --top N            how many leading terms and phrases (default {top})\n"
    "      --stop-words FILE  words to leave out of the leading terms, one a\n"
    "                         line, beside the built-in lists; may be repeated\n"
    "      --fold-width       full-width and half-width forms match (ＳＥＯ, SEO)\n"
    "      --fold-chinese     Traditional and Simplified Chinese match\n"
    "                         (關鍵字, 关键字)\n"
    "      --html FILE        also write the audit of every page as one HTML\n"
    "                         report to FILE, whole or not at all\n"
    "      --budget FILE      check every page against the assertions in FILE\n"
    "                         (JSON: keywords, density, require, min_characters);\n"
    "                         each failed one is a line on standard error\n"
    "  -r, --recursive        check the pages in each FOLDER and the folders\n"
    "                         under it (*.html, *.htm, *.xhtml, *.shtml),\n"
    "                         skipping the symbolic links met on the way\n"
    "  -R, --dereference-recursive  the same, following every symbolic link\n"
    "      --include GLOB     with -r or -R, also files whose name matches GLOB;\n"
    "                         may be given several times\n"
    "      --sitemap ADDRESS|FILE  check every page a sitemap or sitemap index\n"
    "                         lists (gzip'd or not); may be given several times\n"
    "  -j, --jobs N           check N inputs at a time (files no more than one\n"
    "                         per core), fetching at most N pages and N\n"
    "                         sitemaps at a time (default: one per core)\n"
    "      --timeout SECONDS  give up on an address after SECONDS (default {timeout})\n"
    "      --quiet            no progress line on a terminal\n"
    "      --help             print this help and exit\n"
    "      --version          print the version and exit\n"
    "\n"
    "Exit status: 0 when every result was computed, 1 when a keyword was\n"
    "longer than a page's text, 3 when a page failed an assertion of --budget,\n"
    "2 on a usage error or an input that could not be read, fetched or\n"
    "decoded (the other inputs are still checked). Of several, 2 wins over 3,\n"
    "and 3 over 1.\n"
    "\n"
    "The manual page, quorvel-density(1), tells the rest.\n";

// A default as the help writes it: 30, 2.5.
std::string default_number(double v) {
    // %g prints up to six significant digits without trailing zeros: 30 gives "30", 2.5 gives
    // "2.5".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string usage() {
    const audit::Options audit;
    const input::FetchOptions fetch;
    std::string text = kUsage;
    const auto fill = [&text](const std::string& name, const std::string& value) {
        // Only the first occurrence is replaced; each placeholder appears once in kUsage, and one
        // that is missing leaves the text unchanged.
        const std::size_t at = text.find(name);
        if (at != std::string::npos) text.replace(at, name.size(), value);
    };
    fill("{band}", default_number(audit.band.low) + ":" + default_number(audit.band.high));
    fill("{top}", std::to_string(audit.top));
    fill("{fetch_max}", std::to_string(fetch.max_size_mb));
    fill("{timeout}", default_number(fetch.timeout_seconds));
    return text;
}

// The option getopt_long just stopped at: a short one by its letter, a long
// one as it was written.
std::string option_name(char** argv, int short_option) {
    // getopt_long has advanced optind past the word it stopped at. A long option is cut at '=', so
    // "--top=x" gives "--top"; otherwise the letter getopt reported is used, as with "-j".
    const std::string word = argv[optind - 1];
    if (word.rfind("--", 0) == 0) return word.substr(0, word.find('='));
    return std::string("-") + static_cast<char>(short_option);
}

// A whole number of megabytes, at least 1.
std::optional<std::uint64_t> megabytes(const char* text) {
    std::uint64_t mb = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, mb);
    // from_chars takes digits only, so "+5" and " 5" fail to parse, and "1.5" and "5MB" stop short
    // of the end. 0 is refused, and the upper limit keeps mb × 1,000,000 bytes within uint64_t.
    if (error != std::errc() || stop != end || mb == 0 || mb > UINT64_MAX / 1000000) return std::nullopt;
    return mb;
}

// A number of jobs, 1 to 1024.
std::optional<unsigned> jobs(const char* text) {
    unsigned n = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, n);
    // Parsed by the same rules as megabytes; 0 and anything above 1024 are refused.
    if (error != std::errc() || stop != end || n == 0 || n > 1024) return std::nullopt;
    return n;
}

// A number of seconds above 0, at most a day: "30", "0.5".
std::optional<double> seconds(const char* text) {
    double s = 0;
    const char* end = text + std::strlen(text);
    // chars_format::fixed refuses exponents such as "1e3"; the range runs from 0.001 to 86400, so
    // "0" and "0.0001" fail, and the isfinite test stops "inf" and "nan".
    const auto [stop, error] = std::from_chars(text, end, s, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !std::isfinite(s) || s < 0.001 || s > 86400) return std::nullopt;
    return s;
}

// The bytes of a string in hexadecimal, "B9 D8".
std::string hex_bytes(std::string_view s) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Each byte is taken as unsigned, so bytes above 0x7F index kDigits correctly, and becomes two
    // uppercase digits, high half first, separated by single spaces.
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
    // nl_langinfo(CODESET) names the character set of the current LC_CTYPE locale; locale_encoding
    // maps it to an input::Encoding, and a keyword that fails to decode is reported by its raw
    // bytes.
    const char* codeset = nl_langinfo(CODESET);
    const input::Encoding& encoding = input::locale_encoding(codeset);
    input::Decoded d = input::decode(given, encoding);
    if (d.ok) return std::move(d.text);
    error = "the keyword with the bytes " + hex_bytes(given) + " does not decode as " + std::string(encoding.name) +
            " (the locale's character set is " + codeset + ")";
    return std::nullopt;
}

Parsed done(int status) { return Parsed{std::nullopt, status}; }

}  // namespace

// Returns kTrouble so callers can return it directly or pass it to done().
int usage_error(const std::string& why) {
    std::cerr << "quorvel-density: " << why << "\nTry 'quorvel-density --help' for more information.\n";
    return kTrouble;
}

// Option files such as the budget are read whole, with kOptionFileMaxMb passed to read_all as the
// size limit.
bool read_option_file(const std::string& path, std::string& bytes, std::string& why) {
    return input::read_all(path, bytes, why, kOptionFileMaxMb);
}

Parsed parse_options(int argc, char** argv) {
    // Long-only options get codes from 256 up, above any char value, so they cannot clash with the
    // short letters k, r, R and j.
    enum {
        kJson = 256, kText, kEncoding, kMaxSize, kHelp, kVersion,
        kReport, kRange, kTop, kStopWords, kFoldWidth, kFoldChinese,
        kHtml, kInclude, kSitemap, kTimeout, kQuiet, kBudget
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
        {"recursive", no_argument, nullptr, 'r'},
        {"dereference-recursive", no_argument, nullptr, 'R'},
        {"include", required_argument, nullptr, kInclude},
        {"sitemap", required_argument, nullptr, kSitemap},
        {"jobs", required_argument, nullptr, 'j'},
        {"timeout", required_argument, nullptr, kTimeout},
        {"quiet", no_argument, nullptr, kQuiet},
        {"budget", required_argument, nullptr, kBudget},
        {nullptr, 0, nullptr, 0},
    };
    Options opt;
    // opterr = 0 silences getopt's own messages; the ':' in the option string makes a missing
    // argument come back as ':' rather than '?', so both cases are reported below in this
    // program's words.
    opterr = 0;
    bool any_page_argument = false;
    for (;;) {
        // "-" first: arguments that are not options come back in their
        // place (as 1), so that they and --sitemap keep their order.
        const int c = getopt_long(argc, argv, "-:k:rRj:", kLong, nullptr);
        if (c == -1) break;
        switch (c) {
            case 1:
                opt.sources.push_back({Source::Kind::Argument, optarg});
                any_page_argument = true;
                break;
            case 'k': opt.keywords.emplace_back(optarg); break;
            case kJson: opt.json = true; break;
            case kText: opt.text = true; break;
            case kEncoding: {
                // encoding_for_label gives null for an unknown label; an encoding that is known
                // but has no decoder is refused separately.
                opt.page.encoding = input::encoding_for_label(optarg);
                if (!opt.page.encoding) return done(usage_error("unknown encoding '" + std::string(optarg) + "'"));
                if (opt.page.encoding->decoder == input::Decoder::None) {
                    return done(usage_error("the encoding '" + std::string(optarg) +
                                            "' cannot be decoded (browsers show no text for it)"));
                }
                break;
            }
            case kMaxSize: {
                const auto mb = megabytes(optarg);
                if (!mb) {
                    return done(usage_error("option '--max-size' needs a whole number of megabytes, not '" +
                                            std::string(optarg) + "'"));
                }
                // The one limit applies to files and to fetched pages and sitemaps alike; without
                // --max-size the fetch options keep their own default.
                opt.page.max_size_mb = *mb;
                opt.page.fetch.max_size_mb = *mb;
                break;
            }
            case kReport: opt.report = true; break;
            case kRange: {
                std::string why;
                // parse_band fills `why` with what is wrong, which is appended to the message.
                const auto band = parse_band(optarg, why);
                if (!band) return done(usage_error("invalid --range '" + std::string(optarg) + "': " + why));
                opt.audit.band = *band;
                break;
            }
            case kTop: {
                const auto top = parse_count(optarg);
                if (!top) {
                    return done(usage_error("invalid --top '" + std::string(optarg) +
                                            "': expected a whole number of 0 or more"));
                }
                opt.audit.top = *top;
                break;
            }
            case kStopWords: {
                std::string error;
                // The file is read as soon as the option is met, and its words are appended after
                // those of earlier --stop-words files; a file that cannot be read ends the parse.
                if (!read_stop_words(optarg, opt.audit.stop_words, error)) return done(usage_error(error));
                break;
            }
            case kFoldWidth: opt.audit.fold_width = true; break;
            case kFoldChinese: opt.audit.fold_chinese = true; break;
            case kHtml: opt.html = optarg; break;
            case 'r': opt.recursive = true; break;
            // As with GNU grep, -R wins over -r, whatever their order.
            case 'R':
                opt.recursive = true;
                opt.links = input::Links::Follow;
                break;
            case kInclude: opt.include.emplace_back(optarg); break;
            // Sitemaps share the sources list with page arguments, so the command line's order is
            // kept.
            case kSitemap: opt.sources.push_back({Source::Kind::Sitemap, optarg}); break;
            case 'j': {
                const auto n = jobs(optarg);
                if (!n) {
                    return done(usage_error("option '--jobs' needs a whole number from 1 to 1024, not '" +
                                            std::string(optarg) + "'"));
                }
                opt.jobs = *n;
                break;
            }
            case kTimeout: {
                const auto s = seconds(optarg);
                if (!s) {
                    return done(usage_error("option '--timeout' needs a number of seconds from 0.001 to 86400, not '" +
                                            std::string(optarg) + "'"));
                }
                opt.page.fetch.timeout_seconds = *s;
                break;
            }
            case kQuiet: opt.quiet = true; break;
            case kBudget: opt.budget = optarg; break;
            // Help and version print on standard output and end the parse with no options, so main
            // returns kComputed without checking any page.
            case kHelp: std::cout << usage(); return done(kComputed);
            case kVersion: std::cout << "quorvel-density " << QUORVEL_VERSION << '\n'; return done(kComputed);
            // Reached for a missing argument because of the ':' in the option string; optopt holds
            // the option's letter or code.
            case ':': return done(usage_error("option '" + option_name(argv, optopt) + "' needs an argument"));
            // getopt_long returns '?' both for an unknown option and for a long option given an
            // argument it does not take, as in "--json=1"; matching the cut name against kLong
            // tells the two apart.
            default: {
                const std::string name = option_name(argv, optopt);
                for (const option* o = kLong; o->name; ++o) {
                    if (name == std::string("--") + o->name) {
                        return done(usage_error("option '" + name + "' takes no argument"));
                    }
                }
                return done(usage_error("unknown option '" + name + "'"));
            }
        }
    }
    // What follows "--" is pages, whatever it looks like.
    for (int i = optind; i < argc; ++i) {
        opt.sources.push_back({Source::Kind::Argument, argv[i]});
        any_page_argument = true;
    }
    // Keywords are converted only after every option is read; the first one that does not decode
    // ends the parse, with its bytes in the message.
    for (std::string& keyword : opt.keywords) {
        std::string why;
        std::optional<std::string> text = keyword_text(keyword, why);
        if (!text) return done(usage_error(why));
        keyword = std::move(*text);
    }
    // Standard input only when no page is named any other way.
    if (!any_page_argument && opt.sources.empty()) opt.sources.push_back({Source::Kind::Argument, "-"});
    // Checked after the loop, so --include works the same before or after -r; -R also sets
    // recursive.
    if (!opt.include.empty() && !opt.recursive) {
        return done(usage_error("option '--include' is for folders, and needs '-r'"));
    }
    return Parsed{std::move(opt), kComputed};
}

}  // namespace quorvel::cli
