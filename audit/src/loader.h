// Loading what the audit reads from files: friso's lexicon and OpenCC's
// table of Chinese variants. This is the one part of the audit that touches
// the file system; the rest takes what is loaded here as read-only input.
#ifndef QUORVEL_AUDIT_LOADER_H
#define QUORVEL_AUDIT_LOADER_H

#include "friso_c.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace quorvel::audit {

// friso's dictionary, its words and stop words, with the settings every
// segmentation uses. Read-only once loaded: threads share it, each with its
// own task.
class Lexicon {
public:
    Lexicon(friso_t friso, friso_config_t config) : friso_(friso), config_(config) {}
    ~Lexicon();
    Lexicon(const Lexicon&) = delete;
    Lexicon& operator=(const Lexicon&) = delete;

    friso_t friso() const { return friso_; }
    friso_config_t config() const { return config_; }

    // Whether friso's stop-word list holds the word (lower case, as the
    // list has it).
    bool is_stop_word(const char* word) const;

private:
    friso_t friso_;
    friso_config_t config_;
};

// Loads friso's lexicon from its folder (the one holding friso.lex.ini).
// Throws LoadError naming the file when it cannot be read or holds no words.
std::unique_ptr<const Lexicon> load_lexicon(const std::string& folder);

// Characters and the character each folds to.
using CharMap = std::unordered_map<char32_t, char32_t>;

// Loads OpenCC's table of Traditional characters, keeping each that has a
// Simplified form of one character of the same UTF-16 length (the table's
// first choice where it gives several). Throws LoadError naming the file.
CharMap load_chinese_variants(const std::string& file);

}  // namespace quorvel::audit

#endif
