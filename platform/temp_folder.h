// The user's temporary folder.
#ifndef QUORVEL_PLATFORM_TEMP_FOLDER_H
#define QUORVEL_PLATFORM_TEMP_FOLDER_H

#include <string>

namespace quorvel::platform {

// The folder for temporary files, private to the user as a Windows user's
// temporary folder is: $TMPDIR when the user set it, else the first of the
// user's private folders (the runtime folder, else the per-user cache
// folder), never the shared /tmp. It ends with a path separator so that a
// file name can follow it directly.
std::string temp_folder();

}  // namespace quorvel::platform

#endif
