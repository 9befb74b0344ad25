// The single-instance lock: one copy of the program per user.
#ifndef QUORVEL_PLATFORM_INSTANCE_LOCK_H
#define QUORVEL_PLATFORM_INSTANCE_LOCK_H

#include <string>

namespace quorvel::platform {

struct InstanceLock {
    enum class State {
        Taken,          // this process holds the lock
        HeldByAnother,  // another copy holds it
        Unavailable,    // it could be made in none of the user's folders
    };
    State state;
    std::string why;  // for Unavailable: where it was tried and what went wrong
};

// Takes an exclusive lock on the file `name` in the first of the user's
// private folders where that works (the runtime folder, else the per-user
// cache folder), creating the file if needed, and holds it for the rest of
// the process's life; the system lets go of it when the process ends,
// however it ends.
InstanceLock acquire_instance_lock(const char* name);

}  // namespace quorvel::platform

#endif
