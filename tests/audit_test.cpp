// Tests of the page audit on small pages whose answers were worked out by
// hand: the keyword's count in each region, whole words, where the
// occurrences lie, the density band, the leading terms and phrases, variant
// folding, and the audit's errors and threads.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "quorvel/audit.h"
#include "quorvel/auditor.h"
#include "test_files.h"

namespace {

using quorvel::audit::Auditor;
using quorvel::audit::Band;
using quorvel::audit::DataFiles;
using quorvel::audit::KeywordAudit;
using quorvel::audit::Options;
using quorvel::audit::PageAudit;
using quorvel::audit::Region;
using quorvel::audit::Term;
using quorvel::audit::Verdict;

// One Auditor for the whole test program, as a program has one.
const Auditor& auditor() {
    // A function-local static is built once, on the first call, and C++ makes that initialization
    // happen once even if several threads reach it together; every test, including the threaded
    // one, then shares this default-built Auditor.
    static const Auditor a;
    return a;
}

// Audits the page for the one keyword and returns that keyword's result; at() throws
// std::out_of_range instead of reading past an empty list, so a missing result fails the test
// rather than crashing it.
KeywordAudit audit_one(const std::string& page, const std::string& keyword, const Options& options = {}) {
    PageAudit p = auditor().audit(page, {keyword}, options);
    return p.keywords.at(0);
}

// Regions as "name characters/occurrences", only those with text, in the
// order reports list them.
std::string regions(const KeywordAudit& k) {
    // Builds a string such as "title 7/1 h1 3/0 body 20/3", so that one EXPECT_EQ compares every
    // region at once.
    std::string out;
    for (std::size_t r = 0; r < quorvel::audit::kRegionCount; ++r) {
        const auto& c = k.regions[r];
        // value_or(0) treats an uncounted region, as for an empty keyword, like a region with no
        // occurrences. A region is skipped only when it has neither characters nor occurrences, so
        // "h1 3/0" still appears.
        if (c.characters == 0 && c.occurrences.value_or(0) == 0) continue;
        if (!out.empty()) out += ' ';
        // A missing occurrence count prints as "-", so "title 2/-" means two characters with no
        // keyword to count.
        out += std::string(quorvel::audit::region_name(static_cast<Region>(r))) + ' ' + std::to_string(c.characters) +
               '/' + (c.occurrences ? std::to_string(*c.occurrences) : "-");
    }
    return out;
}

// Joins terms as "term count" separated by ", ". An empty list gives "", which the tests use to
// mean that no phrase leads.
std::string terms(const std::vector<Term>& list) {
    std::string out;
    for (const Term& t : list) {
        if (!out.empty()) out += ", ";
        out += t.term + ' ' + std::to_string(t.count);
    }
    return out;
}

TEST(AuditRegions, CountedInEachPartOfThePage) {
    const struct {
        const char* name;
        std::string page;
        std::string keyword;
        std::string regions;
        std::uint64_t whole_words;
    } cases[] = {
        {"Latin page, meta attributes in any order and case",
         "<html><head><title>SEO tips</title>\n"
         "<meta content=\"seo, seo tools\" NAME=\"Keywords\">\n"
         "<META name=\" DESCRIPTION \" content=\"All about SEO\"></head>\n"
         "<body><h1>SEO</h1><p>Good seo is <a href=\"#\">seo work</a>. <img alt=\"seo logo\" src=x></p></body>",
         "seo", "title 7/1 description 11/1 keywords 12/2 h1 3/1 alt 7/1 links 7/1 body 20/3", 3},
        {"only the first description and keywords count; other meta names and attributes between",
         "<meta name=description content=seo><meta name=description content=\"seo seo\">"
         "<meta property=og:title content=seo name=keywords><meta name=author content=seo>",
         "seo", "description 3/1 keywords 3/1", 0},
        {"Chinese: an occurrence inside a longer word is not a whole word", "<p>软件包管理和软件下载</p>", "软件",
         "body 10/2", 1},
        {"nested headings: the inner heading's text is in both", "<h2>A<h3>seo B</h3>C seo</h2><h2>seo</h2>", "seo",
         "h2 12/3 h3 4/1 body 12/3", 3},
        {"script, style, template and comment contents are not text a reader sees",
         "<body>seo<script>var seo = 1;</script><style>.seo{}</style><template><p>seo</p></template>"
         "<!-- seo --><noscript>x</noscript></body>",
         "seo", "body 4/1", 1},
        {"entities decoded; spaces, no-break spaces, tabs and line breaks not counted",
         "<title>A&amp;B &lt;seo&gt;</title><p>x&nbsp;seo&#x20;y\t&copy;\r\n</p>", "seo", "title 8/1 body 6/1", 1},
        {"an occurrence across two headings is in neither, but in the body; tags end words",
         "<h1>se</h1><h1>o</h1>", "seo", "h1 3/0 body 3/1", 1},
        {"a link inside a heading counts in both", "<h1>about <a href=/>seo</a></h1>", "seo",
         "h1 8/1 links 3/1 body 8/1", 1},
        {"the source is read as the UTF-8 it is, whatever it declares",
         "<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\"><meta charset=big5>"
         "<title>关键字</title>关键字",
         "关键字", "title 3/1 body 3/1", 1},
        {"an empty keyword counts only characters", "<title>ab</title><p>c d</p>", "", "title 2/- body 2/-", 0},
        {"a keyword longer than the cleaned text is still found in a region", "<p>&copy;seo</p>", "&copy;seo",
         "body 4/0", 0},
        {"text after </body> and </html>, in any case, is in the body as a browser shows it",
         "<html><body><p>seo</p></BODY>seo <h2>seo</h2></html >seo<p>seo</p></bodyx>", "seo", "h2 3/1 body 15/5", 5},
    };
    // SCOPED_TRACE puts the case's name on any failure inside this iteration, so a failed
    // comparison names its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KeywordAudit k = audit_one(c.page, c.keyword);
        EXPECT_EQ(regions(k), c.regions);
        EXPECT_EQ(k.whole_words, c.whole_words);
    }
}

