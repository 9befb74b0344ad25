// Opening a web address in the user's default browser.
#ifndef QUORVEL_PLATFORM_ADDRESS_H
#define QUORVEL_PLATFORM_ADDRESS_H

#include <gtk/gtk.h>

namespace quorvel::platform {

// Hands the address to the default handler of its scheme, launched on the
// owner's screen. A failure to open it is ignored: nothing is shown.
void open_address(GtkWindow* owner, const char* address);

}  // namespace quorvel::platform

#endif
