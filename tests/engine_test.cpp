// Tests of the density engine: hand-worked examples of the check, the density
// format, the UTF-8 helpers, a differential comparison with the literal
// reference model on many random small inputs, and long inputs that cross the
// windows the counter folds the text in.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernels.h"
#include "quorvel/density.h"
#include "reference_model.h"
#include "sizes.h"

namespace {

// Bytes as a C++ string literal body: printable ASCII as is, everything else
// as \xNN, so a failing input can be pasted back into a test.
std::string escaped(std::string_view bytes) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    bool after_escape = false;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F) {
            // A hex digit right after \xNN would be read as part of it.
            if (after_escape && std::isxdigit(b)) out += "\"\"";
            if (b == '\\' || b == '"') out += '\\';
            out += ch;
            after_escape = false;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
            after_escape = true;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Worked examples. Each row's expected text, message and caption were worked
// out by hand from the check's rules; the reference model must agree with
// them too, which is what makes it trustworthy as an oracle below.

struct Example {
    const char* name;
    std::string source;
    std::string keyword;
    std::string text;
    std::string message;
    std::string caption;
};

const char* const kCounted = "字符计算";
const char* const kNoKeyword = "Tesmarin字符计算";
const char* const kRefused = "不作计算";
const char* const kRefusal = "关键字居然比文章长！";

// "\xEF\xBF\xBD" is U+FFFD, what each invalid byte reads as.
#define FFFD "\xEF\xBF\xBD"

const std::vector<Example>& examples() {
    static const std::vector<Example> rows = {
        // Counting and the density.
        {"OverlapsAllCount", "aaaa", "aa", "aaaa", "有4个字符，关键字出现3次，关键字密度为150%。", kCounted},
        {"OddOverlapRoundsToTenth", "aaa", "aa", "aaa", "有3个字符，关键字出现2次，关键字密度为133.3%。", kCounted},
        {"CaseIgnoredInCount", "ABCabc", "abc", "ABCabc", "有6个字符，关键字出现2次，关键字密度为100%。", kCounted},
        {"SeventyNineCharsFourMatches", std::string(75, 'x') + "yyyy", "Y", std::string(75, 'x') + "yyyy",
         "有79个字符，关键字出现4次，关键字密度为5.1%。", kCounted},
        {"NoMatchGivesZero", "xyz", "ab", "xyz", "有3个字符，关键字出现0次，关键字密度为0%。", kCounted},
        {"KeywordAsLongAsText", "abc", "ABC", "abc", "有3个字符，关键字出现1次，关键字密度为100%。", kCounted},

        // No keyword, and the refusal.
        {"EmptySourceEmptyKeyword", "", "", "", "有0个字符", kNoKeyword},
        {"KeywordOfSpacesOnly", "abc", "   ", "abc", "有3个字符", kNoKeyword},
        {"EmptySourceRefused", "", "a", "", kRefusal, kRefused},
        {"RefusalKeepsCleanedText", "<b>ab</b>", "abc", "ab", kRefusal, kRefused},

        // Keyword spelling: spaces go, other blanks stay.
        {"MultiWordKeywordLosesSpaces", "seo tools seo", "seo tool", "seotoolsseo",
         "有11个字符，关键字出现1次，关键字密度为63.6%。", kCounted},
        {"KeywordKeepsIdeographicSpace", "a\u3000b", "a\u3000b", "a\u3000b",
         "有3个字符，关键字出现1次，关键字密度为100%。", kCounted},
        {"KeywordKeepsTab", "abc", "a\tb", "abc", "有3个字符，关键字出现0次，关键字密度为0%。", kCounted},

        // The exact removals of the first pass.
        {"EntitiesGoBeforeTags", "&lt;b&gt;bold&nbsp;x", "", "bboldx", "有6个字符", kNoKeyword},
        {"EntitiesMatchCaseExactly", "&NBSP;&Gt;&LT;x", "", "&NBSP;&Gt;&LT;x", "有15个字符", kNoKeyword},
        {"OtherBlanksStay", "a\u00A0b\u3000c", "", "a\u00A0b\u3000c", "有5个字符", kNoKeyword},
        {"LineBreaksTabsQuotesGo", "a\r\nb\tc\"d e", "", "abcde", "有5个字符", kNoKeyword},
        // Spaces go first, so they can join an entity; tabs go last, so
        // they cannot.
        {"SpaceRemovalJoinsEntity", "&nb sp;x", "", "x", "有1个字符", kNoKeyword},
        {"ManySpacesJoinEntity", "&g" + std::string(20, ' ') + "t;x", "", "x", "有1个字符", kNoKeyword},
        {"TabRemovalDoesNotJoinEntity", "&nb\tsp;x", "", "&nbsp;x", "有7个字符", kNoKeyword},
        {"ManyTabsDoNotJoinEntity", "&g" + std::string(20, '\t') + "t;x", "", "&gt;x", "有5个字符", kNoKeyword},
        // Each entity goes in one pass, in the order &nbsp; &gt; &lt;: a
        // removal can form a later entity but never the same one again.
        {"GtRemovalFormsLt", "&l&gt;t;x", "", "x", "有1个字符", kNoKeyword},
        {"LtRemovalDoesNotFormGt", "&g&lt;t;x", "", "&gt;x", "有5个字符", kNoKeyword},
        {"NbspPassDoesNotRescan", "&n&nbsp;bsp;x", "", "&nbsp;x", "有7个字符", kNoKeyword},
        {"ChainOfThreeEntities", "&l&g&nbsp;t;t;x", "", "x", "有1个字符", kNoKeyword},
        {"AmpersandFarFromEntity", "&" + std::string(20, 'a') + "&lt;x", "", "&" + std::string(20, 'a') + "x",
         "有22个字符", kNoKeyword},

        // Meta contents in front of the text.
        {"MetaKeywordsAndDescription",
         "<meta name=\"keywords\" content=\"seo tool\">"
         "<meta name=\"description\" content=\"about seo\">"
         "<body>SEO is seo<script>var seo = 1;</script><% seo %></body>",
         "seo", "seotoolaboutseoSEOisseo", "有23个字符，关键字出现4次，关键字密度为52.2%。", kCounted},
        {"KeywordsContentGoesFirst",
         "<meta name=\"description\" content=\"d\"><meta name=\"keywords\" content=\"k\">x", "", "kdx", "有3个字符",
         kNoKeyword},
        {"MetaPrefixIgnoresCase", "<META NAME=Description CONTENT=hi>x", "", "hix", "有3个字符", kNoKeyword},
        {"MetaPrefixFoldsLongS", "<meta name=de\u017Fcription content=hi>x", "", "hix", "有3个字符", kNoKeyword},
        {"MetaPrefixFoldsKelvinSign", "<META NAME=\u212Aeywords CONTENT=hi>x", "", "hix", "有3个字符", kNoKeyword},
        {"DescriptionClosedBySlash", "<meta name=\"description\" content=\"abc\"/>", "", "abc/", "有4个字符",
         kNoKeyword},
        {"OtherAttributeOrderNotFound", "<meta content=\"abc\" name=\"description\">def", "", "def", "有3个字符",
         kNoKeyword},
        {"AttributeBetweenNotFound", "<meta name=\"description\" lang=\"en\" content=\"abc\">def", "", "def",
         "有3个字符", kNoKeyword},
        {"OnlyFirstDescriptionCounts",
         "<meta name=\"description\" content=\"one\"><meta name=\"description\" content=\"two\">x", "", "onex",
         "有4个字符", kNoKeyword},
        // Without a ">" of its own, the content runs up to the guard's
        // "<script>" and brings a script opener in front, which then pairs
        // with the guard's closer.
        {"UnclosedDescriptionRunsToGuard", "<meta name=description content=abc", "", "abc", "有3个字符",
         kNoKeyword},
        {"KeywordSpansMetaAndBody", "<meta name=keywords content=ab>c", "bc", "abc",
         "有3个字符，关键字出现1次，关键字密度为66.7%。", kCounted},

        // The meta contents are put in front of the text, so a marker can be
        // formed across the seams between them and the text.
        {"ScriptOpenerAcrossMetaContents",
         "<meta name=description content=pt>x</script>y<meta name=keywords content=<\u017Fcri>", "", "y",
         "有1个字符", kNoKeyword},
        {"ServerOpenerAcrossMetaContent", "%>b<meta name=description content=x<>", "", "xb", "有2个字符",
         kNoKeyword},
        {"ServerCloserAcrossMetaContent", ">b<meta name=description content=<%a%>", "", "b", "有1个字符",
         kNoKeyword},

        // Script blocks.
        {"ScriptBlockUpperCase", "<SCRIPT>abc</SCRIPT>def", "", "def", "有3个字符", kNoKeyword},
        {"ScriptBlockMixedCase", "<ScRiPt type=x>abc</sCrIpT >def", "", "def", "有3个字符", kNoKeyword},
        {"ScriptOpenerFoldsLongS", "<\u017Fcript>x</script>y", "", "y", "有1个字符", kNoKeyword},
        {"UnclosedScriptRemovesRest", "x<script>abc", "", "x", "有1个字符", kNoKeyword},
        {"CloserWithoutOpenerIsATag", "a</script>b", "", "ab", "有2个字符", kNoKeyword},
        {"ScriptsDoNotNest", "<script>a<script>b</script>c</script>d", "", "cd", "有2个字符", kNoKeyword},

        // Server blocks and tags.
        {"ServerOpenerThenGtIsABlock", "a<%>b", "", "ab", "有2个字符", kNoKeyword},
        {"UnclosedServerBlockRemovesRest", "a<%b%>c<%d", "", "ac", "有2个字符", kNoKeyword},
        {"UnclosedTagRemovesRest", "x<y z", "", "x", "有1个字符", kNoKeyword},
        {"StrayClosersStay", "a>b%>c", "", "a>b%>c", "有6个字符", kNoKeyword},

        // Characters outside ASCII: lengths in UTF-16 units, simple folding.
        {"NonBmpCountsTwo", "\U0001F600a\U0001F600", "\U0001F600", "\U0001F600a\U0001F600",
         "有5个字符，关键字出现2次，关键字密度为80%。", kCounted},
        {"NonBmpKeywordLongerThanOneChar", "a", "\U0001F600", "a", kRefusal, kRefused},
        {"NonBmpTextAsLongAsKeyword", "\U0001F600", "ab", "\U0001F600", "有2个字符，关键字出现0次，关键字密度为0%。",
         kCounted},
        {"FullWidthFolds", "\uFF21\uFF22\uFF41\uFF42", "\uFF41\uFF42", "\uFF21\uFF22\uFF41\uFF42",
         "有4个字符，关键字出现2次，关键字密度为100%。", kCounted},
        {"GreekSigmasFold", "\u03A3\u03C3\u03C2", "\u03C3", "\u03A3\u03C3\u03C2",
         "有3个字符，关键字出现3次，关键字密度为100%。", kCounted},
        {"CyrillicFolds", "\u0414\u041E\u041C\u0434\u043E\u043C", "\u0414\u043E\u043C",
         "\u0414\u041E\u041C\u0434\u043E\u043C", "有6个字符，关键字出现2次，关键字密度为100%。", kCounted},
        {"KelvinAndLongSFoldToAscii", "\u212A\u017F", "KS", "\u212A\u017F",
         "有2个字符，关键字出现1次，关键字密度为100%。", kCounted},
        {"LongSInsideAsciiKeyword", "Mi\u017F\u017Fi\u017F\u017Fippi", "SSI", "Mi\u017F\u017Fi\u017F\u017Fippi",
         "有11个字符，关键字出现2次，关键字密度为54.5%。", kCounted},
        // "@" and "[" differ from "`" and "{" only in the bit that makes a
        // letter a capital, but they are not letters: they never match.
        {"CaseBitMattersOutsideLetters", "@[`{", "`{", "@[`{", "有4个字符，关键字出现1次，关键字密度为50%。", kCounted},
        {"PunctuationExactLetterNot", "{a[a", "[A", "{a[a", "有4个字符，关键字出现1次，关键字密度为50%。", kCounted},
        {"NonBmpLettersFold", "\U00010400\U00010428", "\U00010428", "\U00010400\U00010428",
         "有4个字符，关键字出现2次，关键字密度为100%。", kCounted},
        {"ChineseUntouched", "中文中文", "中", "中文中文", "有4个字符，关键字出现2次，关键字密度为50%。", kCounted},

        // Invalid UTF-8: one U+FFFD per bad byte, read before anything else.
        {"InvalidBytesEachOneChar", "a\xFF" "b\xC3", "", "a" FFFD "b" FFFD, "有4个字符", kNoKeyword},
        {"TruncatedSequenceByteByByte", "\xE4\xB8" "x", "", FFFD FFFD "x", "有3个字符", kNoKeyword},
        {"SurrogateAndOverlongByteByByte", "\xED\xA0\x80\xC0\xAF", "", FFFD FFFD FFFD FFFD FFFD, "有5个字符",
         kNoKeyword},
        {"SpaceRemovalDoesNotJoinBytes", "\xC3 \xA9", "", FFFD FFFD, "有2个字符", kNoKeyword},
        {"InvalidKeywordByteMatchesInvalidTextByte", "a\xFF\xFE", "\xFF", "a" FFFD FFFD,
         "有3个字符，关键字出现2次，关键字密度为66.7%。", kCounted},
    };
    return rows;
}

// Shown when a row fails, in place of the row's bytes.
void PrintTo(const Example& e, std::ostream* os) {
    *os << e.name << " (source \"" << escaped(e.source) << "\", keyword \"" << escaped(e.keyword) << "\")";
}

class ExampleTest : public testing::TestWithParam<Example> {};

TEST_P(ExampleTest, EngineGivesWorkedResult) {
    const Example& e = GetParam();
    const quorvel::Check c = quorvel::check(e.source, e.keyword);
    EXPECT_EQ(c.text, e.text);
    EXPECT_EQ(c.outcome.message, e.message);
    EXPECT_EQ(c.outcome.caption, e.caption);
    EXPECT_EQ(c.outcome.refused, e.caption == kRefused);
    EXPECT_EQ(c.outcome.characters, quorvel::utf16_length(e.text));
}

TEST_P(ExampleTest, ReferenceModelGivesWorkedResult) {
    const Example& e = GetParam();
    const reference::Result r = reference::check(e.source, e.keyword);
    EXPECT_EQ(r.text, e.text);
    EXPECT_EQ(r.message, e.message);
    EXPECT_EQ(r.caption, e.caption);
    EXPECT_EQ(r.refused, e.caption == kRefused);
}

INSTANTIATE_TEST_SUITE_P(Check, ExampleTest, testing::ValuesIn(examples()),
                         [](const testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// The outcome's numbers behind the message, for a case that uses them all.
TEST(Outcome, NumbersBehindTheMessage) {
    const quorvel::Check c = quorvel::check("<p>Seo, SEO and \U0001F600seo</p>", "s eo");
    EXPECT_EQ(c.text, "Seo,SEOand\U0001F600seo");
    EXPECT_FALSE(c.outcome.refused);
    EXPECT_TRUE(c.outcome.counted());
    EXPECT_EQ(c.outcome.characters, 15u);  // 14 characters, the emoji counting 2
    EXPECT_EQ(c.outcome.keyword_length, 3u);
    EXPECT_EQ(c.outcome.occurrences, 3u);
    EXPECT_EQ(c.outcome.density_tenths, 600u);  // 3 * 3 * 1000 / 15
}

// measure() reads text that did not come from clean() the same way.
TEST(Outcome, MeasureReadsInvalidBytesAsReplacement) {
    const quorvel::Outcome o = quorvel::measure("a\xFF" "b", "\xEF\xBF\xBD");
    EXPECT_EQ(o.characters, 3u);
    EXPECT_EQ(o.keyword_length, 1u);
    EXPECT_EQ(o.occurrences, 1u);
}

// ---------------------------------------------------------------------------

TEST(FormatDensity, WholeValuesHaveNoPointOthersOneDigit) {
    const struct {
        std::uint64_t tenths;
        const char* shown;
    } rows[] = {
        {0, "0"},          {1, "0.1"},       {5, "0.5"},     {9, "0.9"},
        {10, "1"},         {11, "1.1"},      {100, "10"},    {444, "44.4"},
        {1000, "100"},     {1500, "150"},    {1501, "150.1"}, {123456789, "12345678.9"},
        {1000000000000, "100000000000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(quorvel::format_density(row.tenths), row.shown) << "tenths " << row.tenths;
    }
}

TEST(Utf8, InvalidBytesFoundAndReplacedOneByOne) {
    const struct {
        std::string input;
        std::size_t first_invalid;
        std::string valid;
        std::uint64_t units;
    } rows[] = {
        {"", std::string_view::npos, "", 0},
        {"abc\u00E9\u4E2D\U0001F600", std::string_view::npos, "abc\u00E9\u4E2D\U0001F600", 7},
        {"ab\xFF", 2, "ab" FFFD, 3},
        {"\xC3", 0, FFFD, 1},
        {"\xE4\xB8" "a", 0, FFFD FFFD "a", 3},
        {"x\xF0\x9F\x98", 1, "x" FFFD FFFD FFFD, 4},
        {"\xF4\x90\x80\x80", 0, FFFD FFFD FFFD FFFD, 4},
        {"\xED\x9F\xBF\xED\xA0\x80", 3, "\uD7FF" FFFD FFFD FFFD, 4},
        {"\xE0\x9F\xBF", 0, FFFD FFFD FFFD, 3},
        {"\x80\xBF", 0, FFFD FFFD, 2},
        // Past the first eight ASCII bytes, in case they are skipped as a word.
        {"abcdefgh\x80", 8, "abcdefgh" FFFD, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("input \"" + escaped(row.input) + "\"");
        EXPECT_EQ(quorvel::first_invalid_utf8(row.input), row.first_invalid);
        EXPECT_EQ(quorvel::to_valid_utf8(row.input), row.valid);
        EXPECT_EQ(quorvel::utf16_length(row.input), row.units);
    }
}

// The test command runs these tests once as they are and once with
// QUORVEL_KERNELS=portable: each run must use the set it names.
TEST(Kernels, ChosenAsTheEnvironmentSays) {
    const char* const forced = std::getenv("QUORVEL_KERNELS");
    const quorvel::Kernels* const fastest = quorvel::kernels::avx2();
    const quorvel::Kernels& expected = (forced != nullptr && std::string_view(forced) == "portable") || !fastest
                                           ? quorvel::kernels::portable()
                                           : *fastest;
    EXPECT_STREQ(quorvel::kernels::chosen().name, expected.name);
    const std::vector<const quorvel::Kernels*> sets = quorvel::kernels::available();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.front(), &quorvel::kernels::chosen());
    EXPECT_EQ(sets.size(), fastest ? 2u : 1u);
}

// ---------------------------------------------------------------------------
// Differential comparison with the reference model.

// Field by field; empty when they agree. The count and density are compared
// only where the engine promises them.
std::string differences(const quorvel::Check& c, const reference::Result& r) {
    std::string d;
    const quorvel::Outcome& o = c.outcome;
    if (c.text != r.text) d += "\n  text: engine \"" + escaped(c.text) + "\" model \"" + escaped(r.text) + "\"";
    if (o.characters != r.characters) {
        d += "\n  characters: engine " + std::to_string(o.characters) + " model " + std::to_string(r.characters);
    }
    if (o.keyword_length != r.keyword_length) {
        d += "\n  keyword_length: engine " + std::to_string(o.keyword_length) + " model " +
             std::to_string(r.keyword_length);
    }
    if (o.refused != r.refused) d += "\n  refused differs";
    if (o.counted() && o.occurrences != r.occurrences) {
        d += "\n  occurrences: engine " + std::to_string(o.occurrences) + " model " + std::to_string(r.occurrences);
    }
    if (o.counted() && o.density_tenths != r.density_tenths) {
        d += "\n  density_tenths: engine " + std::to_string(o.density_tenths) + " model " +
             std::to_string(r.density_tenths);
    }
    if (o.message != r.message) d += "\n  message: engine \"" + o.message + "\" model \"" + r.message + "\"";
    if (o.caption != r.caption) d += "\n  caption: engine \"" + o.caption + "\" model \"" + r.caption + "\"";
    return d;
}

// Pieces of sources. Markup: the markers every stage looks for, in several
// letter cases and with characters that fold onto ASCII.
const std::vector<std::string> kMarkupPieces = {
    "<", ">", "/", "<script", "<SCRIPT>", "<Script", "<\u017Fcript", "</script>", "</SCRIPT>", "</scr\u0130pt>",
    "</scr", "ipt>", "<\u017Fcri", "pt>", "script", "<%", "%>", "%", "<%>", "/>",
    "<meta name=\"description\" content=\"", "<metaNAME=DescriptionCONTENT=", "<meta name=de\u017Fcription content=",
    "<meta name=\"keywords\" content=\"", "<metaNAME=keywordsCONTENT=", "<META NAME=\u212Aeywords CONTENT=",
};
// Text: the first pass's removals and the pieces entities can be joined from,
// letters that fold (onto ASCII, growing or shrinking in UTF-8, outside the
// BMP), blanks that stay, Chinese, and bytes that are not UTF-8.
const std::vector<std::string> kTextPieces = {
    "&nbsp;", "&gt;", "&lt;", "&NBSP;", "&", "nb", "sp;", "&g", "&l", "t;", "=",
    " ", "  ", "\t", "\r", "\n", "\r\n", "\"",
    "a", "A", "b", "ab", "aa", "s", "k", "\uFF41", "\uFF21", "\u03C3", "\u03A3", "\u03C2", "\u017F", "\u212A",
    "\u023A", "\u2C65", "\u1E9E", "\u00DF", "\U00010400", "\U00010428", "\u00A0", "\u3000",
    "中", "中文", "\U0001F600", "\xFF", "\xC3", "\xE4\xB8", "\xED\xA0\x80", "\xF0\x9F\x98",
};

const std::vector<std::string> kKeywordPieces = {
    "a", "A", "b", "aa", "ab", "s", "S", "k", "K", "\uFF41", "\uFF21", "\u03C3", "\u03A3", "\u03C2", "\u017F",
    "\u212A", "\u2C65", "\u023A", "\u00DF", "\u1E9E", "\U00010428", "\U00010400", "中", "\U0001F600", " ", "\t",
    "\xFF", "\xC3", ">", "%", "&", "/", "\u00A0", "\u3000", "t;", "script",
};

const std::string& pick(std::mt19937& rng, const std::vector<std::string>& pieces) {
    return pieces[rng() % pieces.size()];
}

// Up to max_pieces pieces, one in `markup_one_in` of them markup: with more,
// an unclosed "<" or opener would usually leave little text to count in.
std::string random_source(std::mt19937& rng, unsigned max_pieces, unsigned markup_one_in) {
    std::string out;
    for (unsigned n = rng() % (max_pieces + 1); n > 0; --n) {
        out += rng() % markup_one_in == 0 ? pick(rng, kMarkupPieces) : pick(rng, kTextPieces);
    }
    return out;
}

// A source built around meta tags, so that their contents, put in front of
// the text, often start or end in the middle of a marker: short runs of
// pieces between up to three meta tags, each tag closed by ">" or "/>" or left
// open.
std::string random_meta_source(std::mt19937& rng) {
    static const std::vector<std::string> prefixes = {
        "<meta name=\"description\" content=\"", "<meta name=description content=",
        "<META NAME=DESCRIPTION CONTENT=", "<meta name=\"keywords\" content=\"", "<meta name=keywords content=",
        "<metaNAME=\u212AeywordsCONTENT=",
    };
    static const std::vector<std::string> closers = {">", "\">", "/>", ""};
    std::string out = random_source(rng, 4, 2);
    for (unsigned n = 1 + rng() % 3; n > 0; --n) {
        out += pick(rng, prefixes) + random_source(rng, 4, 2) + pick(rng, closers) + random_source(rng, 4, 2);
    }
    return out;
}

std::string random_keyword(std::mt19937& rng, unsigned max_pieces) {
    std::string out;
    for (unsigned n = rng() % (max_pieces + 1); n > 0; --n) out += pick(rng, kKeywordPieces);
    return out;
}

// Runs `rounds` random checks and reports up to a few disagreements, each with
// the input that shows it.
template <class MakeSource>
void compare_with_model(std::uint32_t seed, int rounds, MakeSource make_source) {
    std::mt19937 rng(seed);
    int failures = 0;
    for (int i = 0; i < rounds && failures < 5; ++i) {
        const std::string source = make_source(rng);
        std::string keyword = random_keyword(rng, 4);
        // Half the time, search for a piece of what the model kept (possibly
        // cut inside a character), so that the count is often above zero.
        if (rng() % 2 == 0) {
            const std::string kept = reference::check(source, "").text;
            if (!kept.empty()) keyword = kept.substr(rng() % kept.size(), 1 + rng() % 6);
        }
        const reference::Result expected = reference::check(source, keyword);
        const quorvel::Check got = quorvel::check(source, keyword);
        const std::string d = differences(got, expected);
        if (!d.empty()) {
            ++failures;
            ADD_FAILURE() << "round " << i << "\n  source \"" << escaped(source) << "\"\n  keyword \""
                          << escaped(keyword) << "\"" << d;
        }
    }
}

TEST(Differential, ShortInputsAgreeWithModel) {
    // Mostly markup, then mostly text.
    compare_with_model(20240611, 20000, [](std::mt19937& rng) { return random_source(rng, 16, 2); });
    compare_with_model(20240612, 20000, [](std::mt19937& rng) { return random_source(rng, 24, 5); });
}

TEST(Differential, MetaContentsAgreeWithModel) { compare_with_model(31337, 20000, random_meta_source); }

TEST(Differential, LongerInputsAgreeWithModel) {
    compare_with_model(7, 2000, [](std::mt19937& rng) { return random_source(rng, 300, 12); });
}

// ---------------------------------------------------------------------------
// Long texts. The counter folds the cleaned text in windows (of
// sizes::kWindow bytes, so every MiB is a seam), carrying a little of each
// window into the next; these put matches on and across the window seams.
// The texts hold nothing the cleaning removes, so the cleaned text is the
// text itself, and the expected count comes from a plain position-by-position
// comparison.

constexpr std::size_t kMiB = std::size_t{1} << 20;
static_assert(kMiB % quorvel::sizes::kWindow == 0, "a MiB ends on a window seam");

std::string to_utf8(const std::u32string& text) {
    std::string out;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()))
        .toUTF8String(out);
    return out;
}

std::uint64_t utf16_units(const std::u32string& text) {
    std::uint64_t n = 0;
    for (const char32_t c : text) n += c > 0xFFFF ? 2 : 1;
    return n;
}

// Every start position where the keyword matches, letters folded one by one:
// time proportional to text length times keyword length.
std::uint64_t count_by_position(const std::u32string& text, const std::u32string& keyword) {
    const auto fold = [](char32_t c) { return u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT); };
    std::vector<UChar32> t(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) t[i] = fold(text[i]);
    std::uint64_t n = 0;
    for (std::size_t i = 0; i + keyword.size() <= t.size(); ++i) {
        std::size_t k = 0;
        while (k < keyword.size() && t[i + k] == fold(keyword[k])) ++k;
        n += k == keyword.size();
    }
    return n;
}

std::u32string repeated(std::u32string_view unit, std::size_t times) {
    std::u32string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

struct LongCase {
    const char* name;
    std::u32string text;
    std::u32string keyword;
    std::uint64_t by_construction;  // the count the text was built to give
};

std::vector<LongCase> long_cases() {
    const std::u32string x = U"x";
    std::vector<LongCase> cases;
    // ASCII match across the first seam.
    cases.push_back({"AsciiAcrossSeam", repeated(x, kMiB - 1) + U"ab" + repeated(x, 5), U"AB", 1});
    // A three-byte character whose bytes straddle the seam, inside a match.
    cases.push_back({"ChineseStraddlesSeam", repeated(x, kMiB - 1) + U"中文" + repeated(x, 5), U"x中文", 1});
    // A two-byte letter that folds, straddling the seam.
    cases.push_back({"FoldingLetterStraddlesSeam", repeated(x, kMiB - 1) + U"\u03A3a" + x, U"\u03C3A", 1});
    // A four-byte character straddling the seam, two of them in the keyword.
    cases.push_back({"EmojiStraddlesSeam", repeated(x, kMiB - 2) + U"\U0001F600\U0001F600x", U"\U0001F600\U0001F600X",
                     1});
    // Matches that end exactly at the seam and start exactly on it.
    cases.push_back({"MatchesEndAndStartOnSeam", repeated(x, kMiB - 2) + U"abab" + repeated(x, 3), U"ab", 2});
    // Folding shrinks each character from three bytes to one.
    cases.push_back({"KelvinRunShrinksWhenFolded", repeated(U"\u212A", 900000), U"kk", 899999});
    // Folding grows each character from two bytes to three.
    cases.push_back({"GrowingFoldRun", repeated(U"\u023A", 700000), U"\u2C65\u2C65\u2C65", 699998});
    // Periodic keywords over runs that cross two seams.
    cases.push_back({"LongRunOfOneLetter", repeated(U"a", 3 * kMiB), U"aaaa", 3 * kMiB - 3});
    cases.push_back({"AbabOnAbRun", repeated(U"ab", 1200000), U"ABAB", 1199999});
    cases.push_back({"ManyAThenBOnRepeatedBlocks", repeated(U"aaaaaaab", 400000), U"aaab", 400000});
    cases.push_back({"LongAaabOnLongRun", repeated(U"a", 2 * kMiB + 7) + U"b", repeated(U"a", 40) + U"b", 1});
    cases.push_back({"AabaAcrossSeams", repeated(U"aaba", 700000), U"abaa", 699999});
    // Letters in both cases: every start a candidate, or none but the last.
    cases.push_back({"CaseMixedRunOfOneLetter", repeated(U"aA", 1500000), U"AaAa", 2999997});
    cases.push_back({"CaseMixedRunAgainstLongAaab", repeated(U"Aa", kMiB + 3) + U"B", repeated(U"a", 40) + U"b", 1});
    // Every window holds letters that fold onto ASCII.
    cases.push_back({"LongSAndCapitalRun", repeated(U"\u017FS", 600000), U"ss", 1199999});
    cases.push_back({"KelvinAmongCapitals", repeated(U"K\u212Ak", 400000), U"kkk", 1199998});
    return cases;
}

TEST(LongText, CountsAcrossWindowSeams) {
    for (const LongCase& lc : long_cases()) {
        SCOPED_TRACE(lc.name);
        const std::string source = to_utf8(lc.text);
        const std::uint64_t expected = count_by_position(lc.text, lc.keyword);
        ASSERT_EQ(expected, lc.by_construction);  // the text is what it was meant to be
        const quorvel::Check c = quorvel::check(source, to_utf8(lc.keyword));
        EXPECT_EQ(c.text.size(), source.size());
        EXPECT_TRUE(c.text == source);
        EXPECT_EQ(c.outcome.characters, utf16_units(lc.text));
        EXPECT_EQ(c.outcome.occurrences, expected);
    }
}

// Pseudo-random letters that fold onto each other, long enough to cross two
// seams, with keywords of several periods.
TEST(LongText, RandomLettersCountLikePositionByPosition) {
    std::mt19937 rng(99);
    const char32_t letters[] = {U'a', U'A', U'b', U'B', U'\uFF41', U'\u212A', U'k'};
    std::u32string text(2 * kMiB + 12345, U'a');
    for (char32_t& c : text) c = letters[rng() % 7];
    const std::string source = to_utf8(text);
    for (const std::u32string keyword : {U"ab", U"aba", U"abaab", U"aaaa", U"Kk", U"\uFF21b", U"babab"}) {
        SCOPED_TRACE(to_utf8(keyword));
        const quorvel::Check c = quorvel::check(source, to_utf8(keyword));
        EXPECT_EQ(c.outcome.characters, utf16_units(text));
        EXPECT_EQ(c.outcome.occurrences, count_by_position(text, keyword));
    }
}

// ASCII keywords in a long text of ASCII letters in both cases and of the
// bytes that differ from letters only in their case bit ("@" "`" "[" "{"),
// with now and then a character outside ASCII: ones that fold onto ASCII
// letters, few enough that some windows hold one and others none, and more
// often ones that share lead bytes with them, or with nothing, that do not.
TEST(LongText, AsciiKeywordsAmongOtherCharactersCountLikePositionByPosition) {
    std::mt19937 rng(2024);
    const char32_t common[] = {U'a', U'A', U's', U'S', U'k', U'K', U'e', U'@', U'`', U'[', U'{'};
    const char32_t folding_onto_ascii[] = {U'\u017F', U'\u212A'};
    const char32_t other[] = {U'\u0161', U'\u2014', U'\u2122', U'\u212B', U'\U0001F600', U'\U00010400', U'\u4E2D'};
    std::u32string text(2 * kMiB + 777, U'a');
    for (char32_t& c : text) {
        const std::uint32_t r = rng();
        if (r % 150000 == 0) {
            c = folding_onto_ascii[rng() % 2];
        } else if (r % 2048 == 1) {
            c = other[rng() % 7];
        } else {
            c = common[rng() % 11];
        }
    }
    const std::string source = to_utf8(text);
    for (const std::u32string keyword :
         {U"s", U"K", U"sk", U"`{", U"[A", U"@`", U"Kse", U"sKaS", U"a@k`s", U"as\u017Fk", U"\u212Aes", U"SaKe[a",
          U"sKeS@ka`", U"kskskska{a@sse", U"aesk[seeka`@sKaesa"}) {
        SCOPED_TRACE(to_utf8(keyword));
        const quorvel::Check c = quorvel::check(source, to_utf8(keyword));
        EXPECT_EQ(c.outcome.characters, utf16_units(text));
        EXPECT_EQ(c.outcome.occurrences, count_by_position(text, keyword));
    }
}

// ---------------------------------------------------------------------------
// Edges. The engine reads long texts in blocks of 32 and 64 bytes, checks the
// source for UTF-8 in segments and chunks that double in size, and counts in
// windows (sizes.h). These slide snippets whose handling needs the bytes on
// both sides of a place across every offset near such edges. What each
// snippet becomes was worked out by hand; the reference model agrees on the
// snippet alone.

namespace sizes = quorvel::sizes;

// Where the pieces of a text end when it is read in pieces that double from
// `first` bytes, up to the end of the first piece of `last` bytes.
std::vector<std::size_t> doubling_edges(std::size_t first, std::size_t last) {
    std::vector<std::size_t> edges;
    for (std::size_t size = first, edge = first; size <= last; size *= 2, edge += size) edges.push_back(edge);
    return edges;
}

// Offsets that put a snippet across every block edge up to the second
// segment edge and some way past it, and across every later edge of the
// segments and of the UTF-8 check's chunks, up to the end of the first chunk
// of the largest size.
std::vector<std::size_t> edge_offsets() {
    // How far a snippet may start before an edge, and after it, and still
    // need the bytes on both sides.
    constexpr std::size_t kBefore = 40;
    constexpr std::size_t kAfter = 8;
    const std::vector<std::size_t> segments = doubling_edges(sizes::kFirstSegment, sizes::kLastChunk);
    const std::vector<std::size_t> chunks = doubling_edges(sizes::kFirstChunk, sizes::kLastChunk);
    const std::size_t all_below = segments.at(1) + 2 * sizes::kFirstSegment;
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < all_below; ++k) out.push_back(k);
    std::vector<std::size_t> edges = segments;
    edges.insert(edges.end(), chunks.begin(), chunks.end());
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (const std::size_t edge : edges) {
        for (std::size_t k = std::max(edge - kBefore, all_below); k < edge + kAfter; ++k) out.push_back(k);
    }
    return out;
}

std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

struct Snippet {
    const char* name;
    std::string source;
    std::string text;  // what clean() makes of it
};

// Each snippet after k bytes of "a" and before nothing or a run of "b" (both
// left alone by the cleaning) cleans to its text between the same bytes.
void expect_cleaned_anywhere(const std::vector<Snippet>& rows) {
    for (const Snippet& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(reference::check(row.source, "").text, row.text);
        for (const std::string& tail : {std::string(), std::string(70, 'b')}) {
            for (const std::size_t k : edge_offsets()) {
                const std::string before(k, 'a');
                ASSERT_EQ(quorvel::clean(before + row.source + tail), before + row.text + tail)
                    << "after " << k << " bytes, " << tail.size() << " after";
            }
        }
    }
}

TEST(Edges, InvalidBytesFoundWhereverTheyFall) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t first_invalid;
        std::string valid;
    } rows[] = {
        {"StrayAfterFourBytes", "\xF0\x9F\x98\x80\x80", 4, "\U0001F600" FFFD},
        {"TruncatedThreeBytes", "\xE4\xB8" "x", 0, FFFD FFFD "x"},
        {"LoneLead", "\xC3", 0, FFFD},
        {"Surrogate", "\xED\xA0\x80", 0, FFFD FFFD FFFD},
        {"ExtraContinuation", "\xC3\xA9\xA9", 2, "\u00E9" FFFD},
        {"AboveMaximum", "\xF4\x90\x80\x80", 0, FFFD FFFD FFFD FFFD},
        {"ContinuationRun", "\x80\x80\x80\x80\x80\x80", 0, FFFD FFFD FFFD FFFD FFFD FFFD},
        {"ValidFourByteRun", "\U0001F600\U0001F600\U0001F600", std::string_view::npos,
         "\U0001F600\U0001F600\U0001F600"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& tail : {std::string(), std::string(40, 'b')}) {
            for (const std::size_t k : edge_offsets()) {
                const std::string before(k, 'a');
                const std::string input = before + row.bytes + tail;
                const std::string valid = before + row.valid + tail;
                const std::size_t first =
                    row.first_invalid == std::string_view::npos ? row.first_invalid : k + row.first_invalid;
                ASSERT_EQ(quorvel::first_invalid_utf8(input), first) << "after " << k << " bytes";
                ASSERT_EQ(quorvel::to_valid_utf8(input), valid) << "after " << k << " bytes";
                ASSERT_EQ(quorvel::clean(input), valid) << "after " << k << " bytes";
            }
        }
    }
}

