#include "drops.h"

#include <utility>

namespace quorvel::platform {
namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

}  // namespace

DropTarget::DropTarget(GtkWidget* widget, Dropped dropped) : widget_(widget), dropped_(std::move(dropped)) {
    // Connected before the widget's own handlers, which a taken drag never
    // reaches.
    handlers_.push_back(g_signal_connect(widget_, "drag-motion", G_CALLBACK(on_motion), this));
    handlers_.push_back(g_signal_connect(widget_, "drag-leave", G_CALLBACK(on_leave), this));
    handlers_.push_back(g_signal_connect(widget_, "drag-drop", G_CALLBACK(on_drop), this));
    handlers_.push_back(g_signal_connect(widget_, "drag-data-received", G_CALLBACK(on_data), this));
}

DropTarget::~DropTarget() {
    for (const gulong id : handlers_) g_signal_handler_disconnect(widget_, id);
}

bool DropTarget::takes(GdkDragContext* context) const {
    // A drag that starts in the widget itself is its own business.
    if (gtk_drag_get_source_widget(context) == widget_) return false;
    return g_list_find(gdk_drag_context_list_targets(context), GDK_ATOM_TO_POINTER(uri_list())) != nullptr;
}

gboolean DropTarget::on_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    if (!static_cast<DropTarget*>(data)->takes(context)) return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void DropTarget::on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    if (static_cast<DropTarget*>(data)->takes(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean DropTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    if (!static_cast<DropTarget*>(data)->takes(context)) return FALSE;
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
}

void DropTarget::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                         guint time, gpointer data) {
    auto* self = static_cast<DropTarget*>(data);
    if (!self->takes(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
    gtk_drag_finish(context, uris != nullptr, FALSE, time);
    std::vector<std::string> list;
    for (gchar** u = uris; u && *u; ++u) list.emplace_back(*u);
    if (!list.empty()) self->dropped_(list);
}

}  // namespace quorvel::platform
