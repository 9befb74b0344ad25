// The user's own folders for the files of a session: places no other user
// can write to, so none can plant or hold a file there first.
#ifndef QUORVEL_PLATFORM_USER_FOLDERS_H
#define QUORVEL_PLATFORM_USER_FOLDERS_H

#include <string>
#include <vector>

namespace quorvel::platform {

// The user's private folders, best first: the runtime folder
// ($XDG_RUNTIME_DIR) when it is a folder of the user's that no one else may
// write to, then the per-user cache folder ($XDG_CACHE_HOME, else
// ~/.cache), made with mode 0700 if it is missing.
std::vector<std::string> private_folders();

}  // namespace quorvel::platform

#endif
