#include "user_folders.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

namespace quorvel::platform {
namespace {

bool is_private_folder(const char* path) {
    GStatBuf st;
    return g_stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

}  // namespace

std::vector<std::string> private_folders() {
    std::vector<std::string> folders;
    const char* runtime = g_get_user_runtime_dir();
    if (is_private_folder(runtime)) folders.emplace_back(runtime);
    const char* cache = g_get_user_cache_dir();
    if (folders.empty() || folders.front() != cache) {
        // A failure here shows when a file is made in it, with the reason.
        g_mkdir_with_parents(cache, 0700);
        folders.emplace_back(cache);
    }
    return folders;
}

}  // namespace quorvel::platform
