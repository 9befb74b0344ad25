#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "content_type.h"
#include "decode.h"
#include "sniff.h"

namespace quorvel::input {
namespace {

// Closes a file descriptor on every path.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ > STDERR_FILENO) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string display_name(const std::string& path) { return path == "-" ? "standard input" : path; }

constexpr std::uint64_t kMegabyte = 1000000;

}  // namespace

void hold_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, as those below it are open.
        const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (held != fd && held >= 0) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool read_all(const std::string& path, std::string& bytes, std::string& error, std::uint64_t max_size_mb) {
    bytes.clear();
    const Fd fd(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::uint64_t max_bytes = max_size_mb * kMegabyte;
    const auto too_large = [&] {
        error = "too large: more than " + std::to_string(max_size_mb) + " MB";
        bytes.clear();
        return false;
    };
    // A regular file is read into a buffer of its exact size, so a large page
    // is held once. A pipe is read in chunks that are joined at the end, so
    // the page is never held more than twice on the way.
    struct stat st {};
    const bool sized = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (sized && max_size_mb > 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) return too_large();
    constexpr std::size_t kChunk = std::size_t{16} << 20;
    std::vector<std::string> chunks;
    std::string* buf = &bytes;
    if (sized) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    std::uint64_t read_so_far = 0;
    for (;;) {
        if (used == buf->size()) {
            // A pipe, or a file that grew while it was read: go on in chunks.
            chunks.emplace_back();
            buf = &chunks.back();
            buf->resize(kChunk);
            used = 0;
        }
        const ssize_t n = ::read(fd.get(), buf->data() + used, buf->size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        read_so_far += static_cast<std::uint64_t>(n);
        if (max_size_mb > 0 && read_so_far > max_bytes) return too_large();
    }
    buf->resize(used);
    if (!chunks.empty()) {
        std::size_t total = bytes.size();
        for (const std::string& c : chunks) total += c.size();
        bytes.reserve(total);
        for (std::string& c : chunks) {
            bytes.append(c);
            std::string().swap(c);
        }
    }
    return true;
}

namespace {

// The page in `bytes`, decoded in the encoding that sniffing finds; `name`
// is how errors name it.
Page decoded_page(std::string bytes, const std::string& name, const Encoding* named, const Encoding* transport) {
    Page page;
    const Sniffed sniffed = sniff_encoding(bytes, named, transport);
    const std::size_t skipped = sniffed.bom_length;
    if (skipped > 0) bytes.erase(0, skipped);
    Decoded decoded = decode(std::move(bytes), *sniffed.encoding);
    if (!decoded.ok) {
        page.error = "cannot decode " + name + " as " + std::string(sniffed.encoding->name) + ": " + decoded.error +
                     " at byte offset " + std::to_string(decoded.error_offset + skipped);
        return page;
    }
    page.ok = true;
    page.text = std::move(decoded.text);
    page.encoding = sniffed.encoding;
    return page;
}

}  // namespace

Page load_page(const std::string& path, const PageOptions& options) {
    std::string bytes;
    std::string why;
    if (!read_all(path, bytes, why, options.max_size_mb)) {
        Page page;
        page.error = "cannot read " + display_name(path) + ": " + why;
        return page;
    }
    return decoded_page(std::move(bytes), display_name(path), options.encoding, nullptr);
}

Page load_address(const std::string& address, const PageOptions& options, Fetcher& fetcher) {
    Fetched fetched = fetcher.fetch(address, options.fetch);
    if (!fetched.ok) {
        Page page;
        page.error = "cannot fetch " + shown_address(address) + ": " + fetched.error;
        return page;
    }
    const std::optional<std::string> charset = content_type_charset(fetched.content_type);
    const Encoding* transport = charset ? encoding_for_label(*charset) : nullptr;
    return decoded_page(std::move(fetched.body), shown_address(address), options.encoding, transport);
}

Page load_address(const std::string& address, const PageOptions& options) {
    Fetcher fetcher;
    return load_address(address, options, fetcher);
}

}  // namespace quorvel::input
