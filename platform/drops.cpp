/*
 * Catches the drag signals of a widget so that drags from elsewhere carrying a URI list, or a text
 * the address function accepts, go to the drop callback and never reach the widget. Motion decides
 * what a drag is: a URI list is taken at once, while a text drag first has its data asked for and
 * cannot be dropped on until the answer comes. The answer arrives in on_data, which records the
 * address and marks the drag taken or not. On drop, a taken text drag is handed over from the
 * stored address, and a URI list is asked for and handed over when its data arrives. One text drag
 * is tracked at a time, with a reference of its own to the drag context.
 */
#include "drops.h"

#include <utility>

namespace quorvel::platform {
namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers(GdkDragContext* context, GdkAtom target) {
    return g_list_find(gdk_drag_context_list_targets(context), GDK_ATOM_TO_POINTER(target)) != nullptr;
}

}  // namespace

DropTarget::DropTarget(GtkWidget* widget, Dropped dropped, TextAddress text_address)
    : widget_(widget), dropped_(std::move(dropped)), text_address_(std::move(text_address)) {
    // Every text format GTK knows, against which a dragged text is matched in ask_text.
    text_targets_ = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(text_targets_, 0);
    // Connected before the widget's own handlers, which a taken drag never
    // reaches.
    handlers_.push_back(g_signal_connect(widget_, "drag-motion", G_CALLBACK(on_motion), this));
    handlers_.push_back(g_signal_connect(widget_, "drag-leave", G_CALLBACK(on_leave), this));
    handlers_.push_back(g_signal_connect(widget_, "drag-drop", G_CALLBACK(on_drop), this));
    handlers_.push_back(g_signal_connect(widget_, "drag-data-received", G_CALLBACK(on_data), this));
}

DropTarget::~DropTarget() {
    // Disconnected first, so that no signal reaches a `this` that is gone.
    for (const gulong id : handlers_) g_signal_handler_disconnect(widget_, id);
    // Releases the reference held on a tracked text drag's context.
    forget_text_drag();
    gtk_target_list_unref(text_targets_);
}

bool DropTarget::takes(GdkDragContext* context) const {
    // A drag that starts in the widget itself is its own business.
    if (gtk_drag_get_source_widget(context) == widget_) return false;
    if (offers(context, uri_list())) return true;
    // A URI list counts on any motion; a text drag counts only once its answer has come with an
    // address.
    return text_drag_.context == context && text_drag_.state == TextDrag::State::Taken;
}

bool DropTarget::asking(GdkDragContext* context) const {
    return text_drag_.context == context && text_drag_.state == TextDrag::State::Asking;
}

bool DropTarget::ask_text(GdkDragContext* context, guint time) {
    if (!text_address_ || gtk_drag_get_source_widget(context) == widget_) return false;
    // Later motions of the same drag: true keeps it blocked while the answer is pending; false
    // once it has come, so that a drag without an address is left to the widget.
    if (text_drag_.context == context) return text_drag_.state == TextDrag::State::Asking;
    const GdkAtom target = gtk_drag_dest_find_target(widget_, context, text_targets_);
    if (target == GDK_NONE) return false;
    // A new text drag replaces any tracked before, releasing that one's context.
    forget_text_drag();
    text_drag_.context = GDK_DRAG_CONTEXT(g_object_ref(context));
    text_drag_.state = TextDrag::State::Asking;
    // The answer comes to on_data, which knows it by asking().
    gtk_drag_get_data(widget_, context, target, time);
    return true;
}

void DropTarget::forget_text_drag() {
    g_clear_object(&text_drag_.context);
    text_drag_.address.clear();
}

gboolean DropTarget::on_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto* self = static_cast<DropTarget*>(data);
    if (self->takes(context)) {
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        return TRUE;
    }
    if (self->ask_text(context, time)) {
        // Not a place to drop on until the text has come.
        gdk_drag_status(context, GdkDragAction(0), time);
        return TRUE;
    }
    return FALSE;
}

void DropTarget::on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    auto* self = static_cast<DropTarget*>(data);
    // drag-leave returns nothing, so the emission is stopped outright to keep the widget's
    // handlers from a drag they never saw move.
    if (self->takes(context) || self->asking(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean DropTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    auto* self = static_cast<DropTarget*>(data);
    if (self->asking(context)) {
        // Dropped before its text came: there is nothing to take yet.
        gtk_drag_finish(context, FALSE, FALSE, time);
        self->forget_text_drag();
        return TRUE;
    }
    if (!self->takes(context)) return FALSE;
    if (!offers(context, uri_list())) {
        // A text that is an address: it has come already.
        gtk_drag_finish(context, TRUE, FALSE, time);
        // Copied before forget_text_drag clears the stored address.
        const std::vector<std::string> list{self->text_drag_.address};
        self->forget_text_drag();
        // Called after the tracked drag is reset, so that the state is already clear whatever the
        // callback does.
        self->dropped_(list);
        return TRUE;
    }
    // The list comes to on_data, which finishes the drag there.
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
}

void DropTarget::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                         guint time, gpointer data) {
    auto* self = static_cast<DropTarget*>(data);
    if (self->asking(context)) {
        // The answer about a dragged text; the widget never asked for it.
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        g_autofree guchar* text = gtk_selection_data_get_text(selection);
        // A text that cannot be read as text gives an empty address, as does one the function
        // turns down.
        self->text_drag_.address = text ? self->text_address_(reinterpret_cast<const char*>(text)) : std::string();
        if (self->text_drag_.address.empty()) {
            // The widget's own from the next motion on.
            self->text_drag_.state = TextDrag::State::NotTaken;
        } else {
            self->text_drag_.state = TextDrag::State::Taken;
            // Lets the source show a copy without waiting for the next motion.
            gdk_drag_status(context, GDK_ACTION_COPY, time);
        }
        return;
    }
    // Data the widget asked for itself passes through untouched.
    if (!self->takes(context) || !offers(context, uri_list())) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
    // Success is reported only when the data reads as a URI list; an empty list reaches no
    // callback.
    gtk_drag_finish(context, uris != nullptr, FALSE, time);
    std::vector<std::string> list;
    for (gchar** u = uris; u && *u; ++u) list.emplace_back(*u);
    if (!list.empty()) self->dropped_(list);
}

}  // namespace quorvel::platform
