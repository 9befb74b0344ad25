/*
 * Builds page audits for the report tests from hand-written HTML parts. make_page assembles the
 * markup and lets the engine's clean and measure produce the text and each keyword's outcome.
 * Positions, spread, per-region counts and term tables are then filled in by literal byte search
 * through find_all. audit_keyword does the per-keyword work and can also be called alone on any
 * cleaned text, while count_terms ranks the given terms and phrases. site feeds four fixed pages
 * through make_page, and report_pages wraps the results as the report's input.
 */
#include "report_fixtures.h"

#include <algorithm>
#include <stdexcept>

#include "quorvel/density.h"

namespace quorvel::test {

// Each byte offset is converted to UTF-16 units incrementally: only the stretch since the previous
// match is measured, so the scan stays linear in the text's length. An empty needle returns no
// positions rather than matching at every offset.
std::vector<std::uint64_t> find_all(std::string_view text, std::string_view needle) {
    std::vector<std::uint64_t> out;
    if (needle.empty()) return out;
    std::size_t units_at = 0;   // byte offset that `units` is measured to
    std::uint64_t units = 0;
    // Restarting the search at at + 1 rather than past the match keeps overlaps: "aa" in "aaaa" is
    // found at bytes 0, 1 and 2, giving units 0, 1 and 2.
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        units += utf16_length(text.substr(units_at, at - units_at));
        units_at = at;
        out.push_back(units);
    }
    return out;
}

audit::KeywordAudit audit_keyword(std::string_view cleaned, std::string keyword, const audit::Band& band) {
    audit::KeywordAudit k;
    k.outcome = measure(cleaned, keyword);
    k.keyword = std::move(keyword);
    // A keyword the engine does not count keeps only its outcome and name, with no positions,
    // spread or verdict.
    if (!k.outcome.counted()) return k;
    // The literal search looks for the keyword with its spaces erased, not for the keyword as
    // written.
    std::string squeezed = k.keyword;
    std::erase(squeezed, ' ');
    k.positions = find_all(cleaned, squeezed);
    // Any disagreement between the byte-exact count and the engine's count throws, so a fixture
    // never carries positions the engine would not count.
    if (k.positions.size() != k.outcome.occurrences) {
        throw std::logic_error("fixture keyword \"" + k.keyword + "\" differs in case from its text");
    }
    // Spread is filled from every position before the list is cut below. Each position p lands in
    // slice p * kSlices / characters, so unit 50 of 100 falls in slice kSlices / 2. Since p is
    // below characters, the index stays below kSlices.
    for (const std::uint64_t p : k.positions) ++k.spread[p * audit::kSlices / k.outcome.characters];
    if (k.positions.size() > audit::kMaxPositions) k.positions.resize(audit::kMaxPositions);
    k.whole_words = k.outcome.occurrences;
    // density_tenths holds tenths of a percent, so 37 becomes 3.7. A value under band.low is
    // Below, one over band.high is Above, and one equal to either bound is Within.
    const double percent = static_cast<double>(k.outcome.density_tenths) / 10.0;
    k.verdict = percent < band.low    ? audit::Verdict::Below
                : percent > band.high ? audit::Verdict::Above
                                      : audit::Verdict::Within;
    return k;
}

