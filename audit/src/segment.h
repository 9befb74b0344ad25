// Splitting text into words. Chinese goes to friso, which knows Chinese
// words from its lexicon; every other script, and Japanese as a whole, goes
// to ICU's word break iterator.
#ifndef QUORVEL_AUDIT_SEGMENT_H
#define QUORVEL_AUDIT_SEGMENT_H

#include "friso_c.h"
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
    // block. Runs of the characters friso counts as Chinese are split by
    // friso, the rest by ICU; a block that holds kana is Japanese and goes
    // to ICU whole. The result stays valid until the next call.
    const std::vector<Token>& segment(std::string_view block);

private:
    void chinese_run(std::string_view block, std::size_t begin, std::size_t end);
    void other_run(std::string_view block, std::size_t begin, std::size_t end);

    const Lexicon& lexicon_;
    friso_task_t task_;
    std::unique_ptr<icu::BreakIterator> words_;
    UText* text_ = nullptr;
    std::string run_;  // friso reads a NUL-terminated copy of its run
    std::vector<Token> tokens_;
};

}  // namespace quorvel::audit

#endif
