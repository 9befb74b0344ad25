// Tests of the segmenter: the labelled sentences of data/segmentation.tsv
// over jieba's dictionary, and the most probable split and the joining of
// loose characters over small dictionaries whose counts make the answer
// plain.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary.h"
#include "loader.h"
#include "segment.h"
#include "test_files.h"

namespace {

using quorvel::audit::Kind;
using quorvel::audit::Lexicon;
using quorvel::audit::Segmenter;
using quorvel::audit::WordDictionary;

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, by)) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

// The words of a text as the segmenter cuts it, separated by spaces; white
// space and punctuation left out.
std::string cut(Segmenter& segmenter, const std::string& text) {
    std::string out;
    for (const quorvel::audit::Token& t : segmenter.segment(text)) {
        if (t.kind != Kind::Word && t.kind != Kind::Number) continue;
        if (!out.empty()) out += ' ';
        out.append(text, t.begin, t.end - t.begin);
    }
    return out;
}

// Every sentence gives the words a reader finds and none of the fragments a
// reader never cuts, but those marked as known misses, which give exactly
// the cut written beside them.
TEST(Segmentation, LabelledSentences) {
    const quorvel::audit::DataFiles files;
    const auto lexicon = quorvel::audit::load_lexicon(files, quorvel::audit::load_chinese_variants(files.chinese_variants));
    Segmenter segmenter(*lexicon);
    const std::string table = quorvel::test::read_file(QUORVEL_TEST_DATA "/segmentation.tsv");
    std::size_t sentences = 0;
    for (const std::string& line : split(table, '\n')) {
        if (line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        ASSERT_GE(fields.size(), 2u) << line;
        const std::string& sentence = fields[0];
        SCOPED_TRACE(sentence);
        ++sentences;
        const std::string got = cut(segmenter, sentence);
        if (fields.size() > 3) {
            EXPECT_EQ(got, fields[3]);
            continue;
        }
        const std::vector<std::string> words = split(got, ' ');
        const auto has = [&words](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
        for (const std::string& w : split(fields[1], ' ')) EXPECT_TRUE(has(w)) << w << " not in " << got;
        if (fields.size() > 2) {
            for (const std::string& f : split(fields[2], ' ')) EXPECT_FALSE(has(f)) << f << " in " << got;
        }
    }
    EXPECT_GE(sentences, 50u);
}

Lexicon small_lexicon(const std::string& words) {
    return Lexicon(WordDictionary::parse(words, "test"), {});
}

TEST(Segmentation, TheMostProbableSplitNotTheLongestFirstWord) {
    const struct {
        const char* name;
        std::string dictionary;
        std::string text;
        std::string words;
    } cases[] = {
        // 研究生 + 命: 50/1000 × 1/1000; 研究 + 生命: 100/1000 × 100/1000.
        {"the product of the words' probabilities decides", "研究 100\n研究生 50\n生命 100\n命 1\n生 1\n其他 748\n",
         "研究生命", "研究 生命"},
        {"and where it is greater, the longer word wins", "研究 10\n研究生 500\n生命 10\n命 10\n生 1\n其他 469\n",
         "研究生命", "研究生 命"},
        {"a word longer than five characters", "中华人民共和国 10\n中华 500\n人民共和国 10\n其他 480\n",
         "中华人民共和国", "中华人民共和国"},
        {"Latin, digits and punctuation between Han runs go to ICU",
         "软件 50\n软件包 50\n包 10\n其他 890\n", "软件包v2和软件，包", "软件包 v2 和 软件 包"},
        // 甲, 乙 and 丙 are no words and 丁 is rare: together they are one
        // word; 的 is frequent and stays alone, and so does 丁 between them.
        {"loose characters in a row are one word", "的 100000\n丁 10\n其他 10000000\n", "甲乙的丙丁的丁",
         "甲乙 的 丙丁 的 丁"},
        {"characters outside the BMP", "𠀀𠀁 50\n𠀀 1\n其他 949\n", "𠀀𠀁𠀀", "𠀀𠀁 𠀀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lexicon lexicon = small_lexicon(c.dictionary);
        Segmenter segmenter(lexicon);
        EXPECT_EQ(cut(segmenter, c.text), c.words);
    }
}

TEST(Segmentation, TraditionalCharactersAreLookedUpInTheirSimplifiedFormsToo) {
    const std::string words = "软体 100\n軟 5000\n體 5000\n体 5000\n軟體 1\n其他 10000000\n";
    const Lexicon plain(WordDictionary::parse(words, "test"), {});
    const Lexicon folding(WordDictionary::parse(words, "test"), {}, {{U'軟', U'软'}, {U'體', U'体'}});
    Segmenter without(plain);
    Segmenter with(folding);
    // 軟體 as written is a word written once, less likely than 軟 and 體
    // alone; as 软体 it is written 100 times, more likely than they.
    EXPECT_EQ(cut(without, "軟體"), "軟 體");
    EXPECT_EQ(cut(with, "軟體"), "軟體");
    // Simplified text is read as it is.
    EXPECT_EQ(cut(with, "软体"), "软体");
}

TEST(Segmentation, ADictionaryCountsOnlyItsHanWords) {
    const WordDictionary d = WordDictionary::parse("AT&T 3 nz\r\n\r\n软件 10 n\n软件 20\n  \nB超 3\n", "test");
    EXPECT_EQ(d.words(), 1u);
    const WordDictionary::Node soft = d.next(WordDictionary::kRoot, U'软');
    ASSERT_NE(soft, WordDictionary::kNoNode);
    EXPECT_EQ(d.log_probability(soft), WordDictionary::kNotAWord);
    const WordDictionary::Node software = d.next(soft, U'件');
    ASSERT_NE(software, WordDictionary::kNoNode);
    // The last count holds; every line makes up the total: 3 + 10 + 20 + 3.
    EXPECT_FLOAT_EQ(d.log_probability(software), std::log(20.0f / 36.0f));
    EXPECT_FLOAT_EQ(d.unknown_log_probability(), -std::log(36.0f));
    EXPECT_EQ(d.next(software, U'包'), WordDictionary::kNoNode);
    EXPECT_EQ(d.next(WordDictionary::kRoot, U'超'), WordDictionary::kNoNode);
}

}  // namespace

namespace {

// Text without Han characters as ICU's word break iterator splits it: each
// piece with its kind.
std::string icu_pieces(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    words->setText(ut, status);
    std::string out;
    for (std::int32_t from = words->first(), to = words->next(); to != icu::BreakIterator::DONE;
         from = to, to = words->next()) {
        const std::int32_t rule = words->getRuleStatus();
        const std::string piece = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        const bool space = piece.find_first_not_of(" \t\n\r\f\v") == std::string::npos ||
                           piece.find_first_not_of("\xE3\x80\x80 ") == std::string::npos;
        const char* kind = rule >= UBRK_WORD_NUMBER && rule < UBRK_WORD_NUMBER_LIMIT ? "number"
                           : rule >= UBRK_WORD_LETTER && rule < UBRK_WORD_IDEO_LIMIT ? "word"
                           : space                                                  ? "space"
                                                                                    : "mark";
        out += "[" + piece + "]" + kind;
    }
    utext_close(ut);
    return out;
}

std::string pieces(Segmenter& segmenter, const std::string& text) {
    std::string out;
    for (const quorvel::audit::Token& t : segmenter.segment(text)) {
        const char* kind = t.kind == Kind::Number ? "number"
                           : t.kind == Kind::Word ? "word"
                           : t.kind == Kind::Space ? "space"
                                                   : "mark";
        out += "[" + text.substr(t.begin, t.end - t.begin) + "]" + kind;
    }
    return out;
}

}  // namespace

// Runs of punctuation, white space and plain ASCII words are split without
// ICU: exactly as ICU splits them, joiners and all.
TEST(Segmentation, RunsBetweenChineseWordsAsICUSplitsThem) {
    const Lexicon lexicon = small_lexicon("其他 1\n");
    Segmenter segmenter(lexicon);
    const char* const texts[] = {
        "，", "。 ", "  \t\r\n\r\n", "「」『』（）……——", "\xE3\x80\x80\xE3\x80\x80 x", "apt install debian",
        "2024 10", "a.b", "3.5", "1,000", "1\xEF\xBC\x8C" "000", "x86", "2d", "can't", "foo_bar", "_x", "a\xEF\xBC\x8E" "b",
        "a\xEF\xBC\x87s", "10\xEF\xBC\x9B" "20", "me@example.com", "a @ b", "caf\xC3\xA9", "\xEF\xBC\xA1\xEF\xBC\xA2",
        "e.g.", "'s", "a\xE2\x80\x99s", "x\xEF\xBC\xBFy", "#1: (a) [b] {c}", "\xC2\xB7" "a\xC2\xB7" "b", "a\xE2\x80\x8D",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(pieces(segmenter, text), icu_pieces(text));
    }
}
