// Tests of the page audit on the command line: --report as text and as JSON,
// the options that shape it, their usage errors, and the classic output left
// as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "audit_options.h"
#include "html_tree.h"
#include "run_command.h"
#include "test_files.h"

namespace fs = std::filesystem;
using quorvel::test::HtmlTree;
using quorvel::test::Ran;
using quorvel::test::read_file;
using quorvel::test::with_class;
using quorvel::test::ScratchFolder;
using quorvel::test::write_file;

namespace {

// The one page every fixture test starts from: it has a title, meta keywords, an h1, a link and
// alt text, so each region the report breaks out holds something, and the figures below (32
// characters, seo found 3 times) follow from its cleaned text.
const std::string kPage =
    "<html><head><title>SEO 工具</title>"
    "<meta content=\"seo, 关键字\" name=\"keywords\"></head>"
    "<body><h1>关键字密度</h1><p>关键字密度检查 seo tools, <a href=\"/\">SEO</a> 软件包</p>"
    "<img alt=\"seo\" src=\"a.png\"></body></html>";

// Each test gets a fresh scratch folder holding page.html; the tests name files relative to it and
// read the results back from dir_.
class ReportCommand : public ::testing::Test {
protected:
    // A fatal failure here stops the test before its body runs, so no test writes into an empty
    // path.
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        write_file(dir_ / "page.html", kPage);
    }
    // Runs the built executable with the scratch folder, the arguments and the text given as
    // standard input.
    Ran run(const std::vector<std::string>& args, const std::string& input = "") {
        return quorvel::test::run_command(dir_, QUORVEL_DENSITY_EXE, args, input);
    }
    // Expects one JSON document per output line; empty output gives an empty vector, and a line
    // that is not JSON throws, which fails the test.
    std::vector<nlohmann::json> lines(const std::string& out) {
        std::vector<nlohmann::json> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) v.push_back(nlohmann::json::parse(line));
        return v;
    }

    // Must stay declared before dir_, since members are initialized in declaration order and dir_
    // is taken from scratch_.
    ScratchFolder scratch_{"report"};
    fs::path dir_ = scratch_.path();
};

// The same three keywords, one of them empty, with and without --report: each of the three lines,
// less its report member, must equal the classic line, so --report only adds.
TEST_F(ReportCommand, JsonKeepsTheNineFieldsAndAddsTheReport) {
    const Ran classic = run({"--json", "-k", "seo", "-k", "", "-k", "关键字", "page.html"});
    const Ran r = run({"--json", "--report", "-k", "seo", "-k", "", "-k", "关键字", "page.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto before = lines(classic.out);
    const auto after = lines(r.out);
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        nlohmann::json nine = after[i];
        nine.erase("report");
        EXPECT_EQ(nine, before[i]);
    }
    // Field order: the nine, then report; report's members in their order.
    const auto ordered = nlohmann::ordered_json::parse(r.out.substr(0, r.out.find('\n')));
    std::vector<std::string> keys;
    for (const auto& [k, v] : ordered.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "keyword", "refused", "characters", "occurrences", "density",
                                              "message", "caption", "text", "report"}));
    keys.clear();
    for (const auto& [k, v] : ordered["report"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"range", "regions", "whole_words", "positions", "spread", "top_terms",
                                              "top_phrases"}));

    // The cleaned text is "SEO工具" "关键字密度" "关键字密度检查seotools," "SEO" "软件包" (the
    // classic check reads no meta keywords whose content comes first). The
    // body, as the parser reads it, is the same less the title.
    const nlohmann::json& seo = after[0]["report"];
    // seo's density is 28.1%, above the 2–8% band shown in the plain output.
    EXPECT_EQ(seo["range"], nlohmann::json::parse(R"({"low":2,"high":8,"verdict":"above"})"));
    EXPECT_EQ(seo["regions"]["title"], nlohmann::json::parse(R"({"characters":5,"occurrences":1})"));
    // "seo, 关键字" with its space removed: s, e, o, the comma and three Han characters make 7.
    EXPECT_EQ(seo["regions"]["keywords"], nlohmann::json::parse(R"({"characters":7,"occurrences":1})"));
    EXPECT_EQ(seo["regions"]["h1"], nlohmann::json::parse(R"({"characters":5,"occurrences":0})"));
    EXPECT_EQ(seo["regions"]["alt"], nlohmann::json::parse(R"({"characters":3,"occurrences":1})"));
    EXPECT_EQ(seo["regions"]["links"], nlohmann::json::parse(R"({"characters":3,"occurrences":1})"));
    // 32 characters less the 5 of the title; seo occurs in "seotools" and in the link's "SEO".
    EXPECT_EQ(seo["regions"]["body"], nlohmann::json::parse(R"({"characters":27,"occurrences":2})"));
    EXPECT_EQ(seo["whole_words"], 2);
    // In "SEO工具关键字密度关键字密度检查seotools,SEO软件包", SEO starts at 0, seo after 3+5+7 = 15 more at 17...
    // rather at 3+2+5+7 = 17, and the last SEO after "seotools," (9 units) at 26.
    EXPECT_EQ(seo["positions"], nlohmann::json::parse("[0,17,26]"));
    EXPECT_EQ(seo["spread"].size(), 20u);
    // "seo" in the title, the meta keywords, the body and the link.
    EXPECT_EQ(seo["top_terms"][0], nlohmann::json::parse(R"({"term":"seo","count":4,"density":37.5})"));
    // With an empty keyword nothing is counted: occurrences and the verdict are null while
    // characters stays.
    EXPECT_EQ(after[1]["report"]["regions"]["body"], nlohmann::json::parse(R"({"characters":27,"occurrences":null})"));
    EXPECT_EQ(after[1]["report"]["range"]["verdict"], nullptr);
}

