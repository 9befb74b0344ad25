// Loading what the audit reads from files: the dictionary of Chinese words,
// the lists of stop words and OpenCC's table of Chinese variants. This is
// the one part of the audit that touches the file system; the rest takes
// what is loaded here as read-only input.
#ifndef QUORVEL_AUDIT_LOADER_H
#define QUORVEL_AUDIT_LOADER_H

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dictionary.h"
#include "quorvel/auditor.h"

namespace quorvel::audit {

// Characters and the character each folds to.
using CharMap = std::unordered_map<char32_t, char32_t>;

// The words the segmenter knows, with how often each is written, the
// Simplified form of each Traditional character, and the words that never
// lead a page. Read-only once loaded: threads share it, each with its own
// segmenter.
class Lexicon {
public:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using WordSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

    // `simplified`: Traditional characters and their Simplified forms (the
    // table load_chinese_variants gives); those outside the BMP are left out.
    Lexicon(WordDictionary words, WordSet stop_words, const CharMap& simplified = {});

    const WordDictionary& words() const { return words_; }

    // The Simplified form of a character, or the character itself.
    char32_t simplified(char32_t c) const { return c < simplified_.size() ? simplified_[c] : c; }

    // Whether a word (case-folded, as the lists have it) is a stop word:
    // an English one from friso-dict's list or a Chinese function word.
    bool is_stop_word(std::string_view word) const { return stop_words_.contains(word); }

private:
    WordDictionary words_;
    WordSet stop_words_;
    std::vector<char16_t> simplified_;  // by BMP code point
};

// Loads the dictionary and both lists named in `files`, beside the table of
// Traditional characters already loaded. Throws LoadError naming the file
// when one cannot be read or holds no words.
std::unique_ptr<const Lexicon> load_lexicon(const DataFiles& files, const CharMap& simplified);

// The words of a list: separated by white space, lines starting with # left
// out.
void add_listed_words(std::string_view text, Lexicon::WordSet& out);

// Loads OpenCC's table of Traditional characters, keeping each that has a
// Simplified form of one character of the same UTF-16 length (the table's
// first choice where it gives several). Throws LoadError naming the file.
CharMap load_chinese_variants(const std::string& file);

}  // namespace quorvel::audit

#endif
