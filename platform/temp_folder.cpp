/*
 * Picks the temporary folder: a non-empty $TMPDIR, else the first private folder, ending in a path
 * separator.
 */
#include "temp_folder.h"

#include <glib.h>

#include "user_folders.h"

namespace quorvel::platform {

std::string temp_folder() {
    const char* chosen = g_getenv("TMPDIR");
    std::string folder = chosen && *chosen ? chosen : private_folders().front();
    if (folder.empty() || folder.back() != G_DIR_SEPARATOR) folder += G_DIR_SEPARATOR;
    return folder;
}

}  // namespace quorvel::platform
