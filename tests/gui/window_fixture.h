// The main window in this process, with the real page view, for the window
// tests: each suite makes its own window, and drives it through the page's
// script, the window's components and the X display.
#ifndef QUORVEL_TESTS_GUI_WINDOW_FIXTURE_H
#define QUORVEL_TESTS_GUI_WINDOW_FIXTURE_H

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Unit1.h"
#include "message_box.h"

namespace quorvel::test {

// The log of the test browser, the desktop's default for http addresses:
// one address a line.
inline std::filesystem::path& browser_log() {
    static std::filesystem::path log;
    return log;
}

// Runs the main loop until `done` holds or the time is up.
inline bool run_until(const std::function<bool()>& done, int ms = 15000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

inline void run_for(int ms) {
    run_until([] { return false; }, ms);
}

// The texts of the labels inside a widget, one after the other, buttons'
// labels left out.
inline void collect_labels(GtkWidget* widget, std::string& out) {
    if (GTK_IS_BUTTON(widget)) return;
    if (GTK_IS_LABEL(widget)) {
        out += gtk_label_get_text(GTK_LABEL(widget));
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer data) { collect_labels(child, *static_cast<std::string*>(data)); }, &out);
    }
}

// Calls `f` with each top-level window, each held for the time of the walk,
// since answering one window may destroy others.
inline void for_each_toplevel(const std::function<void(GtkWindow*)>& f) {
    GList* windows = gtk_window_list_toplevels();
    g_list_foreach(windows, +[](gpointer window, gpointer) { g_object_ref(window); }, nullptr);
    for (GList* w = windows; w; w = w->next) f(GTK_WINDOW(w->data));
    g_list_free_full(windows, g_object_unref);
}

// The error boxes on the screen (the application's, with one OK button),
// each one's title and text, and each closed with OK.
struct ErrorBox {
    std::string title;
    std::string text;
};
inline std::vector<ErrorBox> take_error_boxes() {
    std::vector<ErrorBox> boxes;
    for_each_toplevel([&](GtkWindow* window) {
        GtkWidget* widget = GTK_WIDGET(window);
        if (!GTK_IS_DIALOG(widget) || GTK_IS_FILE_CHOOSER(widget) || !gtk_widget_get_visible(widget)) return;
        ErrorBox box;
        box.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
        collect_labels(gtk_dialog_get_content_area(GTK_DIALOG(widget)), box.text);
        boxes.push_back(box);
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    });
    return boxes;
}

// Waits for error boxes to come (they are shown from the main loop) and
// takes them.
inline std::vector<ErrorBox> wait_for_error_boxes(int ms = 15000) {
    std::vector<ErrorBox> boxes;
    run_until(
        [&] {
            boxes = take_error_boxes();
            return !boxes.empty();
        },
        ms);
    return boxes;
}

struct Box {
    std::string text;
    std::string caption;
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        quorvel::platform::set_message_box_hook(
            [](const std::string& text, const std::string& caption, std::function<void()> ok) {
                boxes().push_back({text, caption});
                pending_ok() = std::move(ok);
            });
        loaded_ = false;
        form_ = new TForm1();
        g_signal_connect(form_->WebBrowser1, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                             if (e == WEBKIT_LOAD_FINISHED) loaded_ = true;
                         }),
                         nullptr);
        form_->Show();
        ASSERT_TRUE(run_until([] { return loaded_; })) << "the page did not load";
    }
    static void TearDownTestSuite() {
        delete form_;
        form_ = nullptr;
        quorvel::platform::set_message_box_hook(nullptr);
    }
    void SetUp() override {
        ASSERT_NE(form_, nullptr);
        boxes().clear();
        pending_ok() = nullptr;
    }

    static std::vector<Box>& boxes() {
        static std::vector<Box> b;
        return b;
    }
    static std::function<void()>& pending_ok() {
        static std::function<void()> f;
        return f;
    }

    // Calls a function body in the page with named string arguments, and
    // returns its result as a string. Values cross as values.
    static std::string js(const char* body, std::initializer_list<std::pair<const char*, std::string>> args = {}) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
        for (const auto& [name, value] : args) g_variant_builder_add(&b, "{sv}", name, g_variant_new_string(value.c_str()));
        // The call does not take the floating reference: the arguments are ours.
        g_autoptr(GVariant) arguments = g_variant_ref_sink(g_variant_builder_end(&b));
        struct Call {
            bool done = false;
            std::string result;
            std::string error;
        } call;
        webkit_web_view_call_async_javascript_function(
            form_->WebBrowser1, body, -1, arguments, nullptr, nullptr, nullptr,
            +[](GObject* view, GAsyncResult* res, gpointer data) {
                auto* c = static_cast<Call*>(data);
                g_autoptr(GError) error = nullptr;
                g_autoptr(JSCValue) v =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &error);
                if (v) {
                    if (!jsc_value_is_undefined(v)) {
                        g_autofree gchar* s = jsc_value_to_string(v);
                        c->result = s;
                    }
                } else {
                    c->error = error ? error->message : "failed";
                }
                c->done = true;
            },
            &call);
        EXPECT_TRUE(run_until([&] { return call.done; })) << body;
        EXPECT_EQ(call.error, "") << body;
        return call.result;
    }

    static void fill(const std::string& source, const std::string& keyword, const std::string& result = "") {
        js("const f = document.forms.MyWords; f.txt_Info.value = source; f.MyKeyword.value = keyword; "
           "f.txt_OnlyText.value = result; f.MyKeyword.focus();",
           {{"source", source}, {"keyword", keyword}, {"result", result}});
    }
    static std::string field(const char* name) {
        return js("return document.forms.MyWords[name].value;", {{"name", name}});
    }
    static std::string focused() { return js("return document.activeElement ? document.activeElement.id : '';"); }

    // Presses the check button and waits for the box.
    static bool press_check() {
        boxes().clear();
        js("document.forms.MyWords.ChkB.click();");
        return run_until([] { return !boxes().empty(); });
    }
    // Presses OK and waits for the check to finish.
    static void press_ok() {
        ASSERT_TRUE(pending_ok());
        auto ok = std::move(pending_ok());
        pending_ok() = nullptr;
        ok();
        ASSERT_TRUE(run_until([] { return js("return String(ChkBBusy);") == "false"; }));
    }
    // A whole check: the fields filled, the button pressed, OK pressed.
    static void check(const std::string& source, const std::string& keyword) {
        fill(source, keyword);
        ASSERT_TRUE(press_check());
        press_ok();
        boxes().clear();
    }

    static inline TForm1* form_ = nullptr;
    static inline bool loaded_ = false;
};

}  // namespace quorvel::test

#endif
