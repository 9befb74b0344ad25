// Tests of the HTML report: the document read back by libxml2's HTML parser,
// its overview, its keyword sections, the marked text, and pages whose
// content tries to become markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "html_tree.h"
#include "quorvel/density.h"
#include "quorvel/report.h"
#include "report_fixtures.h"

namespace {

using quorvel::test::HtmlTree;
using quorvel::test::with_class;
namespace audit = quorvel::audit;
namespace report = quorvel::report;

// Renders a single page with the encoding fixed to UTF-8 and default options unless others are
// passed. With only one page the report has no overview section.
std::string render_one(std::string_view name, const audit::PageAudit& page, const audit::Options& options = {}) {
    const report::Page pages[] = {{name, "UTF-8", page}};
    return report::render(pages, options);
}

// A page of one keyword whose occurrences the test places itself.
audit::PageAudit placed(std::string cleaned, std::uint64_t keyword_length, std::vector<std::uint64_t> positions) {
    // Builds the audit by hand, bypassing the engine. The keyword is "k", occurrences equals the
    // number of positions, and density and verdict keep their defaults. This lets tests place
    // marks anywhere, even past the text or inside a surrogate pair.
    audit::PageAudit page;
    page.cleaned = std::move(cleaned);
    page.characters = quorvel::utf16_length(page.cleaned);
    audit::KeywordAudit k;
    k.keyword = "k";
    k.outcome.characters = page.characters;
    k.outcome.keyword_length = keyword_length;
    k.outcome.occurrences = positions.size();
    k.outcome.message = "message";
    k.positions = std::move(positions);
    page.keywords.push_back(std::move(k));
    return page;
}

// Every part is followed by a bar, so an empty list gives "" while a list of one empty string
// gives "|", and the two stay distinguishable.
std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += p + "|";
    return s;
}

// ---------------------------------------------------------------------------
// A site of several pages

class SiteReport : public ::testing::Test {
protected:
    // Members are initialized in declaration order: options before the site built with them, the
    // site before its rendering, and the rendering before the tree that parses it. Reordering them
    // would use members not yet built.
    audit::Options options;
    std::vector<quorvel::test::FixturePage> site = quorvel::test::site(options);
    std::string html = report::render(quorvel::test::report_pages(site), options);
    HtmlTree tree{html};
};

TEST_F(SiteReport, OverviewHasARowPerPageAndADensityCellPerKeyword) {
    ASSERT_TRUE(tree.parsed());
    const std::string table = "//section" + with_class("overview") + "//table";
    // The header has three fixed columns, then one per keyword in the order the site lists them.
    EXPECT_EQ(joined(tree.texts(table + "/thead/tr/th")), "页面|编码|字符数|「关键字」|「SEO」|「网站优化」|");
    ASSERT_EQ(tree.count(table + "/tbody/tr"), site.size());
    for (std::size_t p = 0; p < site.size(); ++p) {
        const std::string row = table + "/tbody/tr[" + std::to_string(p + 1) + "]";
        const auto& page = site[p].audit;
        EXPECT_EQ(tree.text(row + "/th"), site[p].name);
        EXPECT_EQ(tree.text(row + "/td[1]"), site[p].encoding);
        EXPECT_EQ(tree.text(row + "/td[2]"), std::to_string(page.characters));
        // The link leads to the page's own section.
        const std::string id = "page-" + std::to_string(p + 1);
        EXPECT_EQ(tree.count(row + "/th/a[@href='#" + id + "']"), 1u);
        EXPECT_EQ(tree.count("//section[@id='" + id + "']//h2//span" + with_class("name")), 1u);
        for (std::size_t k = 0; k < page.keywords.size(); ++k) {
            const auto& kw = page.keywords[k];
            // Keyword k sits in td[k + 3]: the row's th holds the page name, td[1] the encoding
            // and td[2] the character count.
            const std::string cell = row + "/td[" + std::to_string(k + 3) + "]";
            // A refused keyword has no verdict, so its cell is only checked for the refused
            // marker.
            if (kw.outcome.refused) {
                EXPECT_EQ(tree.count(cell + "/span" + with_class("refused")), 1u) << site[p].name << " " << kw.keyword;
                continue;
            }
            ASSERT_TRUE(kw.verdict);
            const std::string verdict = kw.verdict == audit::Verdict::Below    ? "below"
                                        : kw.verdict == audit::Verdict::Within ? "within"
                                                                               : "above";
            const auto text = tree.texts(cell + "/span" + with_class(verdict));
            ASSERT_EQ(text.size(), 1u) << site[p].name << " " << kw.keyword;
            // A symbol as well as a colour, and the density as the box has it.
            const std::string symbol = verdict == "below" ? "▼" : verdict == "within" ? "●" : "▲";
            // A cell pairs the verdict symbol with the density as format_density writes it, for
            // example ▲ 50%.
            EXPECT_EQ(text[0], symbol + " " + quorvel::format_density(kw.outcome.density_tenths) + "%");
        }
    }
    // The fixture site covers every verdict and a refusal.
    for (const char* v : {"below", "within", "above", "refused"}) {
        EXPECT_GE(tree.count(table + "//span" + with_class(v)), 1u) << v;
    }
}

