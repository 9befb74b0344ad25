// Running a program as a user runs it from a shell, in a folder, with given
// standard input, and collecting its exit status and output.
#ifndef QUORVEL_TESTS_RUN_COMMAND_H
#define QUORVEL_TESTS_RUN_COMMAND_H

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace quorvel::test {

// Whether the tests are built with a sanitizer that keeps shadow memory
// beside the program's own (AddressSanitizer, ThreadSanitizer): an
// address-space limit (ulimit -v) cannot hold it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kShadowMemory = true;
#elif defined(__has_feature)
inline constexpr bool kShadowMemory = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool kShadowMemory = false;
#endif

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args` from a shell in `dir`, after the shell commands
// `setup` (each ending in "&& "), standard input as `stdin_redirection`
// says; the files stdout and stderr in `dir` are used on the way.
inline Ran run_in_shell(const std::filesystem::path& dir, const std::string& setup, const std::string& program,
                        const std::vector<std::string>& args, const std::string& stdin_redirection) {
    std::string cmd = "cd " + shell_quote(dir.string()) + " && " + setup + shell_quote(program);
    for (const auto& a : args) {
        cmd += ' ';
        cmd += shell_quote(a);
    }
    cmd += " " + stdin_redirection + " > stdout 2> stderr";
    const int raw = std::system(cmd.c_str());
    Ran r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir / "stdout");
    r.err = read_file(dir / "stderr");
    return r;
}

// Runs `program` with `args` in `dir`, standard input from `input` (kept in
// the file stdin in `dir`).
inline Ran run_command(const std::filesystem::path& dir, const std::string& program,
                       const std::vector<std::string>& args, const std::string& input = "") {
    write_file(dir / "stdin", input);
    return run_in_shell(dir, "", program, args, "< stdin");
}

}  // namespace quorvel::test

#endif
