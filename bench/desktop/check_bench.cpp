// The check and the report as a user meets them in the window, with the real
// page view, report view and engine: from pressing "检查密度" on a page
// source pasted into the page to the box being asked for, and from pressing
// "报告" after a check to the report shown in the report window. Times are
// taken on the wall clock.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Unit1.h"
#include "message_box.h"
#include "page_generator.h"

namespace {

TForm1* form = nullptr;
bool box_shown = false;
std::function<void()> ok;

// Runs the main loop until `done` holds, for at most 30 s. Between events
// the loop sleeps, as the program's own does, so that waiting takes no
// processor from the work being timed; a timer wakes it to look at the
// clock.
bool run_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const guint wake = g_timeout_add(100, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool met = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            met = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(wake);
    return met;
}

// Runs a script in the page with one string argument and waits for it.
void run_script(const char* body, const std::string& value) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&b, "{sv}", "value", g_variant_new_string(value.c_str()));
    // The call does not take the floating reference: the arguments are ours.
    g_autoptr(GVariant) arguments = g_variant_ref_sink(g_variant_builder_end(&b));
    bool done = false;
    webkit_web_view_call_async_javascript_function(
        form->WebBrowser1, body, -1, arguments, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* res, gpointer data) {
            g_autoptr(JSCValue) v =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, nullptr);
            *static_cast<bool*>(data) = true;
        },
        &done);
    run_until([&] { return done; });
}

// A check of what the page holds, its box answered.
bool check_page() {
    box_shown = false;
    run_script("document.forms.MyWords.ChkB.click();", "");
    if (!run_until([] { return box_shown; })) return false;
    auto answer = std::move(ok);
    answer();
    run_script("return new Promise(r => { const w = () => ChkBBusy ? setTimeout(w, 1) : r(); w(); });", "");
    return true;
}

// Seconds from a press of "报告" after a new check to the report shown, or
// nothing when the box or the report did not come. The window is closed
// first, so that the check does not make the report already.
std::optional<double> press_report_after_check() {
    if (ReportWindow* report = form->ReportWindow()) {
        gtk_widget_hide(GTK_WIDGET(ReportWindow::ForTests::window(*report)));
    }
    if (!check_page()) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    gtk_button_clicked(GTK_BUTTON(form->ReportButton));
    if (!run_until([] { return form->ReportWindow() && !form->ReportWindow()->Preparing(); }) ||
        form->ReportWindow()->Html().empty()) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The report's target: from the press to the report shown for a 1 MB
// source, the first press and later ones alike. The figures of the last run
// of each benchmark at 1 MB, in milliseconds, once they have run.
constexpr double kReportTargetMs = 300;
std::optional<double> first_press_ms;
std::optional<double> later_press_ms;

void fill_page(std::size_t bytes) {
    run_script("document.forms.MyWords.txt_Info.value = value;", quorvel::bench::realistic_page(bytes));
    run_script("document.forms.MyWords.MyKeyword.value = value;", "关键字");
}

// The first press in the program's life, right after the page has loaded and
// the first check: the report window is shown for the first time, and the
// audit's lexicon and the report view's web engine, which start on their
// own once the page is loaded, may not be ready yet. It runs once, before
// anything else.
void BM_ReportFirstPress(benchmark::State& state) {
    if (form->ReportWindow() && !form->ReportWindow()->Html().empty()) {
        state.SkipWithError("a report was shown before; run this first");
        return;
    }
    fill_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto seconds = press_report_after_check();
        if (!seconds) {
            state.SkipWithError("the report did not come");
            break;
        }
        state.SetIterationTime(*seconds);
        if (state.range(0) == 1 << 20) first_press_ms = *seconds * 1000;
    }
}
BENCHMARK(BM_ReportFirstPress)->Arg(1 << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Later presses, each after a new check: the audit and the report on a worker
// thread, then the report loaded into the view.
void BM_ReportInWindow(benchmark::State& state) {
    fill_page(static_cast<std::size_t>(state.range(0)));
    // The window's first showing and the lexicon are the first press's
    // cost.
    if (!form->ReportWindow() || form->ReportWindow()->Html().empty()) press_report_after_check();
    double total = 0;
    for (auto _ : state) {
        const auto seconds = press_report_after_check();
        if (!seconds) {
            state.SkipWithError("the report did not come");
            break;
        }
        state.SetIterationTime(*seconds);
        total += *seconds;
    }
    if (state.range(0) == 1 << 20 && state.iterations() > 0 && !state.error_occurred()) {
        later_press_ms = total * 1000 / static_cast<double>(state.iterations());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReportInWindow)->Arg(1 << 20)->Arg(4 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CheckInWindow(benchmark::State& state) {
    const std::string source = quorvel::bench::realistic_page(static_cast<std::size_t>(state.range(0)));
    run_script("document.forms.MyWords.txt_Info.value = value;", source);
    run_script("document.forms.MyWords.MyKeyword.value = value;", "关键字");
    for (auto _ : state) {
        box_shown = false;
        const auto start = std::chrono::steady_clock::now();
        run_script("document.forms.MyWords.ChkB.click();", "");
        if (!run_until([] { return box_shown; })) {
            state.SkipWithError("the box did not come");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        auto answer = std::move(ok);
        answer();
        run_script("return new Promise(r => { const w = () => ChkBBusy ? setTimeout(w, 1) : r(); w(); });", "");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CheckInWindow)->Arg(1 << 20)->Arg(4 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);


}  // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/quorvel-check-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 2;
    ::setenv("TMPDIR", tmpl, 1);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "check_bench needs an X display (run it under xvfb-run)\n");
        return 2;
    }
    quorvel::platform::set_message_box_hook([](const std::string&, const std::string&, std::function<void()> f) {
        ok = std::move(f);
        box_shown = true;
    });
    form = new TForm1();
    bool loaded = false;
    g_signal_connect(form->WebBrowser1, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
                         if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                     }),
                     &loaded);
    form->Show();
    if (!run_until([&] { return loaded; })) return 2;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (first_press_ms || later_press_ms) {
        std::printf("\nTargets:\n");
        const auto line = [](const char* what, const std::optional<double>& ms) {
            if (!ms) return;
            std::printf("  %s \"报告\" to the report shown, 1 MB source, %s, <= %.0f ms: %.0f ms\n",
                        *ms <= kReportTargetMs ? "MET " : "MISS", what, kReportTargetMs, *ms);
        };
        line("first press", first_press_ms);
        line("later presses (mean)", later_press_ms);
    }
    delete form;
    std::filesystem::remove_all(tmpl);
    return 0;
}