TEST_F(SiteReport, KeywordSectionShowsMessageVerdictSpreadRegionsAndTerms) {
    const auto& page = site[0].audit;
    const auto& kw = page.keywords[0];  // 关键字 on the tool's own page: dense
    ASSERT_EQ(kw.verdict, audit::Verdict::Above);
    const std::string article = "//section[@id='page-1']/article[1]";

    EXPECT_EQ(tree.text(article + "//span" + with_class("keyword-name")), "关键字「关键字」");
    // The heading's verdict span carries the symbol, the Chinese word and the English word
    // together.
    EXPECT_EQ(joined(tree.texts(article + "//h3/span" + with_class("above"))), "▲ 偏高 above|");
    EXPECT_EQ(tree.text(article + "//span" + with_class("words")), kw.outcome.message);
    EXPECT_EQ(tree.text(article + "//span" + with_class("caption")), kw.outcome.caption);

    // Spread: a bar per slice with occurrences, its count above it, the
    // busiest slice full height.
    const std::string spread = article + "//svg" + with_class("spread");
    // Expected bar labels are the nonzero slice counts in slice order. Every slice holding the
    // maximum count is expected at full height, drawn as 104.
    std::vector<std::string> counts;
    std::uint64_t most = 0;
    for (const auto c : kw.spread) {
        if (c > 0) counts.push_back(std::to_string(c));
        most = std::max(most, c);
    }
    EXPECT_EQ(tree.texts(spread + "/text" + with_class("count")), counts);
    EXPECT_EQ(tree.count(spread + "/rect" + with_class("bar")), counts.size());
    EXPECT_EQ(tree.count(spread + "/rect[@height='104']"), static_cast<std::size_t>(std::count(
                                                                 kw.spread.begin(), kw.spread.end(), most)));

    // Regions: a row for each the page has, in order, with the keyword's
    // counts; those it lacks named after the table.
    const std::string rows = article + "//table" + with_class("regions") + "/tbody/tr";
    std::vector<std::string> expected;
    // A region with zero characters is expected to be left out of the table. The rest are listed
    // in region order as characters/occurrences.
    for (std::size_t r = 0; r < audit::kRegionCount; ++r) {
        if (kw.regions[r].characters == 0) continue;
        expected.push_back(std::to_string(kw.regions[r].characters) + "/" +
                           std::to_string(*kw.regions[r].occurrences));
    }
    std::vector<std::string> shown;
    for (std::size_t r = 1; r <= tree.count(rows); ++r) {
        const std::string row = rows + "[" + std::to_string(r) + "]";
        shown.push_back(tree.text(row + "/td[2]") + "/" + tree.text(row + "/td[3]"));
    }
    EXPECT_EQ(shown, expected);
    // Of the twelve regions, the index page fills eight. The four it lacks are h3 to h6, which the
    // absent note names.
    EXPECT_EQ(expected.size(), 8u);  // no h3 to h6 on this page
    EXPECT_EQ(tree.text(rows + "[1]/td[1]"), "标题title");
    EXPECT_EQ(tree.text(rows + "[8]/td[1]"), "正文body");
    EXPECT_EQ(tree.count(rows + with_class("found")), 8u);
    EXPECT_EQ(tree.text(article + "//p" + with_class("absent")),
              "页面中没有：三级标题 h3、四级标题 h4、五级标题 h5、六级标题 h6");

    // Top words: a bar each, the whole term as its title, count and share.
    const std::string terms = "//section[@id='page-1']//svg" + with_class("terms");
    // The page has two term charts, words first and phrases second; only the first is checked bar
    // by bar against top_terms.
    ASSERT_EQ(tree.count(terms), 2u);
    ASSERT_EQ(tree.count("(" + terms + ")[1]/g"), page.top_terms.size());
    for (std::size_t t = 0; t < page.top_terms.size(); ++t) {
        const std::string g = "(" + terms + ")[1]/g[" + std::to_string(t + 1) + "]";
        EXPECT_EQ(tree.text(g + "/title"), page.top_terms[t].term);
        EXPECT_EQ(tree.text(g + "/text" + with_class("value")),
                  std::to_string(page.top_terms[t].count) + " 次 · " +
                      quorvel::format_density(page.top_terms[t].density_tenths) + "%");
    }

    // The text, every occurrence marked.
    const auto text = tree.marked_texts(article + "/div" + with_class("text"));
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(tree.count(article + "/div" + with_class("text") + "/mark"), kw.outcome.occurrences);
    // marked_texts wraps each mark in brackets. This page's text contains no brackets, so erasing
    // them must give back the cleaned text exactly, showing that marking neither adds nor drops a
    // character.
    std::string unmarked = text[0];
    std::erase(unmarked, '[');
    std::erase(unmarked, ']');
    EXPECT_EQ(unmarked, page.cleaned);
}

