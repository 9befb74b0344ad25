/*
 * Shows a modal native save chooser with one filter and overwrite confirmation, and hands the
 * chosen file to a callback from its response handler. Saving then goes through the whole-file
 * writer by the file's local path.
 */
#include "file_chooser.h"

#include <utility>

#include "whole_file.h"

namespace quorvel::platform {

void choose_file_to_save(GtkWindow* owner, const std::string& title, const std::string& suggested_name,
                         const FileKind& kind, GCancellable* cancellable, std::function<void(GFile*)> chosen) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_file_chooser_set_current_name(files, suggested_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, kind.name.c_str());
    gtk_file_filter_add_pattern(filter, kind.pattern.c_str());
    gtk_file_chooser_add_filter(files, filter);  // takes the filter

    struct Pending {
        std::function<void(GFile*)> chosen;
        GCancellable* cancellable;
    };
    // A reference of its own to the cancellable, released with the handler data, keeps the check
    // at response time valid after the caller drops theirs.
    auto* pending = new Pending{std::move(chosen), cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr};
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            g_autoptr(GFile) file =
                response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
            // Moved out and cleared, so that the callback runs at most once.
            const std::function<void(GFile*)> run = std::move(p->chosen);
            p->chosen = nullptr;
            // Read before the dialog is unreferenced, since that may release `p` with the handler.
            const bool wanted = !(p->cancellable && g_cancellable_is_cancelled(p->cancellable));
            // The chooser goes once it has answered, whatever the answer,
            // and this handler's data with it.
            g_object_unref(dialog);
            // Runs from local copies, after the chooser is gone; `file` is released when the
            // handler returns.
            if (file && run && wanted) run(file);
        }),
        pending,
        +[](gpointer data, GClosure*) {
            auto* p = static_cast<Pending*>(data);
            g_clear_object(&p->cancellable);
            delete p;
        },
        GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

bool save_file(GFile* file, const std::string& contents, std::string& why) {
    // The chooser offers files on this computer only; a portal's are too,
    // under the path it mounts them at.
    g_autofree gchar* path = g_file_get_path(file);
    // g_file_get_path gives null for a file with no local path.
    if (!path) {
        why = "The file is not on this computer";
        return false;
    }
    return output::write_whole_file(path, contents, why);
}

}  // namespace quorvel::platform
