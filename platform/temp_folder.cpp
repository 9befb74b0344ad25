#include "temp_folder.h"

#include <glib.h>

namespace quorvel::platform {

std::string temp_folder() {
    std::string folder = g_get_tmp_dir();
    if (folder.empty() || folder.back() != G_DIR_SEPARATOR) folder += G_DIR_SEPARATOR;
    return folder;
}

}  // namespace quorvel::platform
