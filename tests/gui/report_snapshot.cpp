// Renders a report in WebKitGTK, in a web view set up as a report should be
// shown (no script, an ephemeral context, no hardware acceleration), and
// saves the whole document as a PNG: the fixture site's report, or with
// --from the report in REPORT.html, such as quorvel-density --html wrote.
//
// Usage: report_snapshot [--from REPORT.html] OUT.png [OUT.pdf]
// With OUT.pdf, the report is also printed to that file on A4 pages, as the
// window's Print will print it. Exits 0 when the document loaded and the
// picture (and the print) was written and is as large as the report should
// be; needs an X display.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <glib/gstdio.h>

#include <cstdio>
#include <string>

#include "quorvel/report.h"
#include "report_fixtures.h"

namespace {

// The view's width: a desktop window, wide enough for the report's column.
constexpr int kWidth = 1180;

struct Run {
    const char* out = nullptr;
    const char* pdf = nullptr;
    GMainLoop* loop = nullptr;
    guint timeout = 0;
    int status = 1;
    std::string error;
};

void on_printed(WebKitPrintOperation*, gpointer data) {
    auto* run = static_cast<Run*>(data);
    if (run->error.empty()) {
        GStatBuf st;
        if (g_stat(run->pdf, &st) != 0 || st.st_size < 10000) {
            run->error = std::string("the print in ") + run->pdf + " is missing or empty";
        } else {
            std::printf("%s: %ld bytes\n", run->pdf, static_cast<long>(st.st_size));
            run->status = 0;
        }
    }
    g_main_loop_quit(run->loop);
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    static_cast<Run*>(data)->error = std::string("printing failed: ") + error->message;
}

// Prints the view to run->pdf on A4 pages, with no dialog.
void print(WebKitWebView* view, Run* run) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gchar* path = g_canonicalize_filename(run->pdf, nullptr);
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    g_free(path);
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    GtkPageSetup* page = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(page, a4);
    gtk_paper_size_free(a4);

    WebKitPrintOperation* op = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(op, settings);
    webkit_print_operation_set_page_setup(op, page);
    g_signal_connect(op, "failed", G_CALLBACK(on_print_failed), run);
    g_signal_connect(op, "finished", G_CALLBACK(on_printed), run);
    webkit_print_operation_print(op);
    g_object_unref(op);
    g_object_unref(page);
    g_object_unref(settings);
}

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
            // A site of three or four pages, each with its charts and
            // texts, is several screens long; less means the document did
            // not lay out.
            run->error = "the report is only " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
        } else {
            std::printf("%s: %d x %d\n", run->out, w, h);
            run->status = 0;
        }
        cairo_surface_destroy(surface);
    }
    if (run->status == 0 && run->pdf) {
        run->status = 1;
        print(WEBKIT_WEB_VIEW(view), run);
        return;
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
    const char* from = nullptr;
    if (argc >= 3 && std::string(argv[1]) == "--from") {
        from = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: report_snapshot [--from REPORT.html] OUT.png [OUT.pdf]\n");
        return 2;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "report_snapshot: no display\n");
        return 2;
    }
    std::string html;
    if (from) {
        gchar* contents = nullptr;
        gsize length = 0;
        GError* error = nullptr;
        if (!g_file_get_contents(from, &contents, &length, &error)) {
            std::fprintf(stderr, "report_snapshot: %s\n", error->message);
            g_error_free(error);
            return 2;
        }
        html.assign(contents, length);
        g_free(contents);
    } else {
        quorvel::audit::Options options;
        const auto site = quorvel::test::site(options);
        html = quorvel::report::render(quorvel::test::report_pages(site), options);
    }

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
    if (argc == 3) run.pdf = argv[2];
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
