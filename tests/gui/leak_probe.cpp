// A leak planted in our own code, made through GTK as a forgotten unref would
// be, after the main window has run as in the program: under the leak
// checker's suppressions for the desktop tests (lsan.supp), the report must
// still name it. The test passes on that report.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>

#include "Unit1.h"

namespace {

[[gnu::noinline]] void plant_leak() {
    GtkBuilder* forgotten = gtk_builder_new_from_string("<interface/>", -1);
    static_cast<void>(forgotten);
}

}  // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "leak_probe needs an X display (run it under xvfb-run)\n");
        return 2;
    }
    {
        TForm1 form;
        bool loaded = false;
        g_signal_connect(form.WebBrowser1, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
                             if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                         }),
                         &loaded);
        form.Show();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!loaded && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
    }
    plant_leak();
    return 0;
}
