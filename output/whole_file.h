// Writing a file whole. The contents go to a new file in the same folder,
// which is flushed to disk and then renamed over the file's name, so that
// the name holds the old file or the new one, never a part of either: a
// full disk, an error or an interrupt leaves the old file as it was, and the
// new file is removed. A symbolic link at the name is replaced, as `mv`
// replaces it, never followed.
#ifndef QUORVEL_OUTPUT_WHOLE_FILE_H
#define QUORVEL_OUTPUT_WHOLE_FILE_H

#include <string>
#include <string_view>

namespace quorvel::output {

// The permissions of the file written.
enum class Access {
    // A new file gets what the umask leaves of read and write for all, as
    // any new file does; a file that is replaced keeps its permissions (and
    // its owner and group, where the system lets the program keep them), as
    // an editor keeps them, so that a report made private stays private and
    // one that is published stays readable.
    Usual,
    // Read and write for the user alone, whatever stood at the name: for the
    // program's own files.
    Private,
};

// One file being written whole: open() it, write() to it, then commit() it;
// a file that is destroyed, or abandoned, before it is committed leaves the
// name as it was.
//
// While the new file is there, a signal that ends the program (SIGINT,
// SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ) removes it first, where the
// program leaves the signal its usual action.
//
// A name that stands for a device, a pipe or a socket (/dev/null,
// /dev/stdout on a terminal or a pipe, the >(command) of a shell) holds
// nothing to lose and cannot be replaced: it is opened and written straight
// into.
class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes the new file for `path`, so that a name that cannot be written
    // (a folder, a folder that is not there or cannot be written to) is found
    // before there is anything to write. False, with `why` set to the
    // system's reason, when it cannot.
    bool open(const std::string& path, std::string& why, Access access = Access::Usual);

    // Adds `bytes` to the new file. False, with `why` set, when they cannot
    // be written; the file stays open, to be abandoned.
    bool write(std::string_view bytes, std::string& why);

    // Flushes the new file to disk and gives it the name. False, with `why`
    // set, when it cannot; then the new file is removed and the name holds
    // what it held. Either way the file is closed.
    bool commit(std::string& why);

    // Removes the new file; the name keeps what it held.
    void abandon();

    // Whether `path` names the new file (a folder that is read while the
    // file is written may list it).
    bool is_new_file(const std::string& path) const;

private:
    int fd_ = -1;
    std::string path_;
    std::string temp_;  // empty when writing straight into a device or pipe
    int slot_ = -1;     // where the new file is listed for the signal handler
};

// Writes `bytes` to `path` whole, with WholeFile. False, with `why` set to
// the system's reason, when it cannot; then `path` holds what it held.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& why,
                      Access access = Access::Usual);

}  // namespace quorvel::output

#endif
