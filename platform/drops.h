// Files and links dropped onto a widget from other programs.
#ifndef QUORVEL_PLATFORM_DROPS_H
#define QUORVEL_PLATFORM_DROPS_H

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvel::platform {

class DropTarget {
public:
    // What was dropped: the addresses of the list, in its order (file:
    // addresses for files, http: and https: for links, as the source gave
    // them).
    using Dropped = std::function<void(const std::vector<std::string>& uris)>;

    // Takes the drags onto `widget` (which must outlive this object) that
    // come from elsewhere and carry a list of addresses (text/uri-list), as
    // a file manager's and a browser's links do; they reach `dropped` and
    // nothing of them reaches the widget. Every other drag, such as text
    // dragged within a web view, is the widget's own as before.
    DropTarget(GtkWidget* widget, Dropped dropped);
    ~DropTarget();
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

private:
    bool takes(GdkDragContext* context) const;
    static gboolean on_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
    static void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer);
    static gboolean on_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
    static void on_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer);

    GtkWidget* widget_;
    Dropped dropped_;
    std::vector<gulong> handlers_;
};

}  // namespace quorvel::platform

#endif
