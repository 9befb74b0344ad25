/* Preloaded into a WebKitGTK program for timing its start-up: ends the
 * process the moment a web view reports that its page has finished loading.
 * Timing the whole process from outside then gives the time from start to
 * page loaded, measured the same way for every program it is put into. */
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static gboolean on_load_changed(GSignalInvocationHint* hint, guint n_params, const GValue* params,
                                gpointer data) {
    (void)hint;
    (void)data;
    if (n_params >= 2 && g_value_get_enum(&params[1]) == WEBKIT_LOAD_FINISHED) _exit(0);
    return TRUE;
}

/* Runs at the first turn of the program's main loop, before anything a page
 * load could report. */
static gboolean install_hook(gpointer data) {
    (void)data;
    gpointer klass = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, on_load_changed, NULL,
                               NULL);
    g_type_class_unref(klass);
    return G_SOURCE_REMOVE;
}

__attribute__((constructor)) static void load_probe_init(void) {
    g_timeout_add_full(G_PRIORITY_HIGH, 0, install_hook, NULL, NULL);
}
