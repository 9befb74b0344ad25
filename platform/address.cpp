/*
 * Picks the owner window's display, else the default one, and launches the scheme's default
 * handler with that display's launch context; any error is freed unseen.
 */
#include "address.h"

namespace quorvel::platform {

void open_address(GtkWindow* owner, const char* address) {
    GdkDisplay* display = owner ? gtk_widget_get_display(GTK_WIDGET(owner)) : gdk_display_get_default();
    g_autoptr(GdkAppLaunchContext) context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    g_autoptr(GError) error = nullptr;
    g_app_info_launch_default_for_uri(address, context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
}

}  // namespace quorvel::platform
