// Tests of the files quorvel-density reads for its options and the report
// it writes: a bad option file is a usage error that names it and says why;
// the report is written whole or not at all, whatever stops the program, and
// a name it cannot be written to is refused before any page is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run_command.h"
#include "test_files.h"

extern char** environ;

namespace fs = std::filesystem;
using quorvel::test::kShadowMemory;
using quorvel::test::Ran;
using quorvel::test::read_file;
using quorvel::test::ScratchFolder;
using quorvel::test::write_file;

namespace {


const std::string kPage = "<title>SEO 工具</title><h1>关键字密度</h1><p>关键字密度检查 seo tools 软件包</p>";
const std::string kOldReport = "<p>the report of yesterday</p>";
const std::string kUsage = "\nTry 'quorvel-density --help' for more information.\n";

class FilesCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        write_file(dir_ / "page.html", kPage);
    }

    Ran run(const std::vector<std::string>& args, const std::string& setup = "",
            const std::string& stdin_redirection = "< /dev/null") {
        return quorvel::test::run_in_shell(dir_, setup, QUORVEL_DENSITY_EXE, args, stdin_redirection);
    }

    // The names in the test's folder.
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(dir_)) n.insert(e.path().filename().string());
        return n;
    }

    ScratchFolder scratch_{"files"};
    fs::path dir_ = scratch_.path();
};

// Every option file that cannot be used stops the program before any page
// is read, with status 2 and a message that names the file and the reason:
// a number JSON can write but a budget cannot hold, files of no end or too
// large to be option files, folders.
TEST_F(FilesCommand, BadOptionFilesAreUsageErrorsNamingTheFile) {
    write_file(dir_ / "huge-number.json", R"({"keywords": ["seo"], "density": {"min": 1e400}})");
    // 16 MB and a byte, in a file and from a pipe.
    write_file(dir_ / "big.json", "");
    fs::resize_file(dir_ / "big.json", 16'000'001);
    write_file(dir_ / "big.txt", "");
    fs::resize_file(dir_ / "big.txt", 16'000'001);
    const std::string pipe = "head -c 16000001 /dev/zero | ";
    fs::create_directory(dir_ / "folder");
    const struct {
        std::vector<std::string> args;
        std::string setup;
        std::string err;
    } cases[] = {
        {{"--budget", "huge-number.json"}, "",
         "budget 'huge-number.json': cannot be read: [json.exception.out_of_range.406] number overflow parsing "
         "'1e400'"},
        {{"--budget", "big.json"}, "", "cannot read budget 'big.json': too large: more than 16 MB"},
        {{"--budget", "-"}, pipe, "cannot read budget '-': too large: more than 16 MB"},
        {{"--budget", "folder"}, "", "cannot read budget 'folder': Is a directory"},
        {{"--report", "--stop-words", "big.txt"}, "", "cannot read stop-word file 'big.txt': too large: more than 16 MB"},
        {{"--report", "--stop-words", "-"}, pipe, "cannot read stop-word file '-': too large: more than 16 MB"},
        {{"--report", "--stop-words", "folder"}, "", "cannot read stop-word file 'folder': Is a directory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("page.html");
        const Ran r = run(args, c.setup, c.setup.empty() ? "< /dev/null" : "");
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, "quorvel-density: " + c.err + kUsage);
    }
}

// /dev/zero as an option file is refused once 16 MB are read, well within
// a memory limit, where it used to take all memory.
TEST_F(FilesCommand, AnOptionFileWithoutEndIsRefusedWithinAMemoryLimit) {
    if (kShadowMemory) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    for (const auto& [option, what] : {std::pair{"--budget", "budget"}, std::pair{"--stop-words", "stop-word file"}}) {
        const Ran r = run({"--report", option, "/dev/zero", "page.html"}, "ulimit -v 1000000 && ");
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_EQ(r.err, std::string("quorvel-density: cannot read ") + what + " '/dev/zero': too large: more than 16 MB" +
                             kUsage);
    }
}

// A report that does not fit (a full disk, here a file size limit) is an
// error, and the report that stood there is left whole, with no new file
// beside it.
TEST_F(FilesCommand, AReportThatCannotBeWrittenLeavesTheOldOneWhole) {
    write_file(dir_ / "report.html", kOldReport);
    // Files of at most 8 blocks of 512 or 1024 bytes, as the shell counts
    // them; the report of a page is larger.
    const Ran r = run({"-k", "seo", "--html", "report.html", "page.html"}, "trap '' XFSZ && ulimit -f 8 && ");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, run({"-k", "seo", "page.html"}).out);
    EXPECT_EQ(r.err, "quorvel-density: cannot write report.html: File too large\n");
    EXPECT_EQ(read_file(dir_ / "report.html"), kOldReport);
    EXPECT_EQ(names(), (std::set<std::string>{"page.html", "report.html", "stdout", "stderr"}));

    // Without the limit it is replaced.
    ASSERT_EQ(run({"-k", "seo", "--html", "report.html", "page.html"}).status, 0);
    EXPECT_GT(fs::file_size(dir_ / "report.html"), 8u * 1024);
    EXPECT_EQ(read_file(dir_ / "report.html").rfind("<!DOCTYPE html>", 0), 0u);
}

