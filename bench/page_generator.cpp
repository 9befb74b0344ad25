/*
 * Builds benchmark inputs. PageWriter takes every random choice from one seeded 64-bit Mersenne
 * Twister and appends lines to one growing string, so the same seed and size always give the same
 * bytes. build writes the fixed head, then randomly chosen sections, stopping once the page plus
 * its footer (written beforehand) reaches the size asked for. Every kind of section fills its
 * visible text through text(). The Chinese and Latin character counters that text() reads last for
 * the whole page, so the two languages stay balanced across the page rather than within each
 * block. repeated and unclosed_meta_page use plain repetition and draw no random numbers.
 */
#include "page_generator.h"

#include <array>
#include <cstdint>
#include <random>

namespace quorvel::bench {
namespace {

// Two-character Chinese words of a site about pages and search. None of the
// characters of kAbsentKeyword is among them.
constexpr std::array<std::string_view, 48> kChineseWords = {
    "网站", "优化", "搜索", "引擎", "内容", "用户", "页面", "排名", "工具", "分析", "我们", "提供",
    "专业", "服务", "数据", "技术", "公司", "产品", "市场", "信息", "质量", "链接", "文章", "标题",
    "描述", "流量", "移动", "设备", "百度", "新闻", "客户", "方案", "建设", "推广", "策略", "效果",
    "免费", "在线", "检查", "报告", "行业", "经验", "团队", "合作", "案例", "价格", "联系", "首页",
};

constexpr std::array<std::string_view, 48> kLatinWords = {
    "search",   "engine",  "page",     "content", "web",      "site",     "optimization", "ranking",
    "links",    "quality", "users",    "mobile",  "traffic",  "analysis", "tool",         "report",
    "the",      "and",     "for",      "with",    "your",     "our",      "free",         "online",
    "check",    "density", "text",     "title",   "meta",     "service",  "marketing",    "strategy",
    "business", "results", "Google",   "Baidu",   "index",    "crawler",  "domain",       "server",
    "browser",  "visitor", "campaign", "budget",  "customer", "support",  "Beijing",      "Shanghai",
};

// A few words whose letters fold outside ASCII, as a page quoting names or
// other languages has.
constexpr std::array<std::string_view, 6> kForeignWords = {
    "café", "Zürich", "Straße", "naïve", "ΣΕΛΊΔΑ", "Москва",
};

// "SEO" fills two of the four slots, so a drawn keyword form is all upper case half the time, and
// "seo" or "Seo" a quarter of the time each.
constexpr std::array<std::string_view, 4> kLatinKeywordForms = {"SEO", "seo", "Seo", "SEO"};

constexpr std::array<std::string_view, 6> kEntities = {"&nbsp;", "&gt;", "&lt;", "&amp;", "&nbsp;&nbsp;", "&quot;"};

// Seed of the one-argument realistic_page. Head and footer draw nothing and sections are drawn in
// order, so a larger page from this seed begins with the same sections as a smaller one.
constexpr std::uint64_t kDefaultSeed = 0x5eed'2024'0c0f'fee1ULL;

// Characters of Chinese visible text written so far against Latin ones; a
// phrase of whichever language is behind comes next, so the two stay about
// even.
class PageWriter {
public:
    explicit PageWriter(std::uint64_t seed) : rng_(seed) {}

    // The result is never shorter than bytes. Sections are added while head, sections and footer
    // together fall short, so the last section may overshoot. If bytes is at most the head plus
    // the footer (0, for instance), the page is those two alone.
    std::string build(std::size_t bytes) {
        // The footer is written first, aside, so that the sections can stop
        // as soon as the page with its footer reaches the size asked for.
        footer();
        // After the move, out_ is valid but its value is unspecified, hence the clear before
        // reuse. The footer was written while crlf_ was still false, so its lines always end in
        // LF.
        std::string tail = std::move(out_);
        out_.clear();
        // The extra 4096 bytes leave room for the last section's overshoot past bytes.
        out_.reserve(bytes + 4096);
        head();
        std::size_t n = 0;
        while (out_.size() + tail.size() < bytes) section(n++);
        out_ += tail;
        return std::move(out_);
    }

private:
    // n must be nonzero. The 64-bit draw modulo n gives 0 to n-1.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    // pick(100) gives 0 to 99, so chance(30) holds for 30 of the 100 values.
    bool chance(unsigned percent) { return pick(100) < percent; }
    template <class Array>
    std::string_view any(const Array& a) {
        // The array must not be empty.
        return a[pick(a.size())];
    }

