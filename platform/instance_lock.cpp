#include "instance_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "user_folders.h"

namespace quorvel::platform {
namespace {

InstanceLock try_lock(const std::string& folder, const char* name) {
    g_autofree gchar* path = g_build_filename(folder.c_str(), name, nullptr);
    // Close-on-exec, so that a browser this program starts does not inherit
    // the lock and keep it after the program has ended.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {InstanceLock::State::Unavailable, std::string(path) + ": " + g_strerror(errno)};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return {InstanceLock::State::HeldByAnother, {}};
        return {InstanceLock::State::Unavailable, std::string(path) + ": " + g_strerror(error)};
    }
    // The descriptor stays open on purpose: the lock lives as long as it does.
    return {InstanceLock::State::Taken, {}};
}

}  // namespace

InstanceLock acquire_instance_lock(const char* name) {
    InstanceLock failed{InstanceLock::State::Unavailable, {}};
    for (const std::string& folder : private_folders()) {
        InstanceLock lock = try_lock(folder, name);
        if (lock.state != InstanceLock::State::Unavailable) return lock;
        failed.why += (failed.why.empty() ? "" : "; ") + lock.why;
    }
    return failed;
}

}  // namespace quorvel::platform
