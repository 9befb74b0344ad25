// Renders the fixture site's report in WebKitGTK, in a web view set up as a
// report should be shown (no script, an ephemeral context, no hardware
// acceleration), and saves the whole document as a PNG.
//
// Usage: report_snapshot OUT.png
// Exits 0 when the document loaded and the picture was written and is as
// large as the report should be; needs an X display.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "quorvel/report.h"
#include "report_fixtures.h"

namespace {

// The view's width: a desktop window, wide enough for the report's column.
constexpr int kWidth = 1180;

struct Run {
    const char* out = nullptr;
    GMainLoop* loop = nullptr;
    guint timeout = 0;
    int status = 1;
    std::string error;
};

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<Run*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!surface) {
        run->error = std::string("snapshot failed: ") + error->message;
        g_error_free(error);
    } else {
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        if (cairo_surface_write_to_png(surface, run->out) != CAIRO_STATUS_SUCCESS) {
            run->error = std::string("cannot write ") + run->out;
        } else if (w < kWidth / 2 || h < 1500) {
            // A site of four pages, each with its charts and texts, is
            // several screens long; less means the document did not lay out.
            run->error = "the report is only " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
        } else {
            std::printf("%s: %d x %d\n", run->out, w, h);
            run->status = 0;
        }
        cairo_surface_destroy(surface);
    }
    g_main_loop_quit(run->loop);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 on_snapshot, data);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* run = static_cast<Run*>(data);
    run->error = std::string("cannot load ") + uri + ": " + error->message;
    g_main_loop_quit(run->loop);
    return TRUE;
}

gboolean on_timeout(gpointer data) {
    auto* run = static_cast<Run*>(data);
    run->error = "the report did not load within a minute";
    run->timeout = 0;
    g_main_loop_quit(run->loop);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_snapshot OUT.png\n");
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "report_snapshot: no display\n");
        return 2;
    }
    quorvel::audit::Options options;
    const auto site = quorvel::test::site(options);
    const std::string html = quorvel::report::render(quorvel::test::report_pages(site), options);

    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-javascript", FALSE, "enable-page-cache", FALSE, "hardware-acceleration-policy",
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, 900);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);

    Run run;
    run.out = argv[1];
    run.loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &run);
    run.timeout = g_timeout_add_seconds(60, on_timeout, &run);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), nullptr);
    g_main_loop_run(run.loop);
    if (run.timeout) g_source_remove(run.timeout);

    gtk_widget_destroy(window);
    g_main_loop_unref(run.loop);
    g_object_unref(settings);
    g_object_unref(context);
    if (run.status != 0) std::fprintf(stderr, "report_snapshot: %s\n", run.error.c_str());
    return run.status;
}
