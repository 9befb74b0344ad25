// Work that would keep the window from answering, done on a worker thread.
#ifndef QUORVEL_PLATFORM_BACKGROUND_H
#define QUORVEL_PLATFORM_BACKGROUND_H

#include <gio/gio.h>

#include <functional>

namespace quorvel::platform {

// What is left to do on the main thread once the work is done.
using Finish = std::function<void()>;

// Runs `work` on one of GLib's worker threads, and then the function it
// returns on the main thread, from the main loop, unless `cancellable` has
// been cancelled by then (it may be null). `work` must not throw: it catches
// what it can meet and hands it on in what it returns. What `work` captures
// is released on the worker thread, what the function it returns captures on
// the main thread.
void run_in_background(GCancellable* cancellable, std::function<Finish()> work);

}  // namespace quorvel::platform

#endif
