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
    // The address a dragged text stands for, when the whole text is one
    // that is taken; empty when it is not.
    using TextAddress = std::function<std::string(const std::string& text)>;

    // Takes the drags onto `widget` (which must outlive this object) that
    // come from elsewhere and carry a list of addresses (text/uri-list), as
    // a file manager's and a browser's links do, and those that carry a
    // text `text_address` turns into an address (when it is given), as a
    // link's text dragged from an address bar or an editor; they reach
    // `dropped` and nothing of them reaches the widget. Every other drag,
    // such as text dragged within a web view, is the widget's own as before.
    DropTarget(GtkWidget* widget, Dropped dropped, TextAddress text_address = nullptr);
    ~DropTarget();
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

private:
    // A drag of text from elsewhere, whose text is asked for on its first
    // motion to know whether it is taken. Until the answer comes it is
    // neither taken nor offered to the widget.
    struct TextDrag {
        enum class State { Asking, Taken, NotTaken };
        GdkDragContext* context = nullptr;  // a reference of our own
        State state = State::Asking;
        std::string address;
    };

    bool takes(GdkDragContext* context) const;
    bool asking(GdkDragContext* context) const;
    // Starts asking for the text of a drag from elsewhere that carries text
    // and no list of addresses, on its first motion; false when the drag is
    // not one of those or its answer has already come.
    bool ask_text(GdkDragContext* context, guint time);
    void forget_text_drag();
    static gboolean on_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
    static void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer);
    static gboolean on_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
    static void on_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, gpointer);

    GtkWidget* widget_;
    Dropped dropped_;
    TextAddress text_address_;
    TextDrag text_drag_;
    GtkTargetList* text_targets_ = nullptr;
    std::vector<gulong> handlers_;
};

}  // namespace quorvel::platform

#endif
