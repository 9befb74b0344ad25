/*
 * Holds the report's whole stylesheet as one raw string, which report.cpp writes verbatim into the
 * single inline style element its content security policy allows. Colours come from custom
 * properties on :root, and the verdict classes below, within, above and refused style both the .v
 * badges and the keyword blocks' left border. On screen a keyword's details sit in a two-column
 * grid that drops to one column under 760px wide. A print block switches to A4, black text, grey
 * bars and a page break before each page section, while badges and marks keep their colours
 * through print-color-adjust.
 */
#include "style.h"

namespace quorvel::report {

// The css raw-string delimiter lets the sheet hold quotes and backslashes unescaped; since the
// text is inserted as is, it must never contain the sequence that closes a style element. The
// chart rules cover the classes the SVG charts draw with: bar, axis, guide, count, turned, tick,
// axis-label, value and label. The .text box keeps pre-wrap so the cleaned text's spaces and line
// breaks show, and breaks anywhere so long unspaced runs wrap; print lifts its height cap so the
// whole shown text prints, and repeats table headers on each page.
const std::string_view kStyle = R"css(
:root {
  --ink: #1d2733; --muted: #5b6673; --rule: #d5dbe2; --panel: #f5f7fa;
  --accent: #2f5d8a; --bar: #3d72a8; --mark: #ffe27a;
  --below-bg: #fff1cc; --below-ink: #7a4a00; --below-rule: #e0b44c;
  --within-bg: #def3e0; --within-ink: #1d6430; --within-rule: #6fbf7e;
  --above-bg: #fde0de; --above-ink: #9a1d17; --above-rule: #e07a73;
}
* { box-sizing: border-box; }
html { background: #eef1f5; }
body {
  margin: 0 auto; padding: 24px 32px 40px; max-width: 1080px; background: #fff; color: var(--ink);
  font: 15px/1.6 "Noto Sans CJK SC", "WenQuanYi Zen Hei", "Source Han Sans SC", "PingFang SC",
    "Microsoft YaHei", sans-serif;
}
.en { color: var(--muted); font-weight: normal; font-size: 0.8em; margin-left: 0.4em; }
h1 { font-size: 26px; margin: 0 0 4px; }
h2 { font-size: 21px; margin: 0 0 8px; }
h3 { font-size: 18px; margin: 0; grid-column: 1 / -1; display: flex; flex-wrap: wrap; align-items: baseline; gap: 4px 12px; }
h4 { font-size: 14px; margin: 18px 0 6px; color: var(--muted); }
.report-head { border-bottom: 3px solid var(--accent); padding-bottom: 12px; margin-bottom: 20px; }
.settings, .legend { margin: 4px 0; color: var(--muted); font-size: 14px; }
.legend .v { margin-right: 6px; }
a { color: var(--accent); }
.name { overflow-wrap: anywhere; }
/* Text a page or the user gave: a right-to-left override in it stays in it. */
.given { unicode-bidi: isolate; }
.keyword-name { overflow-wrap: anywhere; }

/* A verdict: colour, a symbol and a word. */
.v {
  display: inline-block; padding: 0 8px; border: 1px solid; border-radius: 4px; white-space: nowrap;
  font-weight: bold; font-size: 14px;
  -webkit-print-color-adjust: exact; print-color-adjust: exact;
}
.v.below { background: var(--below-bg); color: var(--below-ink); border-color: var(--below-rule); }
.v.within { background: var(--within-bg); color: var(--within-ink); border-color: var(--within-rule); }
.v.above { background: var(--above-bg); color: var(--above-ink); border-color: var(--above-rule); }
.v.refused { background: #eceff2; color: var(--muted); border-color: #b9c0c8; }

table { border-collapse: collapse; }
th, td { padding: 5px 10px; border-bottom: 1px solid var(--rule); text-align: left; vertical-align: top; }
thead th { background: var(--panel); border-bottom: 2px solid var(--rule); font-size: 14px; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }

.overview { margin-bottom: 28px; }
.overview .scroll { overflow-x: auto; }
.overview table { width: 100%; }
.overview td.cell { text-align: center; padding: 3px 6px; }
.overview td.cell .v { display: block; font-size: 13px; }
.overview td.cell .none { color: var(--muted); }

.page { margin-top: 36px; }
.page-head { background: #e9eff6; border-top: 3px solid var(--accent); border-radius: 0 0 6px 6px;
  padding: 10px 18px 4px; margin-bottom: 16px; }
.page-head h2 { font-size: 22px; margin: 0; }
.page-no { display: block; color: var(--muted); font-size: 13px; font-weight: normal; }
.facts { display: flex; flex-wrap: wrap; gap: 6px 28px; margin: 4px 0 6px; padding: 0; font-size: 14px; }
.facts div { display: flex; gap: 8px; }
.facts dt { color: var(--muted); }
.facts dd { margin: 0; font-weight: bold; }
.terms { display: grid; grid-template-columns: repeat(auto-fit, minmax(360px, 1fr)); gap: 8px 24px; }
/* A chart alone in its row keeps about the size of its type. */
.terms .chart { max-width: 560px; }
figure { margin: 0; }
figcaption { font-weight: bold; font-size: 14px; margin-bottom: 4px; }
.none { color: var(--muted); font-size: 14px; }

.keyword { margin-top: 22px; padding: 16px 18px 18px; background: var(--panel); border-radius: 6px;
  border-left: 5px solid var(--accent); }
.keyword.below { border-left-color: var(--below-rule); }
.keyword.within { border-left-color: var(--within-rule); }
.keyword.above { border-left-color: var(--above-rule); }
.keyword.refused { border-left-color: #b9c0c8; }
.stats { margin: 8px 0 10px; font-size: 14px; color: var(--muted); }
.stats b { color: var(--ink); font-size: 20px; margin: 0 2px; }
.message { display: inline-block; margin: 0 0 12px; background: #fff; border: 1px solid #b9c0c8;
  border-radius: 4px; box-shadow: 0 1px 2px rgba(0,0,0,0.08); }
.message .caption { display: block; padding: 2px 10px; background: #e4e8ee; font-size: 12px; color: var(--muted); }
.message .words { display: block; padding: 8px 14px; font-size: 15px; }
.details { display: grid; grid-template-columns: minmax(0, 3fr) minmax(0, 2fr); gap: 12px 20px; align-items: start; }
.summary > :first-child { margin-top: 0; }
.regions { width: 100%; background: #fff; font-size: 13px; }
.regions th, .regions td { padding: 3px 8px; }
.regions th { white-space: nowrap; }
.regions tr.found td { font-weight: bold; }
.regions .sub { color: var(--muted); font-weight: normal; margin-left: 4px; }

.chart { display: block; width: 100%; height: auto; background: #fff; }
.chart text { font-size: 12px; fill: var(--ink); }
.chart .bar { fill: var(--bar); }
.chart .axis { stroke: var(--ink); stroke-width: 1; }
.chart .guide { stroke: var(--rule); stroke-width: 1; stroke-dasharray: 3 3; }
.chart .count, .chart .tick, .chart .axis-label { text-anchor: middle; }
.chart .count.turned { text-anchor: start; }
.chart .tick, .chart .axis-label, .chart .value { fill: var(--muted); }
.chart .label { text-anchor: end; font-size: 13px; }

.text {
  margin: 0; padding: 10px 12px; max-height: 360px; overflow: auto; background: #fff;
  border: 1px solid var(--rule); border-radius: 4px; font-size: 14px; line-height: 1.8;
  white-space: pre-wrap; overflow-wrap: anywhere; word-break: break-all;
}
mark { background: var(--mark); color: inherit; border-bottom: 2px solid #b8860b; padding: 0 1px;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.note { font-size: 13px; color: var(--muted); margin: 6px 0 0; }
.absent { font-size: 12px; color: var(--muted); margin: 6px 0 0; }
footer { margin-top: 32px; padding-top: 10px; border-top: 1px solid var(--rule); color: var(--muted); font-size: 12px; }

@media (max-width: 760px) { .details { grid-template-columns: 1fr; } }

@page { size: A4; margin: 14mm 12mm; }
@media print {
  html, body { background: #fff; }
  body { max-width: none; padding: 0; font-size: 10pt; color: #000; }
  .page { break-before: page; margin-top: 0; }
  .page-head { background: #fff; border: none; border-top: 2px solid #000; border-bottom: 1px solid #999;
    border-radius: 0; padding: 4px 0; }
  .overview .scroll { overflow: visible; }
  .overview table { font-size: 9pt; }
  thead { display: table-header-group; }
  tr, figure, .message, .stats, h3, h4, .details { break-inside: avoid; page-break-inside: avoid; }
  h2, h3, h4, .page-head { break-after: avoid; page-break-after: avoid; }
  th, td { overflow-wrap: anywhere; }
  .keyword { background: #fff; border: 1px solid #999; border-left-width: 5px; }
  .terms { grid-template-columns: 1fr 1fr; }
  .message { box-shadow: none; }
  .text { max-height: none; overflow: visible; border-color: #999; font-size: 9pt; line-height: 1.6; }
  mark { border-bottom-color: #000; }
  .chart { background: #fff; }
  .chart .bar { fill: #555; }
  .chart text, .chart .tick, .chart .value, .chart .axis-label { fill: #000; }
  .chart .axis { stroke: #000; }
  .chart .guide { stroke: #999; }
  a { color: inherit; text-decoration: none; }
}
)css";

}  // namespace quorvel::report
