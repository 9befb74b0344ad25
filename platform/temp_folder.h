// The user's temporary folder.
#ifndef QUORVEL_PLATFORM_TEMP_FOLDER_H
#define QUORVEL_PLATFORM_TEMP_FOLDER_H

#include <string>

namespace quorvel::platform {

// The folder for temporary files ($TMPDIR, else /tmp), ending with a path
// separator so that a file name can follow it directly.
std::string temp_folder();

}  // namespace quorvel::platform

#endif
