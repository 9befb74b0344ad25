// The entry point of the page audit. One Auditor serves a whole process: it
// loads the dictionary of Chinese words and the lists of stop words the
// first time an audit needs them, and OpenCC's table of Traditional and Simplified characters the first
// time an audit folds Chinese variants, then shares them read-only. Any
// number of threads may call audit() and measure() on one Auditor at once:
// each call makes its own segmentation task.
#ifndef QUORVEL_AUDITOR_H
#define QUORVEL_AUDITOR_H

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/audit.h"
#include "quorvel/density.h"

namespace quorvel::audit {

// A lexicon or table that could not be loaded; what() names the file and
// the reason.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The path of a data file installed with Quorvel: in <prefix>/share/quorvel
// beside the running program's <prefix>/bin, or for a program run from its
// build tree, the source tree's copy.
std::string installed_data_file(std::string_view name);

// Where the data an audit reads is installed (Debian's python3-jieba,
// friso-dict and libopencc-data, and Quorvel's own list).
struct DataFiles {
    // jieba's dictionary: Chinese words, each with how often it is written.
    std::string dictionary = "/usr/lib/python3/dist-packages/jieba/dict.txt";
    // friso's list of stop words: English function words, punctuation and
    // single Chinese characters.
    std::string stop_words = "/usr/share/friso/dict/UTF-8/lex-stopword.lex";
    // Quorvel's list of Chinese function words.
    std::string function_words = installed_data_file("chinese-function-words.txt");
    // OpenCC's table of Traditional characters and their Simplified forms.
    std::string chinese_variants = "/usr/share/opencc/TSCharacters.ocd2";
};

class Auditor {
public:
    explicit Auditor(DataFiles files = {});
    ~Auditor();
    Auditor(const Auditor&) = delete;
    Auditor& operator=(const Auditor&) = delete;

    // Loads now what audits and measures with these options read, so that a
    // missing file shows before any page is read. Throws LoadError.
    void prepare(const Options& options, bool for_audit) const;

    // Audits a page: `source` is the page's decoded source (UTF-8; stray
    // bytes are read as U+FFFD), `keywords` as the user gave them. Throws
    // LoadError when a lexicon or table it needs cannot be loaded.
    PageAudit audit(std::string source, const std::vector<std::string>& keywords, const Options& options) const;

    // The classic check's count of a keyword in a cleaned text, with the
    // variant folding the options ask for (none: exactly quorvel::measure).
    // Throws LoadError.
    Outcome measure(std::string_view cleaned, std::string_view keyword, const Options& options) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

}  // namespace quorvel::audit

#endif