TEST_F(SiteReport, RefusedAndEmptyKeywordsShowWhatTheyHave) {
    // 网站优化 is longer than the short page's text.
    const std::string refused = "//section[@id='page-4']/article[3]";
    EXPECT_EQ(tree.count(refused + with_class("refused")), 1u);
    EXPECT_EQ(tree.text(refused + "//span" + with_class("words")), "关键字居然比文章长！");
    EXPECT_EQ(tree.count(refused + "//svg"), 0u);
    EXPECT_EQ(tree.count(refused + "/div" + with_class("text")), 0u);

    audit::Options options;
    // The keywords are "" and 标题, and the cleaned text is 标题正文, the title followed by the
    // paragraph.
    auto page = quorvel::test::make_page({"p.html", "GBK", "标题", "", "", "", "", "", "", {"正文"}, {}, {}},
                                         {"", "标题"}, options);
    const std::string one = render_one("p.html", page.audit);
    HtmlTree t(one);
    EXPECT_EQ(t.count("//section" + with_class("overview")), 0u);
    const std::string empty = "//article[1]";
    // An empty keyword is labelled as counting characters only, with no verdict span and no chart.
    // It still shows its message and the unmarked text.
    EXPECT_EQ(t.text(empty + "//span" + with_class("keyword-name")), "不计关键字，只数字符no keyword");
    EXPECT_EQ(t.count(empty + "//span" + with_class("v")), 0u);
    EXPECT_EQ(t.count(empty + "//svg"), 0u);
    EXPECT_EQ(t.text(empty + "//span" + with_class("words")), page.audit.keywords[0].outcome.message);
    EXPECT_EQ(joined(t.marked_texts(empty + "/div" + with_class("text"))), "标题正文|");
    EXPECT_EQ(t.text(empty + "//table//tr[1]/td[1]"), "标题title");
    // The empty keyword's region occurrences stay unset, and the table shows a dash for them.
    EXPECT_EQ(t.text(empty + "//table//tr[1]/td[3]"), "—");
    // One page, one keyword counted: the window's report.
    EXPECT_EQ(joined(t.marked_texts("//article[2]/div" + with_class("text"))), "[标题]正文|");
    EXPECT_EQ(t.text("//title"), "关键字密度报告 · p.html");
}

