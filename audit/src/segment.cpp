#include "segment.h"

#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace quorvel::audit {
namespace {

// The character at byte i of valid UTF-8 text, and where the next starts.
UChar32 char_at(std::string_view s, std::size_t& i) {
    UChar32 c;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    auto k = static_cast<std::int32_t>(i);
    U8_NEXT_UNSAFE(p, k, c);
    i = static_cast<std::size_t>(k);
    return c;
}

bool is_kana(UChar32 c) {
    if (c < 0x3040 || (c >= 0x4E00 && c <= 0x9FFF)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &status);
    return s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_KATAKANA_OR_HIRAGANA;
}

bool holds_kana(std::string_view block) {
    for (std::size_t i = 0; i < block.size();) {
        if (static_cast<unsigned char>(block[i]) < 0x80) {
            ++i;
        } else if (is_kana(char_at(block, i))) {
            return true;
        }
    }
    return false;
}

// A character the dictionary knows as a word of its own no more often than
// this (in a dictionary counting 60 million words) is loose: it is seldom
// written alone, so that where the best split leaves several such characters
// in a row, they are a word the dictionary lacks (a name, a new term), and
// stay together. On Debian's Chinese manuals this joins 沙盒, 栈帧, 截屏 and
// 样例 and nothing that is no word; at 10,000 it also joins fragments such
// as 库包 and 域套.
constexpr double kLooseCount = 3000;

// What an ICU segment is, from its rule status and its text.
Kind kind_of(std::int32_t status, std::string_view text) {
    if (status >= UBRK_WORD_NUMBER && status < UBRK_WORD_NUMBER_LIMIT) return Kind::Number;
    if (status >= UBRK_WORD_LETTER && status < UBRK_WORD_IDEO_LIMIT) return Kind::Word;
    for (std::size_t i = 0; i < text.size();) {
        if (!u_isUWhiteSpace(char_at(text, i))) return Kind::Mark;
    }
    return Kind::Space;
}

}  // namespace

Segmenter::Segmenter(const Lexicon& lexicon) : lexicon_(lexicon) {
    UErrorCode status = U_ZERO_ERROR;
    words_.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words_) throw std::bad_alloc();
}

Segmenter::~Segmenter() { utext_close(text_); }

const std::vector<Token>& Segmenter::segment(std::string_view block) {
    tokens_.clear();
    const bool japanese = holds_kana(block);
    // Whether the character at byte `at` is one the dictionary splits;
    // moves `at` past it.
    const auto han = [&block, japanese](std::size_t& at) {
        if (static_cast<unsigned char>(block[at]) < 0x80) {
            ++at;
            return false;
        }
        const UChar32 c = char_at(block, at);
        return !japanese && is_han(static_cast<char32_t>(c));
    };
    std::size_t i = 0;
    while (i < block.size()) {
        const std::size_t begin = i;
        const bool chinese = han(i);
        while (i < block.size()) {
            std::size_t next = i;
            if (han(next) != chinese) break;
            i = next;
        }
        if (chinese) {
            chinese_run(block, begin, i);
        } else {
            other_run(block, begin, i);
        }
    }
    return tokens_;
}

namespace {

// ln of the probability of the word of one character c, or kNotAWord.
float alone_log_probability(const WordDictionary& dict, char32_t c) {
    const WordDictionary::Node node = dict.next(WordDictionary::kRoot, c);
    return node == WordDictionary::kNoNode ? WordDictionary::kNotAWord : dict.log_probability(node);
}

}  // namespace

// The split of a run with the greatest product of its words' probabilities
// (the greatest sum of their logarithms), by dynamic programming from the
// end of the run: the best split from each character on is its best first
// word followed by the best split from where that word ends. A character
// that is no word of the dictionary scores as a word written once. The
// dictionary is mostly in Simplified characters: a run that holds
// Traditional ones is also looked up in their Simplified forms, and a word
// found either way counts, at the better of its two probabilities.
void Segmenter::chinese_run(std::string_view block, std::size_t begin, std::size_t end) {
    using Node = WordDictionary::Node;
    const WordDictionary& dict = lexicon_.words();
    chars_.clear();
    folded_.clear();
    starts_.clear();
    bool traditional = false;
    for (std::size_t at = begin; at < end;) {
        starts_.push_back(at);
        const auto c = static_cast<char32_t>(char_at(block, at));
        chars_.push_back(c);
        folded_.push_back(lexicon_.simplified(c));
        traditional |= folded_.back() != c;
    }
    starts_.push_back(end);
    const std::size_t n = chars_.size();
    best_.resize(n + 1);
    word_end_.resize(n + 1);
    best_[n] = 0;
    const double unknown = dict.unknown_log_probability();
    // The best score of a word of one character, whichever form.
    const auto alone = [&](std::size_t i) {
        const float a = alone_log_probability(dict, chars_[i]);
        return traditional ? std::max(a, alone_log_probability(dict, folded_[i])) : a;
    };
    for (std::size_t i = n; i-- > 0;) {
        const float one = alone(i);
        double best = (one == WordDictionary::kNotAWord ? unknown : one) + best_[i + 1];
        std::size_t best_end = i + 1;
        // The words that start here, spelt as the text has them and, for a
        // run with Traditional characters, in Simplified forms.
        for (const std::vector<char32_t>* spelling : {&chars_, &folded_}) {
            if (spelling == &folded_ && !traditional) break;
            const std::vector<char32_t>& cs = *spelling;
            Node node = dict.next(WordDictionary::kRoot, cs[i]);
            for (std::size_t j = i + 1; j < n && node != WordDictionary::kNoNode; ++j) {
                node = dict.next(node, cs[j]);
                if (node == WordDictionary::kNoNode) break;
                const float p = dict.log_probability(node);
                if (p == WordDictionary::kNotAWord) continue;
                // On a tie the longer word.
                if (const double score = p + best_[j + 1]; score > best || (score == best && j + 1 > best_end)) {
                    best = score;
                    best_end = j + 1;
                }
            }
        }
        best_[i] = best;
        word_end_[i] = static_cast<std::uint32_t>(best_end);
    }

    // Loose characters left alone in a row are joined into one word.
    const double loose_below = unknown + std::log(kLooseCount);
    const auto loose = [&](std::size_t i) { return word_end_[i] == i + 1 && alone(i) <= loose_below; };
    for (std::size_t i = 0; i < n;) {
        std::size_t j = word_end_[i];
        if (loose(i)) {
            while (j < n && loose(j)) ++j;
        }
        tokens_.push_back({starts_[i], starts_[j], Kind::Word});
        i = j;
    }
}

