/*
 * Builds GTK message boxes. A shared helper makes a modal box with an icon, a wrapped selectable
 * label and one OK button, which is destroyed when answered and then runs a callback.
 * show_message_box goes through a process-wide hook when one is set, else shows the information
 * box. report_error prints the text at once and puts off the error box to an idle callback,
 * following the owner with a weak pointer so that a window destroyed meanwhile leaves the box
 * without a parent.
 */
#include "message_box.h"

#include <cstdio>
#include <utility>

namespace quorvel::platform {
namespace {

// A function-local static, made on first use.
MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}

// Makes a box that destroys itself when answered, after running `closed`:
// an icon, the text beside it, and one OK button.
void show_dialog(GtkWindow* owner, const char* icon, const std::string& text, const std::string& title,
                 std::function<void()> closed) {
    // DESTROY_WITH_PARENT takes the box away with its owner window.
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        title.c_str(), owner, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "OK",
        GTK_RESPONSE_OK, nullptr);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    GtkWidget* label = gtk_label_new(text.c_str());
    // Wrapped within words too, so that a long path without spaces keeps
    // the box, and its OK button, on the screen.
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    // At most about 60 characters a line, so that the box's width stays bounded.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    // Selectable, so that the user can copy the text, such as a path.
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
    gtk_widget_show_all(row);

    // On the heap, owned by the signal connection and deleted by its destroy function.
    auto* done = new std::function<void()>(std::move(closed));
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
            // The box is destroyed before the callback runs, so the callback already finds it
            // gone.
            gtk_widget_destroy(GTK_WIDGET(d));
            auto* f = static_cast<std::function<void()>*>(data);
            if (*f) {
                // Run once: a box destroyed with its window answers no more.
                auto run = std::move(*f);
                *f = nullptr;
                run();
            }
        }),
        done, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
        GConnectFlags(0));
    gtk_widget_show(dialog);
    // The OK button takes the focus, so Enter or Space answers the box.
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
}

}  // namespace

void show_message_box(GtkWindow* owner, const std::string& text, const std::string& caption,
                      std::function<void()> closed) {
    if (hook()) {
        // The hook gets `closed` as its OK function.
        hook()(text, caption, std::move(closed));
        return;
    }
    show_dialog(owner, "dialog-information", text, caption, std::move(closed));
}

void set_message_box_hook(MessageBoxHook h) { hook() = std::move(h); }

void report_error(GtkWindow* owner, const std::string& text) {
    // Written at once, whether or not the box ever shows.
    std::fprintf(stderr, "quorvel: %s\n", text.c_str());
    struct Pending {
        GtkWindow* owner;
        std::string text;
    };
    auto* pending = new Pending{owner, text};
    // The weak pointer turns `owner` to null if the window is destroyed before the idle callback,
    // so that the box then has no parent instead of a freed one.
    if (owner) g_object_add_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&pending->owner));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            // The application name may be unset; the title is then empty.
            const char* title = g_get_application_name();
            show_dialog(p->owner, "dialog-error", p->text, title ? title : "", nullptr);
            return G_SOURCE_REMOVE;
        },
        pending,
        +[](gpointer data) {
            auto* p = static_cast<Pending*>(data);
            // Only a window still alive has a weak pointer to remove.
            if (p->owner) g_object_remove_weak_pointer(G_OBJECT(p->owner), reinterpret_cast<gpointer*>(&p->owner));
            delete p;
        });
}

}  // namespace quorvel::platform
