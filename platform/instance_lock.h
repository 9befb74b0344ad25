// The single-instance lock: one copy of the program per user.
#ifndef QUORVEL_PLATFORM_INSTANCE_LOCK_H
#define QUORVEL_PLATFORM_INSTANCE_LOCK_H

namespace quorvel::platform {

// Takes an exclusive lock on the file `name` in the user's runtime folder,
// creating the file if needed, and holds it for the rest of the process's
// life; the system lets go of it when the process ends, however it ends.
// Returns false when another process holds it, or when the lock cannot be
// made at all (say a folder of that name stands there).
bool acquire_instance_lock(const char* name);

}  // namespace quorvel::platform

#endif
