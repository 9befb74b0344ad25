// Quorvel's desktop program: one copy per user, one fixed window holding the
// tool page.
#include <gtk/gtk.h>

#include <cstdio>

#include "Unit1.h"
#include "instance_lock.h"

int main(int, char**) {
    // The program takes no arguments; whatever it is given is ignored.
    // A copy that finds another one running ends at once without a word. One
    // that cannot make the lock at all says why, and runs.
    const auto lock = quorvel::platform::acquire_instance_lock("title");
    using State = quorvel::platform::InstanceLock::State;
    if (lock.state == State::HeldByAnother) return 0;
    if (lock.state == State::Unavailable) {
        std::fprintf(stderr, "quorvel: cannot make the lock that keeps a second copy from running (%s); starting "
                             "without it\n", lock.why.c_str());
    }

    g_set_prgname(kApplicationId);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr,
                     "quorvel: cannot open a display. Start Quorvel from a desktop session, or set DISPLAY "
                     "(for example, run it under xvfb-run).\n");
        return 1;
    }
    // The window's class is the application id, as the desktop entry says.
    gdk_set_program_class(kApplicationId);
    g_set_application_name(kApplicationTitle);

    TForm1 form;
    form.Show();
    gtk_main();
    return 0;
}