// Compares the classic cleaned text with the region counts of the same page, where the two parsers
// read the same bytes differently.
TEST(AuditRegions, CharactersNeverExceedThePage) {
    // Unclosed tags and server blocks are text to the parser: the body may
    // hold more than the cleaned text, never more than the source.
    const std::string page = "a <% b %> c < d";
    const PageAudit p = auditor().audit(page, {"b"}, {});
    EXPECT_EQ(p.characters, 2u);  // "ac": the classic check drops the server block and all after "<"
    // With spaces dropped, the body holds a, <, %, b, %, >, c, <, d: nine characters, one of them
    // the keyword b.
    EXPECT_EQ(regions(p.keywords[0]), "body 9/1");
}

TEST(AuditSpread, PositionsAndSlicesOfTheCleanedText) {
    // 100 characters: "seo" at 0 and 97.
    const std::string page = "seo" + std::string(94, 'x') + "seo";
    // The keyword in capitals still matches the page's lower case.
    const KeywordAudit k = audit_one(page, "SEO");
    EXPECT_EQ(k.positions, (std::vector<std::uint64_t>{0, 97}));
    // The 100 characters are split into 20 slices of 5, so offset 0 falls in slice 0 and offset 97
    // in slice 97 / 5 = 19.
    std::array<std::uint64_t, quorvel::audit::kSlices> spread{};
    spread[0] = 1;
    spread[19] = 1;
    EXPECT_EQ(k.spread, spread);

    // Positions stop at the first 10,000; the slices count them all.
    const KeywordAudit many = audit_one(std::string(10050, 'a'), "a");
    EXPECT_EQ(many.outcome.occurrences, 10050u);
    ASSERT_EQ(many.positions.size(), quorvel::audit::kMaxPositions);
    EXPECT_EQ(many.positions.back(), 9999u);
    std::uint64_t sum = 0;
    for (const std::uint64_t n : many.spread) sum += n;
    EXPECT_EQ(sum, 10050u);
    // Each slice is 10050 / 20 = 502.5 characters wide. Offsets 0 through 502 start below that
    // edge, giving 503 in the first slice.
    EXPECT_EQ(many.spread[0], 503u);  // offsets 0 to 502 lie below 10050 / 20
}

