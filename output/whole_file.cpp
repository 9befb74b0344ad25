#include "whole_file.h"

#include <fcntl.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>

namespace quorvel::output {
namespace {

// The signals that end a program by default and that it may get while it
// writes: Ctrl-C and Ctrl-\, kill, a terminal that closes, a reader of its
// output that went away, a file size limit.
constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// The new files not yet renamed into place, for the signal handler: their
// paths in slots made before any signal, so that the handler reads them
// without allocating or locking. A slot is free, being filled, or holds the
// path of a new file.
constexpr int kSlots = 16;
enum : int { kFree, kFilling, kHeld };
std::atomic<int> slot_state[kSlots];
char slot_path[kSlots][PATH_MAX];

extern "C" void remove_new_files(int sig) {
    const int saved = errno;
    for (int i = 0; i < kSlots; ++i) {
        if (slot_state[i].load() == kHeld) ::unlink(slot_path[i]);
    }
    // Then the signal does what it would have done: it ends the program,
    // once this handler returns and the signal is let through.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved;
}

// Puts the handler in place of each signal's usual action, once. A signal
// that the program ignores or handles itself does not end it, and is left
// alone.
void install_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int sig : kSignals) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0) continue;
            if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
            struct sigaction handler {};
            handler.sa_handler = remove_new_files;
            sigemptyset(&handler.sa_mask);
            for (const int other : kSignals) sigaddset(&handler.sa_mask, other);
            handler.sa_flags = SA_RESTART;
            ::sigaction(sig, &handler, nullptr);
        }
    });
}

// Lists `path` for the handler; the slot, or -1 when every slot is taken
// (then a signal leaves the new file behind).
int hold(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (slot_state[i].compare_exchange_strong(expected, kFilling)) {
            std::memcpy(slot_path[i], path.c_str(), path.size() + 1);
            slot_state[i].store(kHeld);
            return i;
        }
    }
    return -1;
}

void release(int slot) {
    if (slot >= 0) slot_state[slot].store(kFree);
}

// Flushes the folder that holds `path`, so that its new name is on disk too.
// Some file systems cannot flush a folder; the file itself is on disk then.
void flush_folder(const std::string& path) {
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fsync(fd) != 0) {
        // Nothing more to do: the file's contents were flushed before.
    }
    ::close(fd);
}

// The longest name whose new file is named after it: a hidden name, the
// name, a dot and six random characters within a folder entry's 255 bytes.
constexpr std::size_t kLongestName = 200;

}  // namespace

WholeFile::~WholeFile() { abandon(); }

bool WholeFile::open(const std::string& path, std::string& why, Access access) {
    abandon();
    const auto fail = [&](int error) {
        abandon();
        why = g_strerror(error);
        return false;
    };
    struct stat target {};
    const bool exists = !path.empty() && ::stat(path.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode)) return fail(EISDIR);
    if (path.empty()) return fail(ENOENT);
    if (path.back() == G_DIR_SEPARATOR) return fail(ENOTDIR);
    if (exists && !S_ISREG(target.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) return fail(errno);
        path_ = path;
        return true;
    }

    // The new file is in the same folder, so that renaming it moves no data
    // and replaces the name at once; hidden, and named after the file, so
    // that one a crash left behind says whose it was.
    g_autofree gchar* folder = g_path_get_dirname(path.c_str());
    g_autofree gchar* name = g_path_get_basename(path.c_str());
    std::string temp = std::string(folder) + G_DIR_SEPARATOR_S "." +
                       (std::strlen(name) <= kLongestName ? name : "quorvel") + ".XXXXXX";
    // The signals wait while the file is made and listed, so that none
    // comes between the two in this thread.
    sigset_t signals;
    sigset_t before;
    sigemptyset(&signals);
    for (const int sig : kSignals) sigaddset(&signals, sig);
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    install_handlers();
    fd_ = g_mkstemp_full(temp.data(), O_RDWR | O_CLOEXEC, access == Access::Private ? 0600 : 0666);
    const int error = errno;
    if (fd_ >= 0) slot_ = hold(temp);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd_ < 0) return fail(error);
    path_ = path;
    temp_ = std::move(temp);

    // A file that is replaced keeps its owner, group and permissions; a link
    // that is replaced has none of its own, and the file it led to is left
    // as it is.
    struct stat old {};
    if (access == Access::Usual && ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        struct stat made {};
        if (::fstat(fd_, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
            // Only the owner's administrator may give a file away; a user
            // may give it a group of theirs.
            if (::fchown(fd_, old.st_uid, old.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
                // The new file is the user's, in their group.
            }
        }
        if (::fchmod(fd_, old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != 0) return fail(errno);
    }
    return true;
}

bool WholeFile::write(std::string_view bytes, std::string& why) {
    if (fd_ < 0) {
        why = g_strerror(EBADF);
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            why = g_strerror(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool WholeFile::commit(std::string& why) {
    if (fd_ < 0) {
        why = g_strerror(EBADF);
        return false;
    }
    int error = 0;
    // A device or a pipe has no disk to flush to.
    if (!temp_.empty() && ::fsync(fd_) != 0) error = errno;
    // Linux closes the file even when close() is interrupted.
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && !temp_.empty() && ::rename(temp_.c_str(), path_.c_str()) != 0) error = errno;
    if (error != 0) {
        abandon();
        why = g_strerror(error);
        return false;
    }
    if (!temp_.empty()) {
        release(std::exchange(slot_, -1));
        flush_folder(path_);
    }
    temp_.clear();
    path_.clear();
    return true;
}

void WholeFile::abandon() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        release(std::exchange(slot_, -1));
    }
    temp_.clear();
    path_.clear();
}

bool WholeFile::is_new_file(const std::string& path) const {
    if (fd_ < 0 || temp_.empty()) return false;
    // The new file's name is hidden: others need no look at the disk.
    g_autofree gchar* name = g_path_get_basename(path.c_str());
    if (name[0] != '.') return false;
    struct stat listed {};
    struct stat made {};
    return ::stat(path.c_str(), &listed) == 0 && ::fstat(fd_, &made) == 0 && listed.st_dev == made.st_dev &&
           listed.st_ino == made.st_ino;
}

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& why, Access access) {
    WholeFile file;
    return file.open(path, why, access) && file.write(bytes, why) && file.commit(why);
}

}  // namespace quorvel::output