    // Depth 2 gives two tabs or eight spaces. The line ends in CRLF or LF depending on the current
    // section's crlf_.
    void line(int depth, std::string_view s) {
        // Most of the page is indented with spaces, some older parts with
        // tabs, as pages edited by several hands are.
        if (tabs_) {
            out_.append(static_cast<std::size_t>(depth), '\t');
        } else {
            out_.append(static_cast<std::size_t>(depth) * 4, ' ');
        }
        out_.append(s);
        out_.append(crlf_ ? "\r\n" : "\n");
    }

    // Gives a decimal string from 0 to bound-1; number(12), for example, gives 0 to 11.
    std::string number(std::size_t bound) { return std::to_string(pick(bound)); }

    // One Chinese phrase of 3 to 9 words, sometimes holding the keyword.
    void chinese_phrase(std::string& s) {
        // 3 + pick(7) gives 3 to 9 words.
        const std::size_t words = 3 + pick(7);
        // In 30% of phrases a position below words is chosen and the keyword goes just before that
        // word. Otherwise keyword_at equals words and the loop never reaches it.
        const std::size_t keyword_at = chance(30) ? pick(words) : words;
        for (std::size_t i = 0; i < words; ++i) {
            if (i == keyword_at) {
                s += kChineseKeyword;
                // The counters hold characters, not bytes: the keyword adds 3 and each word 2,
                // although each of these characters takes 3 bytes in UTF-8.
                zh_chars_ += 3;
            }
            s += any(kChineseWords);
            zh_chars_ += 2;
        }
        // A comma 60% of the time, otherwise a full stop; both count as one character.
        s += chance(60) ? "，" : "。";
        zh_chars_ += 1;
    }

    // One Latin phrase of 3 to 9 words with spaces, sometimes holding the
    // Latin keyword, an entity or a word from another script.
    void latin_phrase(std::string& s) {
        const std::size_t words = 3 + pick(7);
        for (std::size_t i = 0; i < words; ++i) {
            std::string_view w;
            // About 4% of words are a keyword form, and about 2% of the rest are a foreign word.
            if (chance(4)) {
                w = any(kLatinKeywordForms);
            } else if (chance(2)) {
                w = any(kForeignWords);
            } else {
                w = any(kLatinWords);
            }
            s += w;
            // Only the word itself and the closing punctuation are counted. The spaces and the
            // entity that follows 5% of words are not.
            latin_chars_ += w.size();
            if (chance(5)) {
                s += ' ';
                s += any(kEntities);
            }
            s += ' ';
        }
        s += chance(50) ? ", " : ". ";
        latin_chars_ += 1;
    }

    // Visible text of about `phrases` phrases, the two languages kept even.
    std::string text(std::size_t phrases) {
        std::string s;
        for (std::size_t i = 0; i < phrases; ++i) {
            // Ties go to Chinese, so a fresh writer starts with a Chinese phrase. The counters
            // belong to the writer, so the balance runs across every text() call on the page. For
            // example, after a 20-character Chinese phrase against 0 Latin, the next phrase is
            // Latin.
            if (zh_chars_ <= latin_chars_) {
                chinese_phrase(s);
            } else {
                latin_phrase(s);
            }
        }
        return s;
    }