TEST(ReportOverview, ColumnsFollowTheKeywordsEachPageLists) {
    // A keyword one page lacks leaves a dash; one given twice has two columns.
    audit::Options options;
    const auto a = quorvel::test::make_page({"a", "UTF-8", "", "", "", "", "", "", "", {"xxyy"}, {}, {}},
                                            {"x", "y", "x"}, options);
    const auto b = quorvel::test::make_page({"b", "UTF-8", "", "", "", "", "", "", "", {"yyzz"}, {}, {}},
                                            {"y", "z"}, options);
    const report::Page pages[] = {{"a", "UTF-8", a.audit}, {"b", "UTF-8", b.audit}};
    HtmlTree tree(report::render(pages, options));
    const std::string table = "//section" + with_class("overview") + "//table";
    // Page a lists x, y, x and page b adds z, giving four keyword columns in listing order, the
    // repeated x included.
    EXPECT_EQ(joined(tree.texts(table + "/thead/tr/th")), "页面|编码|字符数|「x」|「y」|「x」|「z」|");
    // "xxyy" has four characters, and x occurs twice, so 2 × 1 / 4 = 50%; the same holds for y.
    // Both x columns of page a show this, and z, which a never asked for, gets a dash.
    EXPECT_EQ(joined(tree.texts(table + "/tbody/tr[1]/td")), "UTF-8|4|▲ 50%|▲ 50%|▲ 50%|—|");
    // Page b never listed x, so both x columns show a dash.
    EXPECT_EQ(joined(tree.texts(table + "/tbody/tr[2]/td")), "UTF-8|4|—|▲ 50%|—|▲ 50%|");
}

// ---------------------------------------------------------------------------
// The marked text

TEST(ReportText, MarksTheOccurrencesAtTheirUtf16Offsets) {
    // Offsets are UTF-16 units. In x😀ab😀ab the emoji takes units 1 and 2, so the first a is at 3
    // and the second at 7. A mark of length 1 at unit 1 of 😀b covers only the pair's second half
    // and marks nothing.
    const struct {
        const char* name;
        std::string cleaned;
        std::uint64_t length;
        std::vector<std::uint64_t> positions;
        std::string shown;
    } cases[] = {
        {"overlapping occurrences make one run", "aaaa", 2, {0, 1, 2}, "[aaaa]"},
        {"touching occurrences stay apart", "aaaa", 2, {0, 2}, "[aa][aa]"},
        {"a character outside the BMP counts two", "x😀ab😀ab", 2, {3, 7}, "x😀[ab]😀[ab]"},
        {"Chinese", "关键字密度关键字", 3, {0, 5}, "[关键字]密度[关键字]"},
        {"an offset inside a surrogate pair starts at the next character", "😀bc", 2, {1}, "😀[b]c"},
        {"half a pair alone marks nothing", "😀b", 1, {1}, "😀b"},
        {"positions past the text are left out", "abc", 1, {2, 9}, "ab[c]"},
        {"an occurrence running past the end stops there", "abc", 5, {1}, "a[bc]"},
        {"positions out of order", "abcabc", 3, {3, 0}, "[abc][abc]"},
        {"markup characters inside a mark stay text", "<b>&<b>", 3, {4}, "<b>&[<b>]"},
        {"a byte that is not UTF-8 counts one", "\xFF<ab", 2, {2}, "\uFFFD<[ab]"},
        {"no positions", "abc", 1, {}, "abc"},
        {"empty text", "", 1, {0}, ""},
    };
    for (const auto& c : cases) {
        HtmlTree tree(render_one("p", placed(c.cleaned, c.length, c.positions)));
        EXPECT_EQ(joined(tree.marked_texts("//div" + with_class("text"))), c.shown + "|") << c.name;
        EXPECT_TRUE(tree.foreign().empty()) << c.name;
    }
}

