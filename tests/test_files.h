// Files and folders for tests: whole-file reads and writes, and a scratch
// folder that goes away with the test.
#ifndef QUORVEL_TESTS_TEST_FILES_H
#define QUORVEL_TESTS_TEST_FILES_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quorvel::test {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A new, empty folder under /tmp, removed with everything in it when the
// object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* tag) {
        std::string tmpl = std::string("/tmp/quorvel-") + tag + "-XXXXXX";
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quorvel::test

#endif
