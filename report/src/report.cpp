/*
 * Renders audited pages as one self-contained HTML report in Chinese with English glosses. render
 * writes the head with its content security policy and the inline style, an overview table only
 * when there are several pages, then one section per page with its term charts and a block per
 * keyword holding stats, regions and the cleaned text with occurrences marked. Everything is
 * appended to a single string. Page names, encodings, keywords and the box's caption and message
 * go through append_text; labels, numbers and densities are written directly.
 */
#include "quorvel/report.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "charts.h"
#include "labels.h"
#include "markup.h"
#include "style.h"
#include "text.h"

namespace quorvel::report {

namespace {

// Loads nothing at all: no script, image, font, frame, connection or form
// target; the one <style> element is the only style.
constexpr std::string_view kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// A percentage of the band as the box writes densities.
std::string percent(double value) {
    // Rounds to tenths of a percent: 2.46 becomes 24.6, rounded to 25 tenths for format_density. A
    // zero or negative value is passed as 0, so the unsigned cast never sees a negative number.
    const double tenths = std::round(value * 10.0);
    return format_density(tenths > 0 ? static_cast<std::uint64_t>(tenths) : 0) + "%";
}

std::string band_text(const audit::Band& band) { return percent(band.low) + "–" + percent(band.high); }

// A page's anchor within the document.
void append_anchor(std::string& out, std::size_t index) {
    out += "page-";
    // Numbered from 1, so index 0 gives "page-1", matching the page numbers append_page shows; the
    // overview's links and each section's id both come from here.
    append_number(out, index + 1);
}

void append_keyword_name(std::string& out, std::string_view keyword) {
    // An empty keyword gets a fixed placeholder instead of an empty pair of brackets.
    if (keyword.empty()) {
        out += "（无关键字）";
    } else {
        out += "「<span class=\"given\">";
        append_text(out, keyword);
        out += "</span>」";
    }
}

void append_verdict(std::string& out, audit::Verdict verdict) {
    // The verdict's name serves both as the style class after "v" and as the English word, so the
    // badge carries colour, symbol, Chinese word and English word together.
    const VerdictLabel v = verdict_label(verdict);
    out += "<span class=\"v ";
    out += v.name;
    out += "\">";
    out += v.symbol;
    out += ' ';
    out += v.chinese;
    out += ' ';
    out += v.name;
    out += "</span>";
}

// Shares the .v badge form but takes its own refused class.
constexpr std::string_view kRefusedBadge = "<span class=\"v refused\">\u2715 比文章长 refused</span>";

// The style class a keyword's block takes from its result.
std::string_view result_class(const audit::KeywordAudit& k) {
    // A refusal outranks any verdict; a result with neither gets "plain", for which the style has
    // no rule, so the block keeps the default accent border.
    if (k.outcome.refused) return "refused";
    if (k.verdict) return verdict_label(*k.verdict).name;
    return "plain";
}

void append_head(std::string& out, std::span<const Page> pages, const audit::Options& options) {
    out += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    out += kPolicy;
    out += "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"Quorvel\">\n<title>关键字密度报告 · ";
    // One page puts its escaped name in the title; several put their count instead.
    if (pages.size() == 1) {
        append_text(out, pages.front().name);
    } else {
        append_number(out, pages.size());
        out += " 个页面";
    }
    out += "</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<header class=\"report-head\">\n"
           "<h1>关键字密度报告<span class=\"en\">Keyword density report</span></h1>\n<p class=\"settings\">";
    append_number(out, pages.size());
    out += " 个页面 · 密度区间 ";
    out += band_text(options.band);
    out += " · 全角与半角：";
    out += options.fold_width ? "视为相同" : "区分";
    out += " · 繁体与简体：";
    out += options.fold_chinese ? "视为相同" : "区分";
    out += "</p>\n<p class=\"legend\">";
    // The legend shows the three verdicts and the refusal in the same badges the rest of the
    // report uses.
    for (const auto v : {audit::Verdict::Below, audit::Verdict::Within, audit::Verdict::Above}) {
        append_verdict(out, v);
    }
    out += kRefusedBadge;
    out += "</p>\n</header>\n";
}

// A keyword column of the overview: the nth time (from 0) a page lists the
// keyword, so that a keyword given twice has two columns.
struct Column {
    // The defaulted == compares the keyword text and nth, so a keyword a page lists twice makes
    // two columns, while pages listing it once share the first one.
    std::string_view keyword;
    std::size_t nth = 0;
    bool operator==(const Column&) const = default;
};

// The columns of the page's keywords, in its order.
std::vector<Column> columns_of(const audit::PageAudit& page) {
    std::vector<Column> cols;
    for (const auto& k : page.keywords) {
        // Counts earlier columns with the same keyword: keywords a, b, a give nth 0, 0 and 1.
        const auto earlier = std::count_if(cols.begin(), cols.end(),
                                           [&](const Column& o) { return o.keyword == k.keyword; });
        const Column c{k.keyword, static_cast<std::size_t>(earlier)};
        cols.push_back(c);
    }
    return cols;
}

void append_overview(std::string& out, std::span<const Page> pages) {
    // Every keyword any page lists, in the order they first appear.
    std::vector<std::vector<Column>> page_columns;
    // Columns hold views into the pages' keyword strings, so they are only used while pages is
    // alive, within this call.
    std::vector<Column> columns;
    for (const Page& p : pages) {
        page_columns.push_back(columns_of(p.audit));
        for (const Column& c : page_columns.back()) {
            // Builds the union across pages, keeping each column where it first appears.
            if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
        }
    }
    out += "<section class=\"overview\">\n<h2>总览<span class=\"en\">Overview</span></h2>\n"
           "<div class=\"scroll\"><table>\n<thead><tr><th>页面</th><th>编码</th><th class=\"num\">字符数</th>";
    for (const Column& c : columns) {
        out += "<th class=\"keyword-name\">";
        append_keyword_name(out, c.keyword);
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& p = pages[i];
        out += "<tr><th class=\"name\"><a class=\"given\" href=\"#";
        append_anchor(out, i);
        out += "\">";
        append_text(out, p.name);
        out += "</a></th><td>";
        append_text(out, p.encoding);
        out += "</td><td class=\"num\">";
        append_number(out, p.audit.characters);
        out += "</td>";
        for (const Column& c : columns) {
            out += "<td class=\"cell\">";
            const auto& mine = page_columns[i];
            // columns_of pushes one column per keyword in order, so the found column's position in
            // mine is also the keyword's index in p.audit.keywords.
            const auto at = std::find(mine.begin(), mine.end(), c);
            if (at == mine.end()) {
                // This page does not list that keyword (or not that many times).
                out += "<span class=\"none\">—</span>";
            } else {
                const audit::KeywordAudit& k = p.audit.keywords[static_cast<std::size_t>(at - mine.begin())];
                if (k.outcome.refused) {
                    out += kRefusedBadge;
                } else if (!k.outcome.counted()) {
                    out += "<span class=\"none\">—</span>";
                } else if (k.verdict) {
                    const VerdictLabel v = verdict_label(*k.verdict);
                    out += "<span class=\"v ";
                    out += v.name;
                    out += "\">";
                    out += v.symbol;
                    out += ' ';
                    out += format_density(k.outcome.density_tenths);
                    out += "%</span>";
                } else {
                    out += format_density(k.outcome.density_tenths);
                    out += '%';
                }
            }
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody></table></div>\n</section>\n";
}

void append_terms(std::string& out, std::string_view caption, std::string_view english,
                  std::span<const audit::Term> terms) {
    out += "<figure><figcaption>";
    out += caption;
    out += "<span class=\"en\">";
    out += english;
    out += "</span></figcaption>";
    // An empty list gets a note instead of a chart.
    if (terms.empty()) {
        out += "<p class=\"none\">没有 none</p>";
    } else {
        append_terms_chart(out, terms);
    }
    out += "</figure>\n";
}

// The regions the page has, as a table; those it lacks (no text at all),
// named after it.
void append_regions(std::string& out, const audit::KeywordAudit& k) {
    // Rows and missing names are gathered first, so the table is written only if some region has
    // text and the absent regions follow as one line.
    std::string rows;
    std::string missing;
    for (std::size_t r = 0; r < audit::kRegionCount; ++r) {
        const audit::RegionCount& rc = k.regions[r];
        const RegionLabel label = region_label(static_cast<audit::Region>(r));
        // A region with no characters is listed as absent rather than as a row of zeros.
        if (rc.characters == 0) {
            if (!missing.empty()) missing += "、";
            missing += label.chinese;
            missing += ' ';
            missing += label.name;
            continue;
        }
        // Bold when the keyword occurs there; an empty occurrence count shows a dash in the last
        // column.
        rows += rc.occurrences && *rc.occurrences > 0 ? "<tr class=\"found\">" : "<tr>";
        rows += "<td>";
        rows += label.chinese;
        rows += "<span class=\"sub\">";
        rows += label.name;
        rows += "</span></td><td class=\"num\">";
        append_number(rows, rc.characters);
        rows += "</td><td class=\"num\">";
        if (rc.occurrences) {
            append_number(rows, *rc.occurrences);
        } else {
            rows += "—";
        }
        rows += "</td></tr>";
    }
    if (!rows.empty()) {
        out += "<table class=\"regions\"><thead><tr><th>区域<span class=\"en\">region</span></th>"
               "<th class=\"num\">字符数</th><th class=\"num\">出现次数</th></tr></thead><tbody>";
        out += rows;
        out += "</tbody></table>";
    }
    if (!missing.empty()) {
        out += "<p class=\"absent\">页面中没有：";
        out += missing;
        out += "</p>";
    }
}

void append_text_block(std::string& out, const Page& page, const audit::KeywordAudit& k) {
    const audit::PageAudit& a = page.audit;
    out += "<h4>清理后的文本<span class=\"en\">cleaned text</span></h4>\n<div class=\"text\">";
    // Passed as 0 when the outcome was not counted.
    const std::uint64_t length = k.outcome.counted() ? k.outcome.keyword_length : 0;
    const ShownText shown = append_marked_text(out, a.cleaned, k.positions, length, kTextLimit);
    out += "</div>\n";
    if (a.cleaned.empty()) out += "<p class=\"note\">文本为空。The cleaned text is empty.</p>\n";
    if (shown.cut) {
        out += "<p class=\"note\">只显示前 200 KB（";
        append_number(out, shown.units);
        out += " 个字符）；其余 ";
        // Guarded so that a character total below the shown count gives 0 instead of wrapping
        // around.
        append_number(out, a.characters > shown.units ? a.characters - shown.units : 0);
        out += " 个字符没有显示。Only the first 200 KB are shown.</p>\n";
    }
    // Positions may hold fewer entries than the occurrence count; with 1200 occurrences and 1000
    // positions, the note reports 200 unmarked.
    if (k.outcome.counted() && k.outcome.occurrences > k.positions.size()) {
        out += "<p class=\"note\">只记下了前 ";
        append_number(out, k.positions.size());
        out += " 处出现的位置，之后的 ";
        append_number(out, k.outcome.occurrences - k.positions.size());
        out += " 处没有标出。</p>\n";
    }
}

void append_keyword(std::string& out, const Page& page, const audit::KeywordAudit& k, const audit::Options& options) {
    const Outcome& o = k.outcome;
    out += "<article class=\"keyword ";
    out += result_class(k);
    // The heading goes in the block of details, so that print keeps them on
    // one page.
    out += "\">\n<div class=\"details\"><h3><span class=\"keyword-name\">";
    if (k.keyword.empty()) {
        out += "不计关键字，只数字符<span class=\"en\">no keyword</span>";
    } else {
        out += "关键字";
        append_keyword_name(out, k.keyword);
    }
    out += "</span>";
    // A refusal shows its badge; otherwise a verdict if there is one; with neither, the heading
    // has no badge.
    if (o.refused) {
        out += kRefusedBadge;
    } else if (k.verdict) {
        append_verdict(out, *k.verdict);
    }
    out += "</h3>\n<div class=\"summary\">";
    // Stats appear only for a counted outcome.
    if (o.counted()) {
        out += "<p class=\"stats\">出现<b>";
        append_number(out, o.occurrences);
        out += "</b>次 · 密度<b>";
        out += format_density(o.density_tenths);
        out += "%</b> · 区间 ";
        out += band_text(options.band);
        out += " · 正文中整词出现 ";
        append_number(out, k.whole_words);
        out += " 次</p>\n";
    }
    // The box's caption and message, as the tool shows them.
    out += "<p class=\"message\"><span class=\"caption given\">";
    append_text(out, o.caption);
    out += "</span><span class=\"words given\">";
    append_text(out, o.message);
    out += "</span></p>\n";
    if (o.counted()) {
        out += "<figure><figcaption>出现位置分布<span class=\"en\">spread</span></figcaption>";
        // A spread chart needs at least one occurrence; zero shows a note instead.
        if (o.occurrences > 0) {
            append_spread_chart(out, k.spread);
        } else {
            out += "<p class=\"none\">没有出现 no occurrences</p>";
        }
        out += "</figure>";
    }
    out += "</div>\n<figure><figcaption>各区域<span class=\"en\">regions</span></figcaption>";
    append_regions(out, k);
    out += "</figure></div>\n";
    // A refused keyword gets no text block.
    if (!o.refused) append_text_block(out, page, k);
    out += "</article>\n";
}

void append_page(std::string& out, const Page& page, std::size_t index, std::size_t count,
                 const audit::Options& options) {
    out += "<section class=\"page\" id=\"";
    append_anchor(out, index);
    out += "\">\n<header class=\"page-head\"><h2><span class=\"page-no\">";
    // Several pages show "页面 2 / 3" style numbering; a single page shows only the label.
    if (count > 1) {
        out += "页面 ";
        append_number(out, index + 1);
        out += " / ";
        append_number(out, count);
    } else {
        out += "页面";
    }
    out += "</span><span class=\"name given\">";
    append_text(out, page.name);
    out += "</span></h2>\n<dl class=\"facts\"><div><dt>编码</dt><dd>";
    append_text(out, page.encoding);
    out += "</dd></div><div><dt>字符数</dt><dd>";
    append_number(out, page.audit.characters);
    out += "</dd></div><div><dt>关键字</dt><dd>";
    append_number(out, page.audit.keywords.size());
    out += "</dd></div></dl></header>\n<div class=\"terms\">\n";
    append_terms(out, "高频词", "top words", page.audit.top_terms);
    append_terms(out, "高频短语", "top phrases", page.audit.top_phrases);
    out += "</div>\n";
    for (const auto& k : page.audit.keywords) append_keyword(out, page, k, options);
    out += "</section>\n";
}

}  // namespace

std::string render(std::span<const Page> pages, const audit::Options& options) {
    std::string out;
    // Reserves 64 KiB up front to avoid the early reallocations of a growing string.
    out.reserve(64 * 1024);
    append_head(out, pages, options);
    // A single page gets no overview table.
    if (pages.size() > 1) append_overview(out, pages);
    for (std::size_t i = 0; i < pages.size(); ++i) append_page(out, pages[i], i, pages.size(), options);
    out += "<footer>Quorvel 关键字密度报告 · 本报告不加载任何外部内容，不含脚本。</footer>\n</body>\n</html>\n";
    return out;
}

}  // namespace quorvel::report
