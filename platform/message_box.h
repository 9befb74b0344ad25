// Message boxes: the box the tool page asks for, and the application's
// standard error box.
#ifndef QUORVEL_PLATFORM_MESSAGE_BOX_H
#define QUORVEL_PLATFORM_MESSAGE_BOX_H

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace quorvel::platform {

// Shows a box modal to `owner`: the information icon, `caption` as its title,
// `text`, and one OK button. Returns at once; `closed` runs once the user has
// closed the box.
void show_message_box(GtkWindow* owner, const std::string& text, const std::string& caption,
                      std::function<void()> closed);

// Takes the place of the real box, for tests: the hook gets what the box
// would show and the function to call for OK. An empty hook restores the
// real box.
using MessageBoxHook =
    std::function<void(const std::string& text, const std::string& caption, std::function<void()> ok)>;
void set_message_box_hook(MessageBoxHook hook);

// The application's standard report of an error: a box modal to `owner`
// with the error icon, the application's title and the error's text, shown
// once the main loop runs. The text also goes to standard error, for a user
// who started the program from a terminal.
void report_error(GtkWindow* owner, const std::string& text);

}  // namespace quorvel::platform

#endif
