/*
 * Opens a display connection of its own, sends the window a WM_PROTOCOLS client message carrying
 * WM_DELETE_WINDOW, flushes it and closes the connection.
 */
#include "ask_to_close.h"

#include <X11/Xlib.h>

bool ask_to_close(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no event mask, Xlib delivers the event to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return true;
}