TEST(ReportText, ShowsTheFirst200KBAndSaysWhatWasLeftOut) {
    // The 200 KB mark falls inside a character; an occurrence straddles the
    // cut, another lies past it.
    std::string cleaned;
    // 68265 three-byte characters fill 204795 bytes, and the 关 after them brings this to 204798.
    // The shown text ends after that 关, so the first occurrence is marked only up to the cut, and
    // the trailing 关键字 is not shown.
    for (int i = 0; i < 68265; ++i) cleaned += "字";
    cleaned += "关键";
    for (int i = 0; i < 40000; ++i) cleaned += "字";
    cleaned += "关键字";
    audit::PageAudit page;
    page.cleaned = cleaned;
    page.characters = quorvel::utf16_length(cleaned);
    page.keywords.push_back(quorvel::test::audit_keyword(cleaned, "关键", audit::Options{}.band));
    ASSERT_EQ(page.keywords[0].outcome.occurrences, 2u);

    HtmlTree tree(render_one("big", page));
    const auto shown = tree.marked_texts("//div" + with_class("text"));
    ASSERT_EQ(shown.size(), 1u);
    // The expected text holds 68266 characters: the filler plus the marked 关.
    EXPECT_EQ(shown[0], cleaned.substr(0, 68265 * 3) + "[关]");
    // Without the two brackets that marked_texts adds, the shown text must fit within kTextLimit.
    EXPECT_LE(shown[0].size() - 2, report::kTextLimit);
    const auto notes = tree.texts("//p" + with_class("note"));
    ASSERT_EQ(notes.size(), 1u);
    // The note gives 68266 shown characters and counts the rest as the page's characters minus
    // 68266.
    EXPECT_NE(notes[0].find("（68266 个字符）；其余 " + std::to_string(page.characters - 68266) + " 个字符没有显示"),
              std::string::npos)
        << notes[0];

    // When the audit kept fewer positions than it counted, the report says so.
    page.keywords[0].positions.resize(1);
    HtmlTree fewer(render_one("big", page));
    ASSERT_EQ(fewer.count("//p" + with_class("note")), 2u);
    EXPECT_EQ(fewer.texts("//p" + with_class("note"))[1], "只记下了前 1 处出现的位置，之后的 1 处没有标出。");

    // A text of exactly the limit is shown whole, with no note.
    audit::PageAudit exact = placed(std::string(report::kTextLimit, 'a'), 1, {report::kTextLimit - 1});
    HtmlTree whole(render_one("exact", exact));
    EXPECT_EQ(whole.count("//p" + with_class("note")), 0u);
    EXPECT_EQ(joined(whole.marked_texts("//div" + with_class("text"))),
              std::string(report::kTextLimit - 1, 'a') + "[a]|");
}

TEST(ReportText, CutsOnACharacterBoundaryAndTrimmingChangesNothing) {
    const std::size_t limit = report::kTextLimit;
    const auto a = [](std::size_t n) { return std::string(n, 'a'); };
    // Each text runs past the limit, so one note is expected every time. The cut must not split a
    // character, and a stray or bad byte before the cut shows as one U+FFFD per byte. In the third
    // case, the two tail bytes before the limit give two symbols.
    const struct {
        const char* name;
        std::string cleaned;
        std::string shown;
    } cases[] = {
        {"a character of four bytes across the limit", a(limit - 2) + "😀z", a(limit - 2)},
        {"a character ending at the limit, a stray tail byte after it", a(limit - 4) + "😀\x80z",
         a(limit - 4) + "😀"},
        {"stray tail bytes across the limit are characters of their own", a(limit - 2) + "\x80\x80\x80\x80",
         a(limit - 2) + "\uFFFD\uFFFD"},
        {"a bad lead byte before the limit", a(limit - 1) + "\xF8\x80z", a(limit - 1) + "\uFFFD"},
    };
    for (const auto& c : cases) {
        const audit::PageAudit page = placed(c.cleaned, 1, {});
        const std::string html = render_one("p", page);
        HtmlTree tree(html);
        EXPECT_EQ(joined(tree.marked_texts("//div" + with_class("text"))), c.shown + "|") << c.name;
        EXPECT_EQ(tree.count("//p" + with_class("note")), 1u) << c.name;

        // Rendering a trimmed audit must give byte-for-byte the same HTML, so trim_to_shown keeps
        // everything the report uses.
        audit::PageAudit trimmed = page;
        report::trim_to_shown(trimmed);
        EXPECT_EQ(render_one("p", trimmed), html) << c.name;
    }

    // A site gathered page by page, a big one among them, gives the same
    // report as its pages rendered at once, while holding only their start.
    audit::Options options;
    auto site = quorvel::test::site(options);
    std::string big;
    // 100000 copies of a five-character, 15-byte string give 1.5 MB, far past the limit.
    for (int i = 0; i < 100000; ++i) big += "关键字密度";
    site.push_back({"big.html", "GBK", {}});
    site.back().audit.cleaned = big;
    site.back().audit.characters = quorvel::utf16_length(big);
    site.back().audit.keywords.push_back(quorvel::test::audit_keyword(big, "密度", options.band));
    const std::string whole = report::render(quorvel::test::report_pages(site), options);
    report::PageList list;
    // Each page is copied, so site stays whole for comparison, and the list takes ownership of the
    // trimmed audits.
    for (auto p : site) {
        report::trim_to_shown(p.audit);
        // Whatever its size before, a trimmed page keeps at most four bytes past the limit.
        EXPECT_LE(p.audit.cleaned.size(), limit + 4);
        list.add(p.name, p.encoding, std::move(p.audit));
    }
    // Gathering trimmed pages one by one must render exactly what the untrimmed site renders at
    // once.
    EXPECT_EQ(list.render(options), whole);
}

