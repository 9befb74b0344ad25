// The check as a user meets it in the window: from pressing "检查密度" on a
// page source pasted into the page, to the box being asked for, with the real
// page view and the real engine. Times are taken on the wall clock.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Unit1.h"
#include "message_box.h"
#include "page_generator.h"

namespace {

TForm1* form = nullptr;
bool box_shown = false;
std::function<void()> ok;

bool run_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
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
    delete form;
    std::filesystem::remove_all(tmpl);
    return 0;
}