namespace {

// What a character is when a run holds nothing but such characters: the
// white space and punctuation that stand between words of Chinese text,
// none of which joins its neighbours into a word. ICU breaks between every
// two of them but a space and a space, and a CR and an LF, so that such a
// run needs no break iterator: Kind::Space or Kind::Mark, or Kind::Word when
// the character is none of them (the run then goes to ICU).
Kind plain_kind(UChar32 c) {
    if (c < 0x80) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return Kind::Space;
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // The apostrophe, the full stop, the comma and the semicolon join
        // letters or digits only (see joins_alnum), so that among
        // punctuation they join nothing; the low line joins anything, and
        // ICU counts the at sign a letter, for e-mail addresses.
        return alnum || c == '_' || c == '@' || c == 0x7F || c < 0x20 ? Kind::Word : Kind::Mark;
    }
    if (c == 0x3000) return Kind::Space;
    // CJK symbols and punctuation, less the Han characters among them
    // (々, 〆, 〇, the Hangzhou numerals, 〻), the kana repeat marks and the
    // marks that extend a character; the full-width forms of ASCII
    // punctuation but the low line; dashes, double quotes, bullets and
    // ellipses (not the single quotes and the one-dot leader, which join
    // letters).
    if ((c >= 0x3001 && c <= 0x3004) || (c >= 0x3008 && c <= 0x3020) || c == 0x3030 || c == 0x303D || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF1F) || (c >= 0xFF3B && c <= 0xFF40) ||
        (c >= 0xFF5B && c <= 0xFF64) || (c >= 0x2010 && c <= 0x2017) || (c >= 0x201A && c <= 0x2023) ||
        (c >= 0x2025 && c <= 0x2026)) {
        return c == 0xFF3F ? Kind::Word : Kind::Mark;  // the full-width low line joins words
    }
    return Kind::Word;
}

bool ascii_alnum(UChar32 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether a character may join the letters or digits before it to what
// follows (ICU's MidLetter, MidNum, MidNumLet and ExtendNumLet) among those
// plain_kind() calls punctuation or ASCII.
bool joins_alnum(UChar32 c) {
    return c == '.' || c == '\'' || c == ',' || c == ';' || c == '_' || c == 0xFF07 || c == 0xFF0C || c == 0xFF0E ||
           c == 0xFF1B;
}

}  // namespace

void Segmenter::other_run(std::string_view block, std::size_t begin, std::size_t end) {
    const std::string_view run = block.substr(begin, end - begin);
    if (plain_run(block, begin, end)) return;
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUTF8(text_, run.data(), static_cast<std::int64_t>(run.size()), &status);
    words_->setText(text_, status);
    if (U_FAILURE(status)) {
        tokens_.push_back({begin, end, Kind::Mark});
        return;
    }
    std::int32_t from = words_->first();
    for (std::int32_t to = words_->next(); to != icu::BreakIterator::DONE; from = to, to = words_->next()) {
        const auto b = static_cast<std::size_t>(from);
        const auto e = static_cast<std::size_t>(to);
        tokens_.push_back({begin + b, begin + e, kind_of(words_->getRuleStatus(), run.substr(b, e - b))});
    }
}

// A run of nothing but white space, punctuation (see plain_kind) and ASCII
// words or numbers that nothing joins to more (no "3.5", "can't", "x86" or
// "a_b") is split as ICU splits it, without ICU: most runs between Chinese
// words are a comma or a full stop or a Latin name, and text nodes between
// elements are white space.
bool Segmenter::plain_run(std::string_view block, std::size_t begin, std::size_t end) {
    const std::size_t first = tokens_.size();
    UChar32 last = -1;
    for (std::size_t i = begin; i < end;) {
        const std::size_t from = i;
        const UChar32 c = char_at(block, i);
        if (c < 0x80 && ascii_alnum(c)) {
            // ASCII letters or ASCII digits: a word or a number, unless
            // what follows may join it to more.
            const bool digits = c <= '9';
            while (i < end && ascii_alnum(block[i]) && (block[i] <= '9') == digits) ++i;
            std::size_t next = i;
            if (i < end && (ascii_alnum(block[i]) || joins_alnum(char_at(block, next)))) {
                tokens_.resize(first);
                return false;
            }
            tokens_.push_back({from, i, digits ? Kind::Number : Kind::Word});
            last = -1;
            continue;
        }
        const Kind k = plain_kind(c);
        if (k == Kind::Word) {
            tokens_.resize(first);
            return false;
        }
        const bool space_after_space = (c == ' ' || c == 0x3000) && (last == ' ' || last == 0x3000);
        if (space_after_space || (c == '\n' && last == '\r')) {
            tokens_.back().end = i;
        } else {
            tokens_.push_back({from, i, k});
        }
        last = c;
    }
    return true;
}

}  // namespace quorvel::audit
