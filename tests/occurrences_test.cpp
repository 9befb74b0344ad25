// Tests of where the engine finds a keyword: worked examples of the offsets,
// and the number of places found against measure()'s count, on random short
// texts and on long ones that cross the windows measure() counts in.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quorvel/density.h"
#include "quorvel/occurrences.h"

namespace {

std::vector<std::uint64_t> places(std::string_view text, std::string_view keyword) {
    std::vector<std::uint64_t> out;
    const std::uint64_t n = quorvel::find_occurrences(text, keyword, [&out](std::uint64_t at) { out.push_back(at); });
    EXPECT_EQ(n, out.size());
    return out;
}

TEST(Occurrences, OffsetsInUtf16UnitsWithEveryOverlap) {
    using V = std::vector<std::uint64_t>;
    const struct {
        const char* name;
        std::string text;
        std::string keyword;
        V expected;
    } cases[] = {
        {"overlaps", "aaaa", "aa", {0, 1, 2}},
        {"letters compared without regard to case", "ABCabcAbC", "abc", {0, 3, 6}},
        {"the keyword's spaces removed", "xseoy", " s e o ", {1}},
        {"a keyword of spaces has none", "a b", "   ", {}},
        {"a keyword longer than the text", "ab", "abc", {}},
        {"characters outside the BMP count two", "\U0001F600a\U0001F600a", "a", {2, 5}},
        {"Chinese", "关键字密度，关键字", "关键字", {0, 6}},
        {"Greek final sigma folds to sigma", "\u03A3\u03C3\u03C2", "\u03C3", {0, 1, 2}},
        {"long s and Kelvin sign fold onto ASCII", "\u017Feo \u212Aey", "SEOKEY", {}},
        {"long s folds onto s", "x\u017Feo", "SEO", {1}},
        {"full-width letters fold only to full-width", "\uFF33\uFF25\uFF2F seo", "\uFF53\uFF45\uFF4F", {0}},
        {"each stray byte is one U+FFFD", "\xFF" "a\xE4\xB8" "a", "\xEF\xBF\xBD" "a", {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(places(c.text, c.keyword), c.expected);
    }
}

// Pieces that fold onto each other, grow or shrink in UTF-8, lie outside the
// BMP, or are not UTF-8 at all.
const std::vector<std::string> kPieces = {
    "a", "A", "b", "ab", "s", "S", "k", "K", "\u017F", "\u212A", "\uFF41", "\uFF21", "\u03C3", "\u03A3", "\u03C2",
    "\u00DF", "\u1E9E", "\U00010400", "\U00010428", "中", "文", "\U0001F600", "\xFF", "\xC3", "\xE4\xB8", " ",
};

std::string random_text(std::mt19937& rng, std::size_t pieces) {
    std::string s;
    for (std::size_t i = 0; i < pieces; ++i) s += kPieces[rng() % kPieces.size()];
    return s;
}

// The places found are as many as measure() counts, in order and inside
// the text.
void expect_agrees_with_measure(std::string_view text, std::string_view keyword) {
    const quorvel::Outcome o = quorvel::measure(text, keyword);
    const std::vector<std::uint64_t> found = places(text, keyword);
    ASSERT_EQ(found.size(), o.counted() ? o.occurrences : 0) << "keyword '" << keyword << "'";
    for (std::size_t i = 0; i < found.size(); ++i) {
        ASSERT_LE(found[i] + o.keyword_length, o.characters);
        if (i > 0) {
            ASSERT_LT(found[i - 1], found[i]);
        }
    }
}

TEST(Occurrences, ShortRandomTextsAgreeWithMeasure) {
    std::mt19937 rng(20250110);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = random_text(rng, rng() % 24);
        const std::string keyword = random_text(rng, 1 + rng() % 3);
        expect_agrees_with_measure(text, keyword);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(Occurrences, LongTextsAcrossCountingWindowsAgreeWithMeasure) {
    std::mt19937 rng(7);
    const std::string text = random_text(rng, 300000);
    for (const char* keyword : {"a", "ab", "sk", "\u017Fk", "AbA", "\u03C3\u03C2", "\U00010428a", "中文"}) {
        expect_agrees_with_measure(text, keyword);
    }
}

}  // namespace