// Entity chains, and invalid bytes met while the entities are still being
// worked out.
TEST(Edges, EntitiesRemovedWhereverTheyFall) {
    expect_cleaned_anywhere({
        {"Chain", "&l&g&nbsp;t;t;x", "x"},
        {"ChainThenInvalidByte", "&l&g&nbsp;t;t;\xFF" "x", FFFD "x"},
        {"InvalidByteThenChain", "\xFF&l&g&nbsp;t;t;x", FFFD "x"},
        {"InvalidByteInsideEntity", "&nb\xFFsp;x", "&nb" FFFD "sp;x"},
        {"InvalidByteLongAfterChain", "&l&g&nbsp;t;t;" + std::string(100, 'z') + "\xC3", std::string(100, 'z') + FFFD},
        {"SpacesJoinEntity", "&g" + std::string(40, ' ') + "t;x", "x"},
        {"TabsBlockEntity", "&nb\t\tsp;x", "&nbsp;x"},
        // Removals further on must still see a tab or quote left behind.
        {"TabEarlyInChain", "&\tl&g&nbsp;t;t;x", "&lt;x"},
        {"QuoteEarlyInChain", "&l\"&g&nbsp;t;t;x", "&lt;x"},
        {"AmpersandRun", std::string(100, '&') + "lt;x", std::string(99, '&') + "x"},
        {"SemicolonRun", "&" + std::string(70, ';') + "x", "&" + std::string(70, ';') + "x"},
        {"NbspRun", repeat("&nbsp;", 20) + "x", "x"},
        {"EntityAfterQuietStretch", "&" + std::string(40, 'q') + "&gt;x", "&" + std::string(40, 'q') + "x"},
    });
}

