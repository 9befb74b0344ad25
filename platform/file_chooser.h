// The desktop's file chooser, for saving: GTK's own, or a portal's where
// the desktop runs the program in a sandbox.
#ifndef QUORVEL_PLATFORM_FILE_CHOOSER_H
#define QUORVEL_PLATFORM_FILE_CHOOSER_H

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace quorvel::platform {

// A kind of file a chooser offers: its name and its pattern ("*.html").
struct FileKind {
    std::string name;
    std::string pattern;
};

// Asks, modal to `owner`, where to save a file: `title` on the chooser,
// `suggested_name` in its name field, files of `kind` shown. Returns at
// once; `chosen` runs with the file the user chose, once the chooser is
// closed, and not at all when the user cancelled it or `cancellable` (which
// may be null) was cancelled by then. Replacing a file is confirmed first.
void choose_file_to_save(GtkWindow* owner, const std::string& title, const std::string& suggested_name,
                         const FileKind& kind, GCancellable* cancellable, std::function<void(GFile*)> chosen);

// Writes `contents` to `file`, in place of what it held, whole (see
// output/whole_file.h): a new file beside it, renamed into place once it is
// complete, so that a failed save leaves the old file whole and a link there
// is replaced, not followed. Returns false and sets `why` (the system's
// reason) when it cannot.
bool save_file(GFile* file, const std::string& contents, std::string& why);

}  // namespace quorvel::platform

#endif