namespace {

// Each word is counted literally, overlaps included, and its share is rounded to tenths of a
// percent. For example, 2 hits of a 3-unit term in 100 units give (6000 + 50) / 100 = 60, shown as
// 6.0%. An empty text leaves the share at zero instead of dividing by zero, and the stable sort
// keeps the given order among equal counts.
std::vector<audit::Term> count_terms(std::string_view cleaned, std::uint64_t characters,
                                     const std::vector<std::string>& words) {
    std::vector<audit::Term> out;
    for (const std::string& w : words) {
        audit::Term t{w, find_all(cleaned, w).size(), 0};
        if (characters > 0) t.density_tenths = (t.count * utf16_length(w) * 1000 + characters / 2) / characters;
        out.push_back(t);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    return out;
}

}  // namespace

FixturePage make_page(const PageParts& parts, const std::vector<std::string>& keywords, const audit::Options& options) {
    std::string source = "<html><head><title>" + parts.title + "</title><meta name=\"keywords\" content=\"" +
                         parts.keywords + "\"><meta name=\"description\" content=\"" + parts.description +
                         "\"></head>\n<body><h1>" + parts.h1 + "</h1>\n<h2>" + parts.h2 + "</h2>\n";
    for (const auto& p : parts.paragraphs) source += "<p>" + p + "</p>\n";
    source += "<img src=\"a.png\" alt=\"" + parts.alt + "\"><a href=\"/\">" + parts.links + "</a></body></html>\n";

    FixturePage page{parts.name, parts.encoding, {}};
    audit::PageAudit& a = page.audit;
    a.cleaned = clean(source);
    a.characters = utf16_length(a.cleaned);
    a.fold_width = options.fold_width;
    a.fold_chinese = options.fold_chinese;
    a.top_terms = count_terms(a.cleaned, a.characters, parts.terms);
    a.top_phrases = count_terms(a.cleaned, a.characters, parts.phrases);

    // Slots follow the report's region order: title, description, keywords, h1, h2, then four
    // slots these pages never fill, then alt text, link text and, at index 11, the whole cleaned
    // body. A null slot other than 11 is measured as an empty string.
    const std::string* region_text[audit::kRegionCount] = {&parts.title, &parts.description, &parts.keywords, &parts.h1,
                                                           &parts.h2,    nullptr,           nullptr,        nullptr,
                                                           nullptr,     &parts.alt,         &parts.links,    nullptr};
    for (const auto& keyword : keywords) {
        audit::KeywordAudit k = audit_keyword(a.cleaned, keyword, options.band);
        for (std::size_t r = 0; r < audit::kRegionCount; ++r) {
            const std::string region = region_text[r] ? clean(*region_text[r]) : r == 11 ? a.cleaned : "";
            const Outcome o = measure(region, keyword);
            k.regions[r].characters = o.characters;
            // For an empty keyword, occurrences is left unset, so the report has only the
            // character count. A keyword the engine does not count in a region gets zero there.
            if (!keyword.empty()) k.regions[r].occurrences = o.counted() ? o.occurrences : 0;
        }
        a.keywords.push_back(std::move(k));
    }
    return page;
}

std::vector<FixturePage> site(const audit::Options& options) {
    // All four pages share this list, and its order fixes the overview's keyword columns. The last
    // page's only text is 建设中, three characters, shorter than 网站优化, so that keyword is refused
    // there.
    const std::vector<std::string> keywords = {"关键字", "SEO", "网站优化"};
    std::vector<PageParts> parts_list = {
        {"site/index.html",
         "GBK",
         "关键字密度检查工具 - 免费SEO工具",
         "免费在线检查网页关键字密度的SEO工具",
         "关键字,关键字密度,SEO",
         "关键字密度检查",
         "什么是关键字密度",
         "关键字密度示意图",
         "关键字工具首页",
         {"关键字密度是指关键字在网页中出现的次数与网页总字数的比例，是SEO中衡量关键字布局的重要指标。",
          "关键字密度过高，搜索引擎可能认为网页在堆砌关键字；关键字密度过低，又难以说明网页与关键字的相关性。",
          "本工具去掉网页中的标签、脚本和空白，统计可见文字中的字符数和关键字出现的次数，算出关键字密度。",
          "一般认为关键字密度在百分之二到百分之八之间比较合适。SEO的关键仍然是为用户写出有价值的内容。"},
         {"关键字", "密度", "网页", "工具", "搜索引擎"},
         {"关键字密度", "SEO工具", "可见文字"}},
        {"site/blog/网站优化指南.htm",
         "UTF-8",
         "网站优化指南：从内容到结构",
         "一份写给站长的网站优化入门指南",
         "网站优化,SEO,内容",
         "网站优化指南",
         "内容为王",
         "网站结构图",
         "返回博客",
         {"做网站优化，首先要明白搜索引擎希望看到什么。好的内容能回答用户的问题，也更容易被其他网站引用。",
          "其次是网站结构：清晰的导航、合理的内部链接和简洁的地址，都能帮助搜索引擎理解网站的层次。",
          "页面的标题和描述要准确概括内容，不要为了SEO而堆砌词语。图片要写替代文字，方便读屏软件和搜索引擎。",
          "最后，网站的速度和在手机上的表现同样重要。网站优化是一项长期的工作，需要持续观察数据并不断改进。",
          "很多站长只盯着排名，却忽略了访客真正关心的内容。与其反复修改标题，不如认真写好每一篇文章。",
          "定期检查死链、更新过时的信息、合并重复的页面，这些细节会让网站在搜索结果中更加稳定。"},
         {"网站", "内容", "搜索引擎", "标题", "页面"},
         {"网站优化", "搜索引擎", "内部链接"}},
        {"site/en/about.html",
         "windows-1252",
         "About our SEO tools",
         "SEO tools for web authors",
         "SEO,keyword density",
         "About SEO tools",
         "Why SEO",
         "SEO team photo",
         "SEO home",
         {"We build SEO tools for web authors. Our SEO checker counts characters, not words, so it works for "
          "Chinese pages too.",
          "SEO is easy to overdo: a page that repeats SEO in every line reads badly and ranks worse."},
         {"SEO", "tools", "web", "pages", "authors"},
         {"SEOtools", "webauthors"}},
        {"site/todo.html", "GBK", "", "", "", "", "", "", "", {"建设中"}, {"建设中"}, {}},
    };
    std::vector<FixturePage> out;
    for (const auto& s : parts_list) out.push_back(make_page(s, keywords, options));
    return out;
}

// Copies each fixture page's name, encoding and audit into the report's page type, keeping the
// page order.
std::vector<report::Page> report_pages(const std::vector<FixturePage>& pages) {
    std::vector<report::Page> out;
    for (const auto& p : pages) out.push_back({p.name, p.encoding, p.audit});
    return out;
}

}  // namespace quorvel::test
