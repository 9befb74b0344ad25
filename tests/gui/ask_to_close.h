// Sends a window the request to close that a window manager sends when its
// close box or its window menu's Close is used. Kept apart from the tests,
// whose framework's names clash with Xlib's macros.
#ifndef QUORVEL_TESTS_ASK_TO_CLOSE_H
#define QUORVEL_TESTS_ASK_TO_CLOSE_H

// False when there is no display to send it on.
bool ask_to_close(unsigned long window);

#endif
