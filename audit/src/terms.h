// Counting the words and the two- and three-word phrases of a page, to find
// the ones that lead it.
#ifndef QUORVEL_AUDIT_TERMS_H
#define QUORVEL_AUDIT_TERMS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "loader.h"
#include "quorvel/audit.h"
#include "segment.h"

namespace quorvel::audit {

// count × length × 1000 / characters, rounded half up, in floating point as
// the headline density is computed; 0 for a text without characters.
std::uint64_t density_tenths(std::uint64_t count, std::uint64_t length, std::uint64_t characters);

// A word counts as a term unless it is a stop word (English or a Chinese
// function word, from the lexicon's lists, or the user's), a single CJK
// character (Han, kana, Hangul) or a Latin word of one or two letters;
// numbers, punctuation and symbols never count. Words are compared by
// Unicode simple case folding. A phrase is two or three counted words in a
// row within one block, with nothing between them but white space: anything
// left out ends it, so that no phrase begins or ends with a function word. A
// phrase leads only when it is seen at least twice and is not one word
// repeated.
class TermCounter {
public:
    // The user's stop words, valid UTF-8, as the text's words are folded.
    TermCounter(const Lexicon& lexicon, const std::vector<std::string>& stop_words);

    // The words of one block of text, as the segmenter split it.
    void add(std::string_view block, const std::vector<Token>& tokens);

    // The most frequent words and phrases, at most n of each, the most
    // frequent first and those of equal count in the order they first
    // appear; their share is measured against `characters`.
    std::vector<Term> top_terms(std::size_t n, std::uint64_t characters) const;
    std::vector<Term> top_phrases(std::size_t n, std::uint64_t characters) const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    struct Word {
        std::string text;       // folded
        std::uint64_t units;    // UTF-16 length
        std::uint64_t count;
        bool counted;
    };

    // Two or three words by their numbers (kNone for the third of two),
    // with a bit for each gap that was white space.
    struct Phrase {
        std::array<std::uint32_t, 3> words;
        std::uint32_t spaced;
        bool operator==(const Phrase&) const = default;
    };

    // Phrase counts in one open-addressed table, linear probing, at most
    // three quarters full. A page has a great many distinct phrases:
    // counting one costs a probe into one flat array of small slots, where a
    // node-based map costs a bucket and a node, each likely a cache miss,
    // and several times the memory. (32 bits hold any count: a page would
    // need billions of words to pass them.)
    class PhraseTable {
    public:
        struct Slot {
            Phrase phrase{};
            std::uint32_t count = 0;  // 0: an empty slot
            std::uint32_t first = 0;  // in the order phrases first appear
        };
        void add(const Phrase& p);
        const std::vector<Slot>& slots() const { return slots_; }
        std::size_t size() const { return used_; }

    private:
        static std::size_t hash(const Phrase& p);
        std::vector<Slot> slots_ = std::vector<Slot>(1024);
        std::size_t used_ = 0;
    };

    using StringHash = Lexicon::StringHash;

    void fold(std::string_view word, std::string& out) const;
    std::uint32_t word_number(std::string_view word);
    std::string phrase_text(const Phrase& p) const;

    const Lexicon& lexicon_;
    std::unordered_set<std::string, StringHash, std::equal_to<>> stop_words_;
    std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> numbers_;
    std::vector<Word> words_;
    PhraseTable phrases_;
    std::string key_;  // scratch
};

}  // namespace quorvel::audit

#endif
