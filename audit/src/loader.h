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

#include "dictionary.h"
#include "quorvel/auditor.h"

namespace quorvel::audit {

// The words the segmenter knows, with how often each is written, and the
// words that never lead a page. Read-only once loaded: threads share it,
// each with its own segmenter.
class Lexicon {
public:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using WordSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

    Lexicon(WordDictionary words, WordSet stop_words) : words_(std::move(words)), stop_words_(std::move(stop_words)) {}

    const WordDictionary& words() const { return words_; }

    // Whether a word (case-folded, as the lists have it) is a stop word:
    // an English one from friso-dict's list or a Chinese function word.
    bool is_stop_word(std::string_view word) const { return stop_words_.contains(word); }

private:
    WordDictionary words_;
    WordSet stop_words_;
};

// Loads the dictionary and both lists named in `files`. Throws LoadError
// naming the file when one cannot be read or holds no words.
std::unique_ptr<const Lexicon> load_lexicon(const DataFiles& files);

// The words of a list: separated by white space, lines starting with # left
// out.
void add_listed_words(std::string_view text, Lexicon::WordSet& out);

// Characters and the character each folds to.
using CharMap = std::unordered_map<char32_t, char32_t>;

// Loads OpenCC's table of Traditional characters, keeping each that has a
// Simplified form of one character of the same UTF-16 length (the table's
// first choice where it gives several). Throws LoadError naming the file.
CharMap load_chinese_variants(const std::string& file);

}  // namespace quorvel::audit

#endif