// Tags and server blocks, whose ends and openers may fall on either side of
// a block edge.
TEST(Edges, TagsAndServerBlocksRemovedWhereverTheyFall) {
    expect_cleaned_anywhere({
        {"TagsAndServerBlocks", "<a>b<%c%>d<e<%>f>g", "bdg"},
        {"ServerBlockInsideTag", "<<%>l%>m>n", "m>n"},
        {"StrayClosers", "i>j%>k", "i>j%>k"},
        {"LongTag", "<" + std::string(150, 't') + ">o", "o"},
        {"LongServerBlock", "<%" + std::string(150, 's') + "%>p", "p"},
        {"ScriptBlock", "<script>" + std::string(100, 'v') + "</script>q", "q"},
        {"ServerOpenerAcrossScriptBlock", "<<script>x</script>%r%>s", "s"},
    });
}

// A match across the seam of two windows, where either, both or neither of
// them holds a letter that has to be folded first; and a keyword longer than
// a quarter of a window, whose windows grow with it.
TEST(Edges, MatchesAcrossWindowsFoldedOrNot) {
    constexpr std::size_t kWindow = sizes::kWindow;
    const std::string x = "x";
    std::mt19937 rng(5);
    // Longer than a quarter of a window, so that its windows are four times
    // its length; the first match straddles the first of them.
    std::string long_keyword(kWindow * 5 / 16, 'a');
    for (char& c : long_keyword) c = static_cast<char>('a' + rng() % 4);
    std::string upper_keyword = long_keyword;
    for (std::size_t i = 0; i < upper_keyword.size(); i += 3) upper_keyword[i] = static_cast<char>(upper_keyword[i] - 32);
    const struct {
        const char* name;
        std::string text;
        std::string keyword;
        std::uint64_t occurrences;
    } rows[] = {
        {"FoldedThenPlain", "A" + repeat(x, kWindow - 2) + "ab" + repeat(x, 100), "ab", 1},
        {"PlainThenFolded", repeat(x, kWindow - 1) + "aB" + repeat(x, 100), "ab", 1},
        {"PlainThenPlain", repeat(x, kWindow - 1) + "ab" + repeat(x, 100), "ab", 1},
        {"FoldedThenFolded", "A" + repeat(x, kWindow - 2) + "aB" + repeat(x, 100), "ab", 1},
        {"FoldedThenPlainLongMatch", "A" + repeat(x, kWindow - 10) + "abcdefghijklmnopqrst", "abcdefghijklmnopqrst", 1},
        // A window is folded only for a character outside ASCII that folds
        // onto the keyword's letters; the bytes carried over the seam may
        // then be capitals that were never folded, or letters that were.
        {"CapitalThenLongS", repeat(x, kWindow - 1) + "S\u017F" + repeat(x, 100), "ss", 1},
        {"LongSThenCapital", repeat(x, kWindow - 2) + "\u017FS" + repeat(x, 100), "ss", 1},
        {"CapitalThenKelvin", repeat(x, kWindow - 1) + "K\u212A" + repeat(x, 100), "kk", 1},
        {"KelvinThenCapital", repeat(x, kWindow - 3) + "\u212AK" + repeat(x, 100), "kk", 1},
        {"FoldedThenCaselessMatch", "\u017F" + repeat(x, kWindow - 6) + "SEOseo" + repeat(x, 100), "seoseo", 1},
        {"CaselessThenFoldedMatch", repeat(x, kWindow - 4) + "SEOs" + "eO\u017F" + repeat(x, 100), "seoseo", 1},
        // The same for a keyword outside ASCII, which any window with a
        // letter folding onto it has folded.
        {"FoldedThenPlainGreek", "\u03A3" + repeat(x, kWindow - 4) + "\u03C3b" + repeat(x, 100), "\u03C3b", 1},
        {"PlainThenFoldedGreek", repeat(x, kWindow - 2) + "\u03C3B" + repeat(x, 100), "\u03C3b", 1},
        {"LongKeyword",
         repeat("y", 4 * long_keyword.size() - long_keyword.size() / 2) + long_keyword + "zz" + upper_keyword + "zz" +
             long_keyword + "y",
         long_keyword, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const quorvel::Check c = quorvel::check(row.text, row.keyword);
        EXPECT_TRUE(c.text == row.text);
        // Every character is below U+10000: one unit for each byte that
        // starts one.
        const auto units = std::count_if(row.text.begin(), row.text.end(), [](char b) { return (b & 0xC0) != 0x80; });
        EXPECT_EQ(c.outcome.characters, static_cast<std::uint64_t>(units));
        EXPECT_EQ(c.outcome.occurrences, row.occurrences);
    }
}

}  // namespace