// ---------------------------------------------------------------------------
// Content that tries to become markup

const std::vector<std::string>& hostile_strings() {
    // Strings shaped as tags, comments, attribute breaks, entities or addresses; the test expects
    // each to come back as plain text wherever the report places it.
    static const std::vector<std::string> s = {
        "<script>alert(1)</script>",
        "</textarea><img src=x onerror=alert(1)>",
        "<!-- a comment -->",
        "<!--",
        "]]><![CDATA[<b>x</b>]]>",
        "\" onmouseover=\"alert(1)\" x=\"",
        "' onfocus='alert(1)' autofocus '",
        "&lt;b&gt; &amp;amp; &#60;i&#62; &#x3C;",
        "</title></style></svg><svg onload=alert(1)>",
        "</body></html><plaintext>",
        "<base href=\"//evil.example/\">",
        "<meta http-equiv=\"refresh\" content=\"0;url=https://evil.example/\">",
        "<style>@import url(https://evil.example/x.css);</style>",
        "<a href=\"javascript:alert(1)\">x</a>",
        "<?xml version=\"1.0\"?><!DOCTYPE x>",
        "https://evil.example/pixel.png",
    };
    return s;
}

TEST(ReportHostile, PageContentStaysText) {
    // Every string the report takes from a page or the user, hostile.
    const auto& h = hostile_strings();
    std::vector<quorvel::test::FixturePage> pages;
    // Rotating the index gives each field a different string, so across the pages every string
    // turns up as name, encoding, text, term, phrase, keyword, message and caption.
    for (std::size_t i = 0; i < h.size(); ++i) {
        quorvel::test::FixturePage p;
        p.name = h[i];
        p.encoding = h[(i + 1) % h.size()];
        auto& a = p.audit;
        // The text is h[i], another string, then h[i] again. The positions 0 and characters minus
        // keyword length point at the two copies of h[i], and both are expected marked.
        a.cleaned = h[i] + h[(i + 2) % h.size()] + h[i];
        a.characters = quorvel::utf16_length(a.cleaned);
        for (std::size_t t = 0; t < 3; ++t) {
            a.top_terms.push_back({h[(i + t) % h.size()], 3 - t, 10 * t});
            a.top_phrases.push_back({h[(i + t + 5) % h.size()], 2, 1});
        }
        audit::KeywordAudit k;
        k.keyword = h[i];
        k.outcome.characters = a.characters;
        k.outcome.keyword_length = quorvel::utf16_length(h[i]);
        k.outcome.occurrences = 2;
        k.outcome.density_tenths = 123;
        k.outcome.message = h[(i + 3) % h.size()];
        k.outcome.caption = h[(i + 4) % h.size()];
        k.verdict = audit::Verdict::Above;
        k.positions = {0, a.characters - k.outcome.keyword_length};
        // Slices 0 and 19 are set, which requires kSlices to exceed 19.
        k.spread[0] = 1;
        k.spread[19] = 1;
        a.keywords.push_back(k);
        pages.push_back(std::move(p));
    }
    const std::string html = report::render(quorvel::test::report_pages(pages), {});
    HtmlTree tree(html);
    ASSERT_TRUE(tree.parsed());
    EXPECT_EQ(joined(tree.foreign()), "");
    // Beyond the parsed structure, the raw output must contain no opening script tag and no
    // comment opener anywhere.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<!-- "), std::string::npos);

    for (std::size_t i = 0; i < h.size(); ++i) {
        const std::string section = "//section[@id='page-" + std::to_string(i + 1) + "']";
        const auto& a = pages[i].audit;
        EXPECT_EQ(tree.text(section + "//h2/span" + with_class("name")), h[i]) << i;
        EXPECT_EQ(tree.text("//tbody/tr[" + std::to_string(i + 1) + "]/th"), h[i]) << i;
        EXPECT_EQ(tree.text(section + "//dd[1]"), pages[i].encoding) << i;
        EXPECT_EQ(tree.text(section + "//span" + with_class("keyword-name")), "关键字「" + h[i] + "」") << i;
        EXPECT_EQ(tree.text(section + "//span" + with_class("words")), a.keywords[0].outcome.message) << i;
        EXPECT_EQ(tree.text(section + "//span" + with_class("caption")), a.keywords[0].outcome.caption) << i;
        EXPECT_EQ(joined(tree.marked_texts(section + "//div" + with_class("text"))),
                  "[" + h[i] + "]" + h[(i + 2) % h.size()] + "[" + h[i] + "]|")
            << i;
        const auto titles = tree.texts(section + "//svg" + with_class("terms") + "/g/title");
        // Three terms and three phrases per page give six bar titles: words first, phrases last.
        ASSERT_EQ(titles.size(), 6u) << i;
        EXPECT_EQ(titles[0], a.top_terms[0].term) << i;
        EXPECT_EQ(titles[5], a.top_phrases[2].term) << i;
    }
}