// A link where the report goes is replaced by the report, as `mv` would
// replace it; the file it led to, or the place where nothing was, stays as
// it was.
TEST_F(FilesCommand, ALinkIsReplacedNotFollowed) {
    ASSERT_EQ(run({"-k", "seo", "--html", "plain.html", "page.html"}).status, 0);
    const std::string report = read_file(dir_ / "plain.html");
    write_file(dir_ / "precious.html", kOldReport);
    fs::create_symlink("precious.html", dir_ / "link.html");
    fs::create_symlink("nowhere.html", dir_ / "dangling.html");
    for (const char* link : {"link.html", "dangling.html"}) {
        const Ran r = run({"-k", "seo", "--html", link, "page.html"});
        EXPECT_EQ(r.status, 0) << link;
        EXPECT_FALSE(fs::is_symlink(dir_ / link)) << link;
        EXPECT_EQ(read_file(dir_ / link), report) << link;
    }
    EXPECT_EQ(read_file(dir_ / "precious.html"), kOldReport);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere.html"));
}

// A folder walked with every file in it, where the report goes, does not
// list the report's new file as a page.
TEST_F(FilesCommand, TheReportsNewFileIsNoPageOfTheFolderItIsIn) {
    fs::create_directory(dir_ / "site");
    fs::rename(dir_ / "page.html", dir_ / "site" / "page.html");
    const Ran r = run({"-k", "seo", "-r", "--include", "*", "--html", "site/report.html", "site"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "site/page.html: " + run({"-k", "seo", "site/page.html"}).out);
    EXPECT_EQ(r.err, "");
}

// A new report has the permissions any new file has under the umask; one
// that replaces a report keeps that report's permissions. A device is
// written into, never replaced.
TEST_F(FilesCommand, PermissionsAreThoseOfANewFileOrOfTheFileReplaced) {
    const struct {
        const char* umask;
        int old_mode;  // -1: no file there
        fs::perms expected;
    } cases[] = {
        {"022", -1, fs::perms(0644)},
        {"077", -1, fs::perms(0600)},
        {"027", -1, fs::perms(0640)},
        {"022", 0600, fs::perms(0600)},
        {"077", 0664, fs::perms(0664)},
    };
    for (const auto& c : cases) {
        fs::remove(dir_ / "report.html");
        if (c.old_mode >= 0) {
            write_file(dir_ / "report.html", kOldReport);
            fs::permissions(dir_ / "report.html", fs::perms(c.old_mode));
        }
        const Ran r = run({"-k", "seo", "--html", "report.html", "page.html"}, std::string("umask ") + c.umask + " && ");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(fs::status(dir_ / "report.html").permissions(), c.expected) << c.umask << ' ' << c.old_mode;
    }

    const Ran null = run({"-k", "seo", "--html", "/dev/null", "page.html"});
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.err, "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A report that cannot be written is refused before any page is read: the
// page here is a pipe that no one writes to, which would hold the program
// for ever once it began to read it.
TEST_F(FilesCommand, AReportThatCannotBeWrittenIsRefusedBeforeAnyPageIsRead) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.html").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    const struct {
        std::string html;
        std::string why;
    } cases[] = {
        {"missing/report.html", "No such file or directory"},
        {"folder", "Is a directory"},
        {"page.html/report.html", "Not a directory"},
        {"report.html/", "Not a directory"},
    };
    for (const auto& c : cases) {
        // timeout ends the program, with status 124, if it waits for the pipe.
        const Ran r = quorvel::test::run_command(dir_, "timeout",
                                                 {"120", QUORVEL_DENSITY_EXE, "--html", c.html, "pipe.html"});
        EXPECT_EQ(r.status, 2) << c.html;
        EXPECT_EQ(r.out, "") << c.html;
        EXPECT_EQ(r.err, "quorvel-density: cannot write " + c.html + ": " + c.why + "\n");
    }
    EXPECT_EQ(names(), (std::set<std::string>{"folder", "page.html", "pipe.html", "stdin", "stdout", "stderr"}));
}

// SIGINT, SIGTERM, SIGHUP or SIGPIPE while the report is being made ends
// the program as the signal does, and removes the new file: the old report stays whole. The
// program is stopped where it waits for a page from a pipe, after it made
// the report's new file and before it read anything.
TEST_F(FilesCommand, AnInterruptLeavesTheOldReportAndNoNewFile) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.html").c_str(), 0600), 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        write_file(dir_ / "report.html", kOldReport);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (dir_ / "stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (dir_ / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The signals as a shell in the foreground leaves them: acted on.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const std::string html = (dir_ / "report.html").string();
        const std::string page = (dir_ / "pipe.html").string();
        std::vector<std::string> words = {QUORVEL_DENSITY_EXE, "-k", "seo", "--html", html, page};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, QUORVEL_DENSITY_EXE, &files, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);

        // The pipe opens for writing once the program has opened it for
        // reading; until then there is no reader (ENXIO). The program must
        // not end before.
        int pipe_fd = -1;
        int status = 0;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (pipe_fd < 0 && !ended && std::chrono::steady_clock::now() < deadline) {
            pipe_fd = ::open(page.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (pipe_fd < 0) {
                ended = ::waitpid(pid, &status, WNOHANG) == pid;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ASSERT_FALSE(ended) << "the program ended before it read the page: " << read_file(dir_ / "stderr");
        ASSERT_GE(pipe_fd, 0) << "the program never read the page";

        // The report's new file is there, beside the old report.
        std::size_t new_files = 0;
        for (const std::string& n : names()) new_files += n.rfind(".report.html.", 0) == 0;
        EXPECT_EQ(new_files, 1u);

        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(pipe_fd);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_EQ(read_file(dir_ / "report.html"), kOldReport);
        EXPECT_EQ(names(), (std::set<std::string>{"page.html", "pipe.html", "report.html", "stdout", "stderr"}))
            << strsignal(signal);
    }
}

}  // namespace