// The band's edges are inclusive and are compared with the density rounded to one decimal. For
// example, 1 in 41 is 2.439 %, shown as 2.4 %, so it falls below 2.5.
TEST(AuditBand, VerdictAgainstTheBandAsTheDensityIsShown) {
    Options o;
    o.band = Band{2.5, 10};
    const struct {
        std::string page;
        std::string keyword;
        std::optional<Verdict> verdict;
    } cases[] = {
        {"a" + std::string(39, 'x'), "a", Verdict::Within},  // 1 in 40: 2.5 %, the lower edge
        {"a" + std::string(40, 'x'), "a", Verdict::Below},   // 1 in 41: 2.4 %
        {"a" + std::string(9, 'x'), "a", Verdict::Within},   // 10 %, the upper edge
        {"aa" + std::string(9, 'x'), "a", Verdict::Above},   // 2 in 11: 18.2 %
        {"x", "xyz", std::nullopt},                           // refused
        {"x", "", std::nullopt},                              // nothing to count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page + " / " + c.keyword);
        EXPECT_EQ(audit_one(c.page, c.keyword, o).verdict, c.verdict);
    }
}

// Each case audits with no keywords at all, so only the leading terms and phrases are compared.
TEST(AuditTerms, LeadingWordsAndPhrases) {
    const struct {
        const char* name;
        std::string page;
        std::string top_terms;
        std::string top_phrases;
    } cases[] = {
        {"Latin: stop words and punctuation end phrases; title and body both count; a phrase seen once never leads",
         "<title>Density tool</title><p>The density tool checks density. A tool, a density!</p>",
         "density 4, tool 3, checks 1", "density tool 2"},
        {"Chinese: the dictionary's words", "<meta name=keywords content=\"关键字,关键字密度\"><p>网站优化的关键字密度</p>",
         "关键字 3, 密度 2, 网站 1, 优化 1", "关键字密度 2"},
        {"Traditional characters: words found in their Simplified forms too, and function words in either form",
         "<p>我們通過這個命令安裝軟體，我們通過這個命令安裝軟體。</p>", "命令 2, 安裝 2, 軟體 2",
         "命令安裝 2, 安裝軟體 2, 命令安裝軟體 2"},
        {"Chinese function words, measure-word phrases and table fillers never lead, nor begin or end a phrase",
         "<p>如果需要，可以通过一个命令安装软件包。我们可以安装软件包，也可以删除这个软件包。</p>"
         "<table><tr><td>同上</td></tr><tr><td>同上</td></tr></table>",
         "软件包 3, 安装 2, 需要 1, 命令 1, 删除 1", "安装软件包 2"},
        {"one word said again and again is no phrase", "<p>penguin penguin penguin penguin, penguin colony penguin colony</p>",
         "penguin 6, colony 2", "penguin colony 2"},
        {"single CJK characters, Latin words of one or two letters and numbers are left out",
         "<p>我 网 ab abc 42 3.5 ABC</p>", "abc 2", ""},
        {"an element's tags end a phrase; script text is never a term",
         "<p>keyword <b>density</b></p><script>density density</script>", "keyword 1, density 1", ""},
        {"other scripts by ICU's word breaks", "<p>Москва москва Straße, москва Straße</p>", "москва 3, straße 2",
         "москва straße 2"},
        {"Japanese, told by its kana, goes to ICU whole", "<p>日本語のテキスト、日本語</p>", "日本語 2, テキスト 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The keyword list is empty; top terms and phrases are still worked out from the page
        // alone.
        const PageAudit p = auditor().audit(c.page, {}, {});
        EXPECT_EQ(terms(p.top_terms), c.top_terms);
        EXPECT_EQ(terms(p.top_phrases), c.top_phrases);
    }
}

// A Chinese page written for this test, with what greedy longest matching
// got wrong (该文档, 在使用, 在上述, 软件包和文档, 文件系统), function words a
// page is full of (如果, 可以, 我们, 一个, 所有, 如下所示), table fillers (同上)
// and a paragraph after </html>. Its words were counted by hand: 软件包 27
// times (title 1, description 2, h1 1, the body 22, the last paragraph 1),
// 文档 6, 安装 7, 升级 6; 管理工具 is a word of the dictionary.
TEST(AuditTerms, ChinesePageCheckedByHand) {
    // QUORVEL_TEST_DATA is the folder of test pages. The ASSERT stops the test when the file
    // cannot be read, instead of comparing the terms of an empty page.
    const std::string page = quorvel::test::read_file(QUORVEL_TEST_DATA "/zh-guide.html");
    ASSERT_FALSE(page.empty());
    const PageAudit p = auditor().audit(page, {"软件包"}, {});
    EXPECT_EQ(terms(p.top_terms), "软件包 27, 安装 7, 升级 6, 文档 6, 管理 4, 管理工具 4, apt 4, 删除 3, 命令 3, 入门 2");
    EXPECT_EQ(terms(p.top_phrases),
              "软件包管理工具 4, 安装软件包 4, 软件包管理 3, 删除软件包 3, 管理入门 2, 软件包管理入门 2, 命令安装 2, "
              "apt install 2, 升级软件包 2");
    // The classic check counts the paragraph after </html>, and so does the
    // body: all 436 characters but the title's 7 and the description's 27.
    const KeywordAudit& k = p.keywords[0];
    EXPECT_EQ(k.outcome.characters, 436u);
    EXPECT_EQ(k.outcome.occurrences, 27u);
    // Title 1, description 2 and body 24 add up to the classic count of 27. The h1's and h2s'
    // occurrences lie inside the body's 24 and are not added again.
    EXPECT_EQ(regions(k), "title 7/1 description 27/2 h1 7/1 h2 16/3 body 402/24");
}

TEST(AuditTerms, DensityCountAndTopLimitAndUserStopWords) {
    // The cleaned text is "Densitytool" and "Thedensitytoolchecksdensity.Atool,adensity!": 54 characters.
    const std::string page = "<title>Density tool</title><p>The density tool checks density. A tool, a density!</p>";
    Options o;
    // top limits each list; with 2, only "density" and "tool" remain among the terms.
    o.top = 2;
    const PageAudit p = auditor().audit(page, {}, o);
    ASSERT_EQ(p.characters, 54u);
    ASSERT_EQ(p.top_terms.size(), 2u);
    // A term's density in tenths of a percent is count × length × 1000 / characters, rounded to
    // the nearest. Here 518.5 rounds up to 519.
    EXPECT_EQ(p.top_terms[0].density_tenths, 519u);  // 4 × 7 × 1000 / 54 = 518.5
    EXPECT_EQ(p.top_terms[1].density_tenths, 222u);  // 3 × 4 × 1000 / 54 = 222.2
    EXPECT_EQ(p.top_phrases[0].density_tenths, 407u);  // "density tool": 2 × 11 × 1000 / 54 = 407.4
    EXPECT_EQ(p.top_phrases.size(), 1u);  // the others are seen once

    // The stop word is given in capitals and still removes "density", so user stop words match
    // regardless of case. Every phrase that held "density" goes with it.
    o.stop_words = {"DENSITY"};
    o.top = 10;
    const PageAudit q = auditor().audit(page, {}, o);
    EXPECT_EQ(terms(q.top_terms), "tool 3, checks 1");
    EXPECT_EQ(terms(q.top_phrases), "");  // tool checks, once
}

TEST(AuditVariants, WidthAndChineseFoldEverywhereWhenAsked) {
    const std::string page = "<title>關鍵字</title><p>ＳＥＯ 关键字 seo</p>";
    // Without folding, the Traditional title and the full-width letters are different text, so
    // each keyword matches only its own form once.
    const PageAudit plain = auditor().audit(page, {"关键字", "SEO"}, {});
    EXPECT_EQ(plain.keywords[0].outcome.occurrences, 1u);
    EXPECT_EQ(plain.keywords[1].outcome.occurrences, 1u);
    EXPECT_FALSE(plain.fold_width);

    Options o;
    o.fold_width = true;
    o.fold_chinese = true;
    // Here the keywords are given in the Traditional and full-width forms, so folding must apply
    // to the keyword as well as to the page.
    const PageAudit folded = auditor().audit(page, {"關鍵字", "ＳＥＯ"}, o);
    EXPECT_TRUE(folded.fold_width && folded.fold_chinese);
    // The cleaned text stays as the page has it; lengths and positions too.
    EXPECT_EQ(folded.cleaned, "關鍵字ＳＥＯ关键字seo");
    const KeywordAudit& zh = folded.keywords[0];
    EXPECT_EQ(zh.outcome.occurrences, 2u);
    // Two occurrences of three characters in twelve give 2 × 3 / 12 = 50 %.
    EXPECT_EQ(zh.outcome.message, "有12个字符，关键字出现2次，关键字密度为50%。");
    // Positions index the unfolded text: 关键字 starts after 關鍵字ＳＥＯ, at offset 6.
    EXPECT_EQ(zh.positions, (std::vector<std::uint64_t>{0, 6}));
    EXPECT_EQ(regions(zh), "title 3/1 body 9/1");
    EXPECT_EQ(folded.keywords[1].positions, (std::vector<std::uint64_t>{3, 9}));
    EXPECT_EQ(folded.keywords[1].whole_words, 2u);
    EXPECT_EQ(terms(folded.top_terms), "关键字 2, seo 2");

    // The classic count alone folds the same way.
    EXPECT_EQ(auditor().measure(folded.cleaned, "ＳＥＯ", o).occurrences, 2u);
    EXPECT_EQ(auditor().measure(folded.cleaned, "ＳＥＯ", {}).occurrences, 1u);
}

TEST(AuditEntry, ClassicOutcomeUnchangedAndEveryKeywordInOrder) {
    const std::string page = "<meta name=keywords content=\"seo tool\"><p>SEO is seo</p><% x %>";
    const quorvel::Check classic = quorvel::check(page, "seo");
    // The empty keyword keeps its place in the list, so the results line up with the keywords as
    // passed.
    const PageAudit p = auditor().audit(page, {"seo", "", "tool"}, {});
    // The audit's cleaned text, character count and first message must equal those of the classic
    // check on the same page.
    EXPECT_EQ(p.cleaned, classic.text);
    EXPECT_EQ(p.characters, classic.outcome.characters);
    ASSERT_EQ(p.keywords.size(), 3u);
    EXPECT_EQ(p.keywords[0].keyword, "seo");
    EXPECT_EQ(p.keywords[0].outcome.message, classic.outcome.message);
    EXPECT_EQ(p.keywords[1].keyword, "");
    EXPECT_EQ(p.keywords[2].keyword, "tool");
}

TEST(AuditEntry, ThreadsShareOneAuditor) {
    const std::string a = "<title>关键字密度</title><p>网站优化的关键字密度 seo tools</p>";
    const std::string b = "<h1>Keyword density</h1><p>软件包管理和软件下载, keyword tools</p>";
    const PageAudit alone_a = auditor().audit(a, {"关键字"}, {});
    const PageAudit alone_b = auditor().audit(b, {"软件"}, {});
    std::vector<std::thread> threads;
    std::vector<std::string> failures(4);
    // Four threads each run 200 audits, alternating between the two pages by (t + i) % 2, and
    // compare each result with the single-threaded one above.
    for (int t = 0; t < 4; ++t) {
        // t is captured by value so each thread keeps its own index. Each thread writes only its
        // own slot in failures, so the threads never write the same string.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const bool first = (t + i) % 2 == 0;
                const PageAudit p = auditor().audit(first ? a : b, {first ? "关键字" : "软件"}, {});
                const PageAudit& want = first ? alone_a : alone_b;
                if (terms(p.top_terms) != terms(want.top_terms) ||
                    p.keywords[0].whole_words != want.keywords[0].whole_words) {
                    failures[static_cast<std::size_t>(t)] = "round " + std::to_string(i);
                    return;
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Failures are reported from the main thread after every join, and an empty slot means that
    // thread's 200 rounds all matched.
    for (const std::string& f : failures) EXPECT_EQ(f, "");
}

TEST(AuditEntry, MissingDataIsALoadErrorNamingTheFile) {
    quorvel::test::ScratchFolder scratch("audit");
    // Writes the file into the scratch folder and returns its full path, which the expected error
    // message repeats.
    const auto write = [&scratch](const char* name, const std::string& text) {
        quorvel::test::write_file(scratch.path() / name, text);
        return (scratch.path() / name).string();
    };
    const std::string no_count = write("no-count.txt", "软件 10 n\n\n软件包\n");
    const std::string bad_count = write("bad-count.txt", "软件 10x n\n");
    const std::string huge_count = write("huge-count.txt", "软件 1234567890123456 n\n");
    const std::string no_chinese = write("latin.txt", "AT&T 3 nz\nc# 3 nz\n");
    std::string long_word;
    // 65 copies of 的 make a word one character over the limit the loader allows.
    for (int i = 0; i < 65; ++i) long_word += "的";
    const std::string too_long = write("long.txt", "软件 1\n" + long_word + " 2\n");
    // A file holding only a "#" line yields no words at all.
    const std::string empty = write("empty.txt", "# nothing\n");
    const struct {
        const char* name;
        std::function<void(DataFiles&)> change;
        std::string error;
    } cases[] = {
        {"no dictionary", [](DataFiles& f) { f.dictionary = "/nonexistent/dict.txt"; },
         "cannot load the dictionary /nonexistent/dict.txt: No such file or directory"},
        {"a folder for the dictionary", [](DataFiles& f) { f.dictionary = "/usr/share"; },
         "cannot load the dictionary /usr/share: Is a directory"},
        {"a line without a count", [&](DataFiles& f) { f.dictionary = no_count; },
         "cannot load the dictionary " + no_count + ": line 3 is not a word and its count"},
        {"a count that is no number", [&](DataFiles& f) { f.dictionary = bad_count; },
         "cannot load the dictionary " + bad_count + ": line 1 has no whole count after its word"},
        {"a count too large", [&](DataFiles& f) { f.dictionary = huge_count; },
         "cannot load the dictionary " + huge_count + ": line 1 has a count too large"},
        {"a word of 65 characters", [&](DataFiles& f) { f.dictionary = too_long; },
         "cannot load the dictionary " + too_long + ": line 2 has a word longer than 64 characters"},
        {"a dictionary without Chinese words", [&](DataFiles& f) { f.dictionary = no_chinese; },
         "cannot load the dictionary " + no_chinese + ": it holds no Chinese words"},
        {"no stop words", [](DataFiles& f) { f.stop_words = "/nonexistent/stop.lex"; },
         "cannot load the stop words /nonexistent/stop.lex: No such file or directory"},
        {"no function words", [](DataFiles& f) { f.function_words = "/nonexistent/words.txt"; },
         "cannot load the function words /nonexistent/words.txt: No such file or directory"},
        {"a list of function words without words", [&](DataFiles& f) { f.function_words = empty; },
         "cannot load the function words " + empty + ": it holds no words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataFiles files;
        c.change(files);
        // Building the Auditor does not read the files. The error is expected only from the first
        // audit, which loads them.
        const Auditor a(files);
        try {
            a.audit("<p>x</p>", {"x"}, {});
            ADD_FAILURE() << "no error";
        } catch (const quorvel::audit::LoadError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // Without a report nothing needs the lexicon.
        EXPECT_EQ(a.measure("xx", "x", {}).occurrences, 2u);
    }

    // The table of Traditional characters is read to fold them, and for any
    // audit: the segmenter looks them up in their Simplified forms.
    DataFiles files;
    files.chinese_variants = "/nonexistent/TSCharacters.ocd2";
    const Auditor no_table(files);
    Options o;
    o.fold_chinese = true;
    // Asking to fold Chinese needs the table of Traditional characters, so prepare fails.
    EXPECT_THROW(no_table.prepare(o, false), quorvel::audit::LoadError);
    try {
        // Without folding, a true second argument still needs the table, and the error names the
        // file and the system's reason.
        no_table.prepare({}, true);
        ADD_FAILURE() << "no error";
    } catch (const quorvel::audit::LoadError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot load OpenCC's table /nonexistent/TSCharacters.ocd2: No such file or directory");
    }
    // With no folding and a false second argument, nothing needs the missing table, so prepare
    // does not throw.
    EXPECT_NO_THROW(no_table.prepare({}, false));
}

TEST(AuditNames, RegionsAndVerdictsAsTheJsonSpellsThem) {
    // The names are listed in Region's order, so the index r pairs each enum value with its
    // spelling.
    const char* const names[] = {"title", "description", "keywords", "h1", "h2", "h3",
                                 "h4",    "h5",          "h6",       "alt", "links", "body"};
    for (std::size_t r = 0; r < quorvel::audit::kRegionCount; ++r) {
        EXPECT_EQ(quorvel::audit::region_name(static_cast<Region>(r)), names[r]);
        EXPECT_EQ(quorvel::audit::region_from_name(names[r]), static_cast<Region>(r));
    }
    // Names are matched exactly as spelled: "H1" in capitals is not a region, and neither is
    // "head".
    EXPECT_EQ(quorvel::audit::region_from_name("H1"), std::nullopt);
    EXPECT_EQ(quorvel::audit::region_from_name("head"), std::nullopt);
    EXPECT_EQ(quorvel::audit::verdict_name(Verdict::Below), "below");
    EXPECT_EQ(quorvel::audit::verdict_name(Verdict::Within), "within");
    EXPECT_EQ(quorvel::audit::verdict_name(Verdict::Above), "above");
}

}  // namespace
