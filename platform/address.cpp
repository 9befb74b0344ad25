#include "address.h"

namespace quorvel::platform {

void open_address(GtkWindow* owner, const char* address) {
    GdkDisplay* display = owner ? gtk_widget_get_display(GTK_WIDGET(owner)) : gdk_display_get_default();
    GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address, context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error)) {
        g_clear_error(&error);
    }
    if (context) g_object_unref(context);
}

}  // namespace quorvel::platform
