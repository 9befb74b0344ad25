// The report's charts laid out by WebKitGTK: every label of every chart lies
// inside its chart and clear of the other labels, whatever the counts (a
// keyword met a few times or hundreds of thousands of times) and the terms.
// The report is rendered as the report window shows it; a script of the
// test's own, in a view of the test's own, measures the laid-out labels.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include "quorvel/density.h"
#include "quorvel/report.h"

namespace {

using namespace quorvel;

// A page whose terms, phrases and keyword have the counts given; the text is
// short, as only the charts are looked at.
audit::PageAudit page_with_counts(std::uint64_t term_count, const std::vector<std::uint64_t>& spread,
                                  const std::string& long_term) {
    audit::PageAudit a;
    a.cleaned = "关键字密度关键字";
    a.characters = utf16_length(a.cleaned);
    const std::vector<std::string> terms = {"关键字", long_term, "seo", "密度", "页面"};
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const std::uint64_t c = term_count / (t + 1);
        a.top_terms.push_back({terms[t], c, 1000 - 100 * t});
        a.top_phrases.push_back({terms[(t + 1) % terms.size()] + terms[t], c / 2 + 1, 999});
    }
    audit::KeywordAudit k;
    k.keyword = "关键字";
    k.outcome.characters = a.characters;
    k.outcome.keyword_length = 3;
    for (std::size_t s = 0; s < audit::kSlices && s < spread.size(); ++s) {
        k.spread[s] = spread[s];
        k.outcome.occurrences += spread[s];
    }
    k.outcome.density_tenths = 563;
    k.outcome.message = "有" + std::to_string(a.characters) + "个字符";
    k.outcome.caption = "字符计算";
    k.verdict = audit::Verdict::Above;
    a.keywords.push_back(k);
    return a;
}

// Runs the main loop until `done` or a minute has passed.
template <class Done>
bool run_until(Done done) {
    const gint64 end = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    return done();
}

// The labels of every chart of `html` that stick out of their chart or run
// into another label of it, one line each; empty when none does.
std::string crowded_labels(const std::string& html) {
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-javascript", TRUE, "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        nullptr);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 900);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);

    bool loaded = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer done) {
                         if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
    EXPECT_TRUE(run_until([&] { return loaded; }));

    // Fonts are laid out once the document is; the script waits for them.
    static const char* const kMeasure = R"(
        await document.fonts.ready;
        const out = [];
        const charts = document.querySelectorAll('svg.chart');
        if (charts.length === 0) out.push('no chart');
        for (const svg of charts) {
            const box = svg.getBoundingClientRect();
            const labels = Array.from(svg.querySelectorAll('text')).map(t => [t.textContent, t.getBoundingClientRect()]);
            for (const [text, r] of labels) {
                if (r.width === 0) out.push(svg.classList + ': "' + text + '" not laid out');
                if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5)
                    out.push(svg.classList + ': "' + text + '" outside the chart');
            }
            for (let i = 0; i < labels.length; ++i) {
                for (let j = i + 1; j < labels.length; ++j) {
                    const a = labels[i][1], b = labels[j][1];
                    if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
                        out.push(svg.classList + ': "' + labels[i][0] + '" runs into "' + labels[j][0] + '"');
                }
            }
        }
        return out.join('\n');
    )";
    struct Call {
        bool done = false;
        std::string result;
    } call;
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(view), kMeasure, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* v, GAsyncResult* res, gpointer data) {
            auto* c = static_cast<Call*>(data);
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(v), res, &error);
            if (value) {
                g_autofree gchar* s = jsc_value_to_string(value);
                c->result = s;
            } else {
                c->result = std::string("the measuring script failed: ") + (error ? error->message : "?");
            }
            c->done = true;
        },
        &call);
    EXPECT_TRUE(run_until([&] { return call.done; }));
    gtk_widget_destroy(window);
    g_object_unref(settings);
    g_object_unref(context);
    return call.result;
}

struct Counts {
    const char* what;
    std::uint64_t term_count;
    std::vector<std::uint64_t> spread;
    std::string long_term;
};

void PrintTo(const Counts& c, std::ostream* os) { *os << c.what; }

class ChartLayout : public ::testing::TestWithParam<Counts> {};

TEST_P(ChartLayout, EveryLabelFitsItsChartAndNoneRunsIntoAnother) {
    const Counts& c = GetParam();
    const audit::PageAudit a = page_with_counts(c.term_count, c.spread, c.long_term);
    const std::vector<report::Page> pages = {{"page.html", "UTF-8", a}};
    EXPECT_EQ(crowded_labels(report::render(pages, {})), "") << c.what;
}

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max() / 20;

INSTANTIATE_TEST_SUITE_P(
    Counts, ChartLayout,
    ::testing::Values(
        Counts{"a few", 12, {1, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9}, "搜索引擎"},
        Counts{"hundreds", 987, std::vector<std::uint64_t>(20, 999), "search engine"},
        Counts{"thousands, side by side", 9999, std::vector<std::uint64_t>(20, 9999), "优化"},
        Counts{"a keyword met 200,000 times",
               200002,
               {14789, 14809, 14817, 14817, 14806, 14797, 14806, 14812, 14784, 14785, 14797, 14787, 14804, 7592},
               "关键字关键字关键字"},
        Counts{"the largest counts there are", kMost, std::vector<std::uint64_t>(20, kMost),
               "中华人民共和国国家标准化管理委员会"}));

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "chart_layout_test: no display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