    // Fixed content that draws no random numbers, so it leaves the stream the sections use
    // untouched.
    void head() {
        line(0, "<!DOCTYPE html>");
        line(0, "<html lang=\"zh-CN\">");
        line(0, "<head>");
        line(1, "<meta charset=\"utf-8\" />");
        line(1, "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />");
        line(1, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />");
        line(1, "<title>关键字密度检查 - SEO 工具 | Example</title>");
        line(1, "<meta name=\"keywords\" content=\"关键字,关键字密度,seo,SEO工具,网站优化\" />");
        line(1, "<meta name=\"description\" content=\"在线检查网页的关键字密度，free SEO density check for "
                "Chinese &amp; English pages.\" />");
        line(1, "<link rel=\"stylesheet\" type=\"text/css\" href=\"/static/css/main.css?v=20240312\" />");
        line(1, "<style type=\"text/css\">");
        line(2, "body { font-family: \"Microsoft YaHei\", Arial, sans-serif; margin: 0; }");
        line(2, ".nav > li { float: left; padding: 0 12px; }");
        line(2, ".article p { line-height: 1.8; text-indent: 2em; }");
        line(1, "</style>");
        line(1, "<script type=\"text/javascript\" src=\"/static/js/jquery-1.12.4.min.js\"></script>");
        line(1, "<script type=\"text/javascript\">");
        line(2, "var _hmt = _hmt || [];");
        line(2, "(function() {");
        line(3, "var hm = document.createElement(\"script\");");
        line(3, "hm.src = \"https://hm.example.com/hm.js?b1c2d3e4f5\";");
        line(3, "var s = document.getElementsByTagName(\"script\")[0];");
        line(3, "s.parentNode.insertBefore(hm, s);");
        line(2, "})();");
        line(1, "</script>");
        line(0, "</head>");
        line(0, "<body class=\"home\">");
        line(0, "<div id=\"wrapper\">");
    }

    void footer() {
        line(0, "</div>");
        line(0, "<div id=\"footer\" class=\"footer\">&copy; 2024 Example 版权所有 | <a href=\"/about/\">关于我们</a></div>");
        line(0, "</body>");
        line(0, "</html>");
    }

    // n is the section counter, so post ids rise through the page but skip the numbers that went
    // to other kinds of section.
    void article(std::size_t n) {
        const std::string id = std::to_string(n);
        line(1, "<div class=\"article\" id=\"post-" + id + "\">");
        line(2, "<h2 class=\"entry-title\"><a href=\"/news/" + id + ".html\" title=\"" + text(1) +
                    "\" target=\"_blank\">" + text(1) + "</a></h2>");
        line(2, "<div class=\"meta\"><span class=\"date\">2024-" + number(12) + "-" + number(28) +
                    "</span> | <span class=\"author\">作者：" + std::string(any(kChineseWords)) + "</span></div>");
        // 1 to 3 paragraphs, each opening with 2 to 7 phrases.
        const std::size_t paragraphs = 1 + pick(3);
        for (std::size_t p = 0; p < paragraphs; ++p) {
            std::string para = "<p class=\"text\" style=\"margin: 0 0 12px 0;\" data-index=\"" +
                               std::to_string(p) + "\">" + text(2 + pick(6));
            if (chance(30)) para += "<strong>" + text(1) + "</strong>" + text(1 + pick(3));
            if (chance(20)) para += "<br />" + text(2);
            line(2, para + "</p>");
        }
        line(1, "</div>");
    }

    void nav_list() {
        line(1, "<ul class=\"nav\" id=\"nav-" + number(100) + "\">");
        const std::size_t items = 3 + pick(6);
        for (std::size_t i = 0; i < items; ++i) {
            line(2, "<li class=\"item\"><a href=\"/category/" + number(500) + "/\" title=\"" +
                        std::string(any(kChineseWords)) + "\">" + text(1) + "</a></li>");
        }
        line(1, "</ul>");
    }

    void table() {
        line(1, "<table class=\"data\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\">");
        line(2, "<tr><th>名称</th><th>Value</th><th>说明</th></tr>");
        const std::size_t rows = 2 + pick(5);
        for (std::size_t r = 0; r < rows; ++r) {
            line(2, "<tr><td>" + std::string(any(kChineseWords)) + "</td><td align=\"right\">" + number(100000) +
                        "</td><td>" + text(1) + "</td></tr>");
        }
        line(1, "</table>");
    }

    void inline_script() {
        // Script blocks are older code here, indented with tabs.
        tabs_ = true;
        line(1, "<script type=\"text/javascript\">");
        line(2, "var items = " + std::string("[") + number(1000) + ", " + number(1000) + ", " + number(1000) + "];");
        line(2, "for (var i = 0; i < items.length; i++) {");
        line(3, "if (items[i] > 500 && i <= 2) { html += \"<li class='hot'>\" + items[i] + \"</li>\"; }");
        line(2, "}");
        line(2, "document.getElementById(\"counter\").innerHTML = html; // 更新计数");
        line(1, "</script>");
        tabs_ = false;
    }

    void server_block() {
        line(1, "<% if (Session[\"user\"] != null) { %>");
        line(2, "<p class=\"welcome\">欢迎, <%= Html.Encode(Model.UserName) %>! " + text(2) + "</p>");
        line(1, "<% } else { %>");
        line(2, "<p><a href=\"/login?returnUrl=%2Fnews%2F" + number(1000) + "\">登录</a> " + text(1) + "</p>");
        line(1, "<% } %>");
    }

    void form_and_image() {
        line(1, "<!-- 广告位 " + number(50) + " -->");
        line(1, "<img src=\"/upload/2024/" + number(10000) + ".jpg\" alt=\"" + text(1) +
                    "\" width=\"300\" height=\"200\" class=\"lazy\" />");
        line(1, "<form action=\"/search\" method=\"get\" class=\"search-form\">");
        line(2, "<input type=\"text\" name=\"q\" value=\"\" placeholder=\"搜索关键字\" />");
        line(2, "<button type=\"submit\" class=\"btn\">搜索 &gt;&gt;</button>");
        line(1, "</form>");
    }

    void section(std::size_t n) {
        // Some blocks of the page were saved with Windows line breaks.
        crlf_ = n % 16 >= 12;
        // Shares out of 100: article 45, navigation list 15, table 10, inline script 12, server
        // block 10, form and image 8.
        const std::size_t kind = pick(100);
        if (kind < 45) {
            article(n);
        } else if (kind < 60) {
            nav_list();
        } else if (kind < 70) {
            table();
        } else if (kind < 82) {
            inline_script();
        } else if (kind < 92) {
            server_block();
        } else {
            form_and_image();
        }
    }

    std::mt19937_64 rng_;
    std::string out_;
    std::uint64_t zh_chars_ = 0;
    std::uint64_t latin_chars_ = 0;
    bool tabs_ = false;
    bool crlf_ = false;
};

}  // namespace

std::string realistic_page(std::size_t bytes) { return PageWriter(kDefaultSeed).build(bytes); }

// Each call makes a fresh writer, so the counters and the random stream start over for every page.
std::string realistic_page(std::size_t bytes, std::uint64_t seed) { return PageWriter(seed).build(bytes); }

// Appends whole copies while they fit, then the start of one more to reach exactly bytes: unit
// "abc" with bytes 7 gives "abcabc" followed by "a".
std::string repeated(std::string_view unit, std::size_t bytes) {
    std::string s;
    s.reserve(bytes);
    while (s.size() + unit.size() <= bytes) s += unit;
    s.append(unit.substr(0, bytes - s.size()));
    return s;
}

std::string unclosed_meta_page(std::size_t bytes) {
    std::string s = "<meta name=\"description\" content=\"在线检查关键字密度 "
                    "<meta name=\"keywords\" content=\"关键字,seo ";
    // Text without a single ">" or "<", so neither meta content ends before
    // the end of the page.
    // Whole copies only, then spaces, so that no character is cut in two.
    constexpr std::string_view kFiller = "网站优化的关键字密度 keyword density check ";
    while (s.size() + kFiller.size() <= bytes) s += kFiller;
    // Pads the leftover bytes, fewer than one filler copy, with spaces so the result is exactly
    // bytes long, provided bytes is at least the length of the two opening tags.
    s.append(bytes - s.size(), ' ');
    return s;
}

}  // namespace quorvel::bench