// Worked densities, rounded half up in tenths: 3×3×1000/32 = 281.25 gives 28.1; 关键字 3×3 gives the
// same; 关键字密度 2×5×1000/32 = 312.5 gives 31.3; --top 2 keeps two terms.
TEST_F(ReportCommand, PlainOutputIndentsTheAuditUnderTheMessage) {
    const Ran r = run({"--report", "--top", "2", "-k", "seo", "page.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "有32个字符，关键字出现3次，关键字密度为28.1%。\n"
              "  band 2–8%: above\n"
              "  regions (occurrences/characters): title 1/5, keywords 1/7, h1 0/5, alt 1/3, links 1/3, body 2/27\n"
              "  whole words: 2 of 2 in the body\n"
              "  top terms: seo 4 (37.5%), 关键字 3 (28.1%)\n"
              "  top phrases: 关键字密度 2 (31.3%)\n");  // seo 工具, seen once, is no leading phrase
}

// The stop-word file carries a byte order mark, a CRLF line, a blank line, padding and upper case,
// and both words must still be dropped.
TEST_F(ReportCommand, OptionsShapeTheAudit) {
    write_file(dir_ / "stop.txt", "\xEF\xBB\xBF关键字\r\n\n  SEO  \n");
    const Ran r = run({"--json", "--report", "--range", "30:40.5", "--top", "1", "--stop-words", "stop.txt", "-k",
                       "seo", "page.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = lines(r.out).at(0)["report"];
    // 28.1% lies below 30, and the fractional high end comes back as 40.5.
    EXPECT_EQ(j["range"], nlohmann::json::parse(R"({"low":30,"high":40.5,"verdict":"below"})"));
    // 2 × 2 × 1000 / 32 = 125 tenths, shown as 12.5.
    EXPECT_EQ(j["top_terms"], nlohmann::json::parse(R"([{"term":"密度","count":2,"density":12.5}])"));
    // With 关键字 and seo left out, the one phrase left, 密度检查, is seen once.
    EXPECT_EQ(j["top_phrases"], nlohmann::json::array());
}

TEST_F(ReportCommand, FoldingAppliesToTheClassicCountAndIsShown) {
    // Cleans to "ＳＥＯseo關鍵字", 9 characters; without folding only the half-width seo matches
    // (3×1000/9 gives 33.3) and Simplified 关键字 misses the Traditional form.
    write_file(dir_ / "wide.html", "<p>ＳＥＯ seo 關鍵字</p>");
    const Ran plain = run({"-k", "seo", "-k", "关键字", "wide.html"});
    EXPECT_EQ(plain.out, "有9个字符，关键字出现1次，关键字密度为33.3%。\n有9个字符，关键字出现0次，关键字密度为0%。\n");
    // Width folding lets ＳＥＯ match too (6000/9 gives 66.7), and Chinese folding lets 关键字 match
    // once; each folded line is followed by the folding note.
    const Ran folded = run({"--fold-width", "--fold-chinese", "-k", "seo", "-k", "关键字", "wide.html"});
    ASSERT_EQ(folded.status, 0) << folded.err;
    EXPECT_EQ(folded.out,
              "有9个字符，关键字出现2次，关键字密度为66.7%。\n"
              "  folding: full-width and half-width forms match, Traditional and Simplified Chinese match\n"
              "有9个字符，关键字出现1次，关键字密度为33.3%。\n"
              "  folding: full-width and half-width forms match, Traditional and Simplified Chinese match\n");
    const Ran json = run({"--json", "--fold-width", "-k", "seo", "wide.html"});
    const auto j = lines(json.out).at(0);
    EXPECT_EQ(j["occurrences"], 2);
    // The text in the output keeps its full-width letters; folding changes only the count.
    EXPECT_EQ(j["text"], "ＳＥＯseo關鍵字");
    EXPECT_EQ(j["folding"], nlohmann::json::parse(R"(["width"])"));
    // Folding alone adds the folding member but no report.
    EXPECT_FALSE(j.contains("report"));
}

// Both a plain run reading standard input ("-") and a JSON run with an empty keyword must give the
// same status, output and errors whether or not the audit options are added.
TEST_F(ReportCommand, AuditOptionsWithoutReportLeaveTheClassicOutputAlone) {
    write_file(dir_ / "stop.txt", "seo\n");
    for (const std::vector<std::string>& base : {std::vector<std::string>{"-k", "seo", "--text", "page.html", "-"},
                                                 std::vector<std::string>{"--json", "-k", "x", "-k", "", "page.html"}}) {
        std::vector<std::string> with = {"--range", "1:3", "--top", "3", "--stop-words", "stop.txt"};
        with.insert(with.end(), base.begin(), base.end());
        const Ran a = run(base, "<p>seo</p>");
        const Ran b = run(with, "<p>seo</p>");
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
    }
}

// Each bad value exits with 2, prints nothing on standard output, and gives the error followed by
// the help hint.
TEST_F(ReportCommand, BadOptionValuesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--range", "8:2"}, "invalid --range '8:2': LOW is above HIGH"},
        {{"--range", "2"}, "invalid --range '2': expected LOW:HIGH in percent, such as 2:8"},
        {{"--range", "-1:3"}, "invalid --range '-1:3': expected LOW:HIGH in percent, such as 2:8"},
        {{"--range", "1:x"}, "invalid --range '1:x': expected LOW:HIGH in percent, such as 2:8"},
        {{"--top", "-1"}, "invalid --top '-1': expected a whole number of 0 or more"},
        {{"--top", "3x"}, "invalid --top '3x': expected a whole number of 0 or more"},
        {{"--stop-words", "missing.txt"}, "cannot read stop-word file 'missing.txt': No such file or directory"},
        {{"--range"}, "option '--range' needs an argument"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--report", "page.html"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran r = run(args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "quorvel-density: " + c.error + "\nTry 'quorvel-density --help' for more information.\n");
    }
    // The stop-word file is read and checked even without --report; the check is a prefix match,
    // with "byte 0" naming the first byte that is not UTF-8.
    write_file(dir_ / "gbk.txt", "\xB9\xD8\xBC\xFC\xD7\xD6\n");
    const Ran bad = run({"--stop-words", "gbk.txt", "page.html"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("quorvel-density: stop-word file 'gbk.txt' is not UTF-8 (byte 0)\n", 0), 0u);
}

// --html: one report of every page that could be read, in the order given,
// each with the encoding it was decoded from; what comes from the pages and
// the user stays text; the results on standard output are those without
// --html.
TEST_F(ReportCommand, HtmlReportOfEveryPageReadBesideTheUsualOutput) {
    // The file name, the keyword and the page content are full of markup, quotes and entities,
    // which the report must carry through as text.
    const std::string hostile_name = "<i>x<!--'\"&amp;.html";
    const std::string hostile_keyword = "<script>alert(1)</script>";
    write_file(dir_ / hostile_name,
               "<title>\"><script>alert(1)</script></title>"
               "<meta name=\"description\" content=\"</textarea><!-- &lt;img src=x onerror=alert(1)&gt;\">"
               "<body><h1>seo <a href=\"javascript:alert(2)\">x</a></h1><p>seo ]]> <style>@import url(http://a/)"
               "</style></p><textarea></textarea><img alt=\"' onload='alert(3)\" src=\"http://x/\"></body>");
    write_file(dir_ / "gbk.html", "<meta charset=\"gb2312\"><p>\xB9\xD8\xBC\xFC\xD7\xD6 seo</p>");

    std::vector<std::string> args = {"-k", "seo", "-k", hostile_keyword, "page.html", "missing.html", hostile_name,
                                     "gbk.html"};
    const Ran without = run(args);
    args.insert(args.begin(), {"--html", "out.html"});
    const Ran r = run(args);
    // Status 2 comes from missing.html, which cannot be read; --html must leave standard output
    // and errors as they were.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, without.out);
    EXPECT_EQ(r.err, without.err);

    const HtmlTree tree{read_file(dir_ / "out.html")};
    ASSERT_TRUE(tree.parsed());
    EXPECT_EQ(tree.foreign(), std::vector<std::string>{});
    const std::string table = "//section" + with_class("overview") + "//table";
    // The overview lists only the three pages that were read, in the order given; gbk.html is
    // reported as GBK from its charset meta.
    EXPECT_EQ(tree.texts(table + "/tbody/tr/th"), (std::vector<std::string>{"page.html", hostile_name, "gbk.html"}));
    EXPECT_EQ(tree.texts(table + "/tbody/tr/td[1]"), (std::vector<std::string>{"UTF-8", "UTF-8", "GBK"}));
    // The second keyword appears in the fifth header cell in 「」 brackets, as plain text.
    EXPECT_EQ(tree.texts(table + "/thead/tr/th[5]"), std::vector<std::string>{"「" + hostile_keyword + "」"});

    // A report that cannot be written is an error, before any page is read
    // (files_cli_test.cpp has more).
    const Ran unwritable = run({"--html", "no/such/folder/out.html", "page.html"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.out, "");
    // Unlike the usage errors above, this one ends without the help hint.
    EXPECT_EQ(unwritable.err, "quorvel-density: cannot write no/such/folder/out.html: No such file or directory\n");
}

TEST(AuditOptionValues, BandsAndCounts) {
    std::string why;
    // The band may span 0 to 100 and may be a single value; the reason string is not checked here.
    const auto band = quorvel::cli::parse_band("0:100", why);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->low, 0.0);
    EXPECT_EQ(band->high, 100.0);
    EXPECT_TRUE(quorvel::cli::parse_band("2.5:2.5", why));
    // Rejected: missing or extra parts, a comma, a leading space, nan and inf, exponent and hex
    // forms.
    for (const char* bad : {"", ":", "2:", ":8", "2:8:9", "2,8", " 2:8", "nan:1", "inf:inf", "1e1:2", "0x1:2"}) {
        EXPECT_FALSE(quorvel::cli::parse_band(bad, why)) << bad;
    }
    EXPECT_EQ(quorvel::cli::parse_count("0"), 0u);
    EXPECT_EQ(quorvel::cli::parse_count("25"), 25u);
    // Any sign, even on zero, a fraction and a value too large to hold are all refused.
    for (const char* bad : {"", "-0", "+1", "1.0", "99999999999999999999999"}) {
        EXPECT_FALSE(quorvel::cli::parse_count(bad)) << bad;
    }
}

}  // namespace
