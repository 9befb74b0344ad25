// Splitting text into words. Runs of Han characters are split into the most
// probable words of the dictionary; every other script, and Japanese as a
// whole, goes to ICU's word break iterator.
#ifndef QUORVEL_AUDIT_SEGMENT_H
#define QUORVEL_AUDIT_SEGMENT_H

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loader.h"

namespace quorvel::audit {

enum class Kind : unsigned char {
    Word,
    Number,
    Space,  // white space between words
    Mark,   // punctuation, symbols, anything else
};

// A piece of a block of text, as byte offsets into it.
struct Token {
    std::size_t begin = 0;
    std::size_t end = 0;
    Kind kind = Kind::Mark;
};

// One segmentation task: not for sharing between threads. Each thread makes
// its own over the lexicon they share.
class Segmenter {
public:
    explicit Segmenter(const Lexicon& lexicon);
    ~Segmenter();
    Segmenter(const Segmenter&) = delete;
    Segmenter& operator=(const Segmenter&) = delete;

    // The tokens of a block of valid UTF-8 text, in order; they tile the
    // block. Runs of Han characters are split by the dictionary, the rest by
    // ICU; a block that holds kana is Japanese and goes to ICU whole. The
    // result stays valid until the next call.
    const std::vector<Token>& segment(std::string_view block);

private:
    void chinese_run(std::string_view block, std::size_t begin, std::size_t end);
    void other_run(std::string_view block, std::size_t begin, std::size_t end);
    bool plain_run(std::string_view block, std::size_t begin, std::size_t end);

    const Lexicon& lexicon_;
    std::unique_ptr<icu::BreakIterator> words_;
    UText* text_ = nullptr;
    std::vector<Token> tokens_;
    // Scratch for a Han run: its characters, their Simplified forms, where
    // each starts, and for each character the best score of the rest of the
    // run from there and where the first word of that best split ends.
    std::vector<char32_t> chars_;
    std::vector<char32_t> folded_;
    std::vector<std::size_t> starts_;
    std::vector<double> best_;
    std::vector<std::uint32_t> word_end_;
};

}  // namespace quorvel::audit

#endif
