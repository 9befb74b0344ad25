/*
 * Counts the page's words and the two- and three-word phrases they form, then ranks both. add()
 * takes one block with its segmenter tokens; each word that passes the length and stop-word checks
 * gets a number from word_number(), which folds it and hands out numbers in order of first
 * appearance. Phrases are stored as triples of those numbers in PhraseTable, whose slots also
 * record the order in which phrases first appear. Counts build up over every add() call, but the
 * chain of preceding words is local to each call, so no phrase crosses a block. top_terms() and
 * top_phrases() read the totals afterwards and measure each share against the caller's character
 * count.
 */
#include "terms.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace quorvel::audit {
namespace {

bool cjk_script(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(c, &status)) {
        case USCRIPT_HAN:
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
        case USCRIPT_KATAKANA_OR_HIRAGANA:
        case USCRIPT_HANGUL:
        case USCRIPT_BOPOMOFO: return true;
        default: return false;
    }
}

bool latin_script(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(c, &status) == USCRIPT_LATIN;
}

// Whether a word is too short to be a term: one CJK character, or a Latin
// word of one or two letters.
bool too_short(std::string_view word) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(word.data());
    const auto n = static_cast<std::int32_t>(word.size());
    std::int32_t i = 0;
    UChar32 first;
    U8_NEXT_UNSAFE(p, i, first);
    if (i == n) return cjk_script(first) || latin_script(first);
    UChar32 second;
    U8_NEXT_UNSAFE(p, i, second);
    return i == n && latin_script(first);
}

// Counts one unit per lead byte and one more for a four-byte lead, which needs a surrogate pair.
// For example, "é😀" (C3 A9, F0 9F 98 80) gives 1 + 2 = 3.
std::uint64_t utf16_units(std::string_view valid) {
    std::uint64_t units = 0;
    for (const char c : valid) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80;  // a character starts here
        units += b >= 0xF0;           // and needs a surrogate pair
    }
    return units;
}

}  // namespace

std::uint64_t density_tenths(std::uint64_t count, std::uint64_t length, std::uint64_t characters) {
    if (characters == 0) return 0;
    return static_cast<std::uint64_t>(std::floor(
        static_cast<double>(count) * static_cast<double>(length) * 1000.0 / static_cast<double>(characters) + 0.5));
}

TermCounter::TermCounter(const Lexicon& lexicon, const std::vector<std::string>& stop_words) : lexicon_(lexicon) {
    for (const std::string& w : stop_words) {
        // User stop words are folded exactly as text words are, so "The" in the list matches "the"
        // on the page.
        fold(w, key_);
        stop_words_.insert(key_);
    }
}

void TermCounter::fold(std::string_view word, std::string& out) const {
    out.clear();
    const auto* p = reinterpret_cast<const std::uint8_t*>(word.data());
    const auto n = static_cast<std::int32_t>(word.size());
    for (std::int32_t i = 0; i < n;) {
        const std::int32_t from = i;
        UChar32 c;
        U8_NEXT_UNSAFE(p, i, c);
        // ASCII and the common Han block, most of any page, need no lookup.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            continue;
        }
        // This block is all three-byte characters with no case, so their bytes are copied as they
        // are.
        if (c >= 0x4E00 && c <= 0x9FFF) {
            out.append(word.substr(static_cast<std::size_t>(from), 3));
            continue;
        }
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        char buf[U8_MAX_LENGTH];
        std::int32_t len = 0;
        U8_APPEND_UNSAFE(buf, len, c);
        out.append(buf, static_cast<std::size_t>(len));
    }
}

// The folded form is the key, so "Solar" and "solar" share one number. New numbers are
// words_.size(), which keeps them in the order words first appear. Whether a word is counted is
// decided once, on first sight, and its count starts at 0; add() raises it.
std::uint32_t TermCounter::word_number(std::string_view word) {
    fold(word, key_);
    if (const auto it = numbers_.find(std::string_view(key_)); it != numbers_.end()) return it->second;
    const auto number = static_cast<std::uint32_t>(words_.size());
    const bool counted = !lexicon_.is_stop_word(key_) && !stop_words_.contains(std::string_view(key_));
    words_.push_back({key_, utf16_units(key_), 0, counted});
    numbers_.emplace(key_, number);
    return number;
}

