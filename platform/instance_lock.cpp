#include "instance_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::platform {

bool acquire_instance_lock(const char* name) {
    gchar* path = g_build_filename(g_get_user_runtime_dir(), name, nullptr);
    // Close-on-exec, so that a browser this program starts does not inherit
    // the lock and keep it after the program has ended.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    g_free(path);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open on purpose: the lock lives as long as it does.
    return true;
}

}  // namespace quorvel::platform