TEST(ReportHostile, BytesThatAreNotTextAreShownAsSymbols) {
    // Bytes that are not valid UTF-8 show as one U+FFFD per byte, including a truncated sequence
    // and an encoded surrogate. The noncharacters U+FFFE and U+FFFF become one U+FFFD each. Other
    // control characters show as their Control Pictures symbols, with NUL as U+2400 and DEL as
    // U+2421, while tab, newline, no-break space and format characters pass through unchanged.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"a\xFF" "b", "a\uFFFDb"},
        {"\xC3", "\uFFFD"},
        {"\xE4\xB8", "\uFFFD\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate written as UTF-8
        {std::string("a\0b", 3), "a\u2400b"},
        {"\x01\x1B\r\x7F", "\u2401\u241B\u240D\u2421"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "\uFFFD\uFFFD"},
        {"\u00A0\u200B\u202E\u2028", "\u00A0\u200B\u202E\u2028"},
    };
    for (const auto& c : cases) {
        const audit::PageAudit page = placed(c.name, 1, {});
        const std::string html = render_one(c.name, page);
        // The whole document must be valid UTF-8, whatever bytes the page name and text carried.
        EXPECT_EQ(quorvel::first_invalid_utf8(html), std::string::npos);
        HtmlTree tree(html);
        // The heading's name and the text body must apply the same substitutions.
        EXPECT_EQ(tree.text("//h2/span" + with_class("name")), c.shown);
        EXPECT_EQ(tree.text("//div" + with_class("text")), c.shown);
        EXPECT_TRUE(tree.foreign().empty());
    }
}

// ---------------------------------------------------------------------------
// Loading nothing

TEST_F(SiteReport, ForbidsEveryLoadAndNamesNoAddress) {
    // Exactly one Content-Security-Policy meta element is expected in the head.
    const auto policy = tree.texts("//head/meta[@http-equiv='Content-Security-Policy']/@content");
    ASSERT_EQ(policy.size(), 1u);
    // Each directive allows nothing, but inline style.
    std::istringstream directives(policy[0]);
    bool default_none = false;
    // Each directive is split into words: the first is its name and the rest are sources. Every
    // source must be 'none', except that style-src allows only 'unsafe-inline', and a default-src
    // directive must appear.
    for (std::string d; std::getline(directives, d, ';');) {
        std::istringstream words(d);
        std::string name, source;
        words >> name;
        while (words >> source) {
            if (name == "style-src") {
                EXPECT_EQ(source, "'unsafe-inline'");
            } else {
                EXPECT_EQ(source, "'none'") << name;
            }
        }
        if (name == "default-src") default_none = true;
    }
    EXPECT_TRUE(default_none);
    EXPECT_EQ(joined(tree.foreign()), "");
    // No substring that could start an address or a load may appear anywhere in the raw output.
    for (const char* address : {"://", "url(", "src=", "<script", "@import", "xlink", "data:"}) {
        EXPECT_EQ(html.find(address), std::string::npos) << address;
    }
}

}  // namespace