std::size_t TermCounter::PhraseTable::hash(const Phrase& p) {
    // Seeding with the space bits keeps "a b" and "ab" apart. XOR-ing the high half into the low
    // matters because slots are chosen by masking low bits.
    std::uint64_t h = p.spaced;
    for (const std::uint32_t w : p.words) h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

void TermCounter::PhraseTable::add(const Phrase& p) {
    // The table doubles once used_ reaches three quarters of the slots (768 of 1024), even when p
    // is already present. The size stays a power of two, so the mask works. Since the table is
    // never full, probing always finds p or an empty slot.
    if (4 * (used_ + 1) > 3 * slots_.size()) {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        for (const Slot& s : old) {
            if (s.count == 0) continue;
            std::size_t i = hash(s.phrase) & (slots_.size() - 1);
            while (slots_[i].count != 0) i = (i + 1) & (slots_.size() - 1);
            // Each slot's count and first position move with it, so ranking is unchanged by
            // growth.
            slots_[i] = s;
        }
    }
    std::size_t i = hash(p) & (slots_.size() - 1);
    while (slots_[i].count != 0 && !(slots_[i].phrase == p)) i = (i + 1) & (slots_.size() - 1);
    Slot& s = slots_[i];
    // A slot that was empty takes the phrase and the next first-appearance index.
    if (s.count++ == 0) {
        s.phrase = p;
        s.first = static_cast<std::uint32_t>(used_++);
    }
}

// Numbers, marks, words that are too short and stop words all break the chain, so "cost of solar"
// yields no phrase. For "solar panel cost", the phrase solar-panel (spaced 1) is added at "panel",
// then panel-cost (1) and solar-panel-cost (3) at "cost". Chinese words with no space between them
// get bit 0.
void TermCounter::add(std::string_view block, const std::vector<Token>& tokens) {
    // The counted words just before, nearest last, with whether white space
    // came before each.
    std::uint32_t last[2] = {kNone, kNone};
    bool spaced_before[2] = {false, false};
    bool space = false;
    const auto reset = [&] {
        last[0] = last[1] = kNone;
        space = false;
    };
    for (const Token& t : tokens) {
        if (t.kind == Kind::Space) {
            space = true;
            continue;
        }
        if (t.kind != Kind::Word) {
            reset();
            continue;
        }
        const std::string_view text = block.substr(t.begin, t.end - t.begin);
        if (too_short(text)) {
            reset();
            continue;
        }
        const std::uint32_t w = word_number(text);
        Word& word = words_[w];
        if (!word.counted) {
            reset();
            continue;
        }
        ++word.count;
        if (last[1] != kNone) {
            const std::uint32_t gap = space ? 1 : 0;
            phrases_.add({{last[1], w, kNone}, gap});
            if (last[0] != kNone) {
                // Bit 0 is the gap between the first two words, recorded when last[1] arrived; bit
                // 1 is the gap just seen.
                phrases_.add({{last[0], last[1], w}, (spaced_before[1] ? 1u : 0u) | gap << 1});
            }
        }
        last[0] = last[1];
        spaced_before[0] = spaced_before[1];
        last[1] = w;
        spaced_before[1] = space;
        space = false;
    }
}

// Folded texts are joined, with a space only where the phrase's bit says one stood.
std::string TermCounter::phrase_text(const Phrase& p) const {
    std::string s = words_[p.words[0]].text;
    for (std::size_t i = 1; i < 3 && p.words[i] != kNone; ++i) {
        if (p.spaced & (1u << (i - 1))) s += ' ';
        s += words_[p.words[i]].text;
    }
    return s;
}

std::vector<Term> TermCounter::top_terms(std::size_t n, std::uint64_t characters) const {
    std::vector<std::uint32_t> order;
    // Words that were never counted stay at count 0 and are left out here.
    for (std::uint32_t w = 0; w < words_.size(); ++w) {
        if (words_[w].count > 0) order.push_back(w);
    }
    const std::size_t keep = std::min(n, order.size());
    // Word numbers follow first appearance.
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                      [this](std::uint32_t a, std::uint32_t b) {
                          // Ties go to the lower number, that is, to the word seen first.
                          return words_[a].count != words_[b].count ? words_[a].count > words_[b].count : a < b;
                      });
    std::vector<Term> out;
    for (std::size_t i = 0; i < keep; ++i) {
        const Word& w = words_[order[i]];
        out.push_back({w.text, w.count, density_tenths(w.count, w.units, characters)});
    }
    return out;
}

std::vector<Term> TermCounter::top_phrases(std::size_t n, std::uint64_t characters) const {
    // A phrase seen once is no pattern of the page, and one word said again
    // and again ("penguin penguin") no phrase.
    std::vector<const PhraseTable::Slot*> order;
    for (const PhraseTable::Slot& s : phrases_.slots()) {
        if (s.count < 2) continue;
        const Phrase& p = s.phrase;
        // "a a" and "a a a" are dropped, while "a a b" and "a b a" are kept.
        if (p.words[0] == p.words[1] && (p.words[2] == kNone || p.words[2] == p.words[0])) continue;
        order.push_back(&s);
    }
    const std::size_t keep = std::min(n, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                      [](const auto* a, const auto* b) { return a->count != b->count ? a->count > b->count : a->first < b->first; });
    std::vector<Term> out;
    for (std::size_t i = 0; i < keep; ++i) {
        const Phrase& p = order[i]->phrase;
        std::uint64_t units = 0;
        // Spaces add no units, matching the counted text, which leaves white space out.
        for (const std::uint32_t w : p.words) {
            if (w != kNone) units += words_[w].units;
        }
        const std::uint64_t count = order[i]->count;
        out.push_back({phrase_text(p), count, density_tenths(count, units, characters)});
    }
    return out;
}

}  // namespace quorvel::audit
