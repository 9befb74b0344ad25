// The quorvel program run as a user runs it, in the X display the tests are
// given: one copy per user, the page file it leaves, its window on screen,
// right clicks, the addresses it opens and how it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ask_to_close.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

using quorvel::test::read_file;
using quorvel::test::write_file;

// Runs a shell command and returns what it printed.
std::string sh(const std::string& cmd) {
    std::string out;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        ::pclose(f);
    }
    return out;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty()) v.push_back(l);
    }
    return v;
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Every top-level window on the display that is on screen, popups included.
std::size_t windows_on_screen() {
    std::size_t n = 0;
    for (const auto& line : lines(sh("xwininfo -root -children 2>/dev/null | grep -o '^ *0x[0-9a-f]*'"))) {
        if (sh("xwininfo -id " + line + " 2>/dev/null").find("Map State: IsViewable") != std::string::npos) ++n;
    }
    return n;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry geometry(const std::string& window) {
    Geometry g;
    for (const auto& l : lines(sh("xdotool getwindowgeometry --shell " + window))) {
        const auto eq = l.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = l.substr(0, eq);
        const int value = std::atoi(l.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

void click(int x, int y, int button = 1) {
    sh("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click " +
       std::to_string(button));
}

// Asks a window to close, as its close box and its window menu's Close do.
void send_delete_window(const std::string& window) {
    ASSERT_TRUE(ask_to_close(std::stoul(window)));
}

// A user's folders of the program's own for one test: the runtime folder
// that holds the lock, the temporary folder, and the desktop's data and
// configuration folders, where a test browser can be registered.
class Sandbox {
public:
    Sandbox() {
        for (const char* d : {"run", "tmp", "home", "data/applications", "config"}) fs::create_directories(root / d);
        fs::permissions(root / "run", fs::perms::owner_all);
        env["XDG_RUNTIME_DIR"] = (root / "run").string();
        env["TMPDIR"] = (root / "tmp").string();
        env["HOME"] = (root / "home").string();
        env["XDG_DATA_HOME"] = (root / "data").string();
        env["XDG_CONFIG_HOME"] = (root / "config").string();
        env["XDG_DATA_DIRS"] = "/usr/local/share:/usr/share";
        env["XDG_CURRENT_DESKTOP"] = "";
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
        env["NO_AT_BRIDGE"] = "1";
    }

    // Registers a browser for http addresses that writes each address it is
    // given to `log`.
    fs::path register_browser() {
        const fs::path log = root / "opened.log";
        const fs::path script = root / "browser.sh";
        write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.string() + "'\n");
        fs::permissions(script, fs::perms::owner_all);
        write_file(root / "data/applications/quorvel-test-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                  " %u\nMimeType=x-scheme-handler/http;\nNoDisplay=true\n");
        write_file(root / "config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/http=quorvel-test-browser.desktop\n");
        return log;
    }

    quorvel::test::ScratchFolder scratch{"program"};
    fs::path root = scratch.path();
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;  // variables the program must not see
};

// One run of the program, with its output caught in files.
class Program {
public:
    explicit Program(const Sandbox& box, std::vector<std::string> args = {}) {
        static int serial = 0;
        const std::string tag = std::to_string(++serial);
        out_ = box.root / ("out" + tag);
        err_ = box.root / ("err" + tag);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            const std::string key = kv.substr(0, kv.find('='));
            if (box.env.count(key) == 0 && std::count(box.unset.begin(), box.unset.end(), key) == 0) {
                env.push_back(kv);
            }
        }
        for (const auto& [k, v] : box.env) {
            if (std::count(box.unset.begin(), box.unset.end(), k) == 0) env.push_back(k + "=" + v);
        }
        args.insert(args.begin(), QUORVEL_EXE);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            for (auto& kv : env) envp.push_back(kv.data());
            envp.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Program() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool running() {
        if (status_ != kRunning) return false;
        int st = 0;
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == 0) return true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    // The exit status, once the program has ended within the limit; -1 if not.
    int wait(std::chrono::milliseconds limit = 10s) {
        wait_for([this] { return !running(); }, limit);
        return running() ? -1 : status_;
    }
    void kill9() {
        ::kill(pid_, SIGKILL);
        wait();
    }

    std::vector<std::string> windows() {
        return lines(sh("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null"));
    }
    // The main window, once it is on screen; empty if it does not come. Its
    // name and this process's id must both match (--all), so that another
    // copy's window is not taken for it.
    std::string main_window() {
        std::string id;
        wait_for([&] {
            id = sh("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                    " --name '^Quorvel$' 2>/dev/null | head -n 1");
            while (!id.empty() && id.back() == '\n') id.pop_back();
            return !id.empty() || !running();
        });
        return id;
    }
    std::string out() const { return read_file(out_); }
    std::string err() const { return read_file(err_); }

private:
    static constexpr int kRunning = -1000;
    pid_t pid_ = -1;
    int status_ = kRunning;
    fs::path out_;
    fs::path err_;
};

const std::string& page_bytes() {
    static const std::string page = read_file(QUORVEL_PAGE_FILE);
    return page;
}

TEST(SingleInstance, ASecondCopyEndsAtOnceWithoutAWord) {
    Sandbox box;
    Program first(box);
    ASSERT_NE(first.main_window(), "") << first.err();
    Program second(box, {"--help", "page.html"});
    EXPECT_EQ(second.wait(5s), 0);
    EXPECT_EQ(second.out(), "");
    EXPECT_EQ(second.err(), "");
    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.windows().size(), 1u);
}

TEST(SingleInstance, ALockLeftByAKilledCopyDoesNotBlock) {
    Sandbox box;
    {
        Program first(box);
        ASSERT_NE(first.main_window(), "");
        first.kill9();
    }
    Program second(box);
    EXPECT_NE(second.main_window(), "") << second.err();
    EXPECT_TRUE(second.running());
}

// A lock that cannot be made in the runtime folder is made in the per-user
// cache folder, and still keeps a second copy out; where it can be made in
// neither, the program says why and runs all the same.
TEST(SingleInstance, ALockThatCannotBeMadeInTheRuntimeFolderIsMadeInTheCacheFolder) {
    const struct {
        const char* name;
        std::function<void(Sandbox&)> prepare;
        bool second_refused;
        std::string err;  // what the first copy says; the second says the same or nothing
    } cases[] = {
        {"no runtime folder",
         [](Sandbox& b) { b.env["XDG_RUNTIME_DIR"] = (b.root / "no-such-folder").string(); }, true, ""},
        {"runtime folder unset", [](Sandbox& b) { b.unset.push_back("XDG_RUNTIME_DIR"); }, true, ""},
        {"a folder where the lock goes", [](Sandbox& b) { fs::create_directory(b.root / "run" / "title"); }, true,
         ""},
        {"neither folder usable",
         [](Sandbox& b) {
             b.env["XDG_RUNTIME_DIR"] = (b.root / "no-such-folder").string();
             write_file(b.root / "not-a-folder", "");
             b.env["XDG_CACHE_HOME"] = (b.root / "not-a-folder").string();
         },
         false, "quorvel: cannot make the lock that keeps a second copy from running (ROOT/not-a-folder/title: Not "
                "a directory); starting without it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        c.prepare(box);
        std::string err = c.err;
        if (const auto at = err.find("ROOT"); at != std::string::npos) err.replace(at, 4, box.root.string());
        // The graphics driver may add lines of its own about the cache
        // folder; the program's own line comes first.
        const auto first_line = [](const std::string& text) { return text.substr(0, text.find('\n') + 1); };
        Program first(box);
        ASSERT_NE(first.main_window(), "") << first.err();
        EXPECT_EQ(first_line(first.err()), err);
        Program second(box);
        if (c.second_refused) {
            EXPECT_EQ(second.wait(5s), 0);
            EXPECT_EQ(second.err(), "");
        } else {
            EXPECT_NE(second.main_window(), "") << second.err();
            EXPECT_EQ(first_line(second.err()), err);
        }
        EXPECT_TRUE(first.running());
    }
}

TEST(PageFile, IsThePageByteForByteAndReplacesWhatWasThere) {
    Sandbox box;
    const fs::path page = box.root / "tmp" / "temp.htm";
    write_file(page, "an older page, or something else altogether");
    Program p(box, {"--display=:999", "ignored-argument"});
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err();
    EXPECT_EQ(read_file(page), page_bytes());
    // It stays after the program has ended.
    click(geometry(window).x + 560 + 37, geometry(window).y + 503 + 8 + 12);
    EXPECT_EQ(p.wait(), 0) << "the Exit button ends the program";
    EXPECT_EQ(read_file(page), page_bytes());
}

TEST(PageFile, APlantedLinkIsNotFollowed) {
    Sandbox box;
    const fs::path page = box.root / "tmp" / "temp.htm";
    const fs::path victim = box.root / "home" / "precious.txt";
    write_file(victim, "precious");
    fs::create_symlink(victim, page);
    Program p(box);
    ASSERT_NE(p.main_window(), "") << p.err();
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(page));
    EXPECT_EQ(read_file(page), page_bytes());
}

// Without TMPDIR the page goes to a folder of the user's own, not to the
// shared /tmp where another user could make the file first: the runtime
// folder when it is private, else the per-user cache folder.
TEST(PageFile, WithoutTmpdirGoesToAFolderOfTheUsersOwn) {
    const struct {
        const char* name;
        std::function<void(Sandbox&)> prepare;
        const char* folder;  // under the sandbox
    } cases[] = {
        {"the runtime folder", [](Sandbox&) {}, "run"},
        {"no runtime folder", [](Sandbox& b) { b.env["XDG_RUNTIME_DIR"] = (b.root / "no-such-folder").string(); },
         "home/.cache"},
        {"a runtime folder others may write to",
         [](Sandbox& b) {
             fs::create_directory(b.root / "shared");
             fs::permissions(b.root / "shared", fs::perms::all);
             b.env["XDG_RUNTIME_DIR"] = (b.root / "shared").string();
         },
         "home/.cache"},
        {"the cache folder named", [](Sandbox& b) {
             b.env["XDG_RUNTIME_DIR"] = (b.root / "no-such-folder").string();
             b.env["XDG_CACHE_HOME"] = (b.root / "cache").string();
         },
         "cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.unset.push_back("TMPDIR");
        c.prepare(box);
        Program p(box);
        ASSERT_NE(p.main_window(), "") << p.err();
        const fs::path page = box.root / c.folder / "temp.htm";
        EXPECT_TRUE(wait_for([&] { return read_file(page) == page_bytes(); })) << page;
        EXPECT_EQ(p.err(), "");
        EXPECT_EQ(p.windows().size(), 1u) << "no error box";
        EXPECT_FALSE(fs::exists(box.root / "tmp" / "temp.htm"));
    }
}

TEST(PageFile, AnUnwritableTemporaryFolderGivesTheErrorBoxAndTheWindowStillOpens) {
    Sandbox box;
    const fs::path missing = box.root / "no-such-folder";
    box.env["TMPDIR"] = missing.string();
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err();
    EXPECT_TRUE(wait_for([&] { return p.windows().size() == 2; })) << "the error box";
    EXPECT_EQ(p.err(), "quorvel: Cannot create file \"" + (missing / "temp.htm").string() +
                           "\". No such file or directory\n");
    const Geometry g = geometry(window);
    EXPECT_EQ(g.width, 649);
    EXPECT_EQ(g.height, 544);
    EXPECT_FALSE(fs::exists(missing));
}

// The error box wraps a long path, however few spaces it has, so that the
// box and its OK button stay on the screen.
TEST(PageFile, AnErrorBoxWithALongPathStaysOnTheScreen) {
    Sandbox box;
    const fs::path missing = box.root / std::string(200, 'a') / std::string(200, 'b') / std::string(200, 'c');
    box.env["TMPDIR"] = missing.string();
    Program p(box);
    ASSERT_NE(p.main_window(), "") << p.err();
    std::string error_box;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& w : p.windows()) {
            if (sh("xdotool getwindowname " + w) != "Quorvel\n") continue;
            if (w != p.main_window()) error_box = w;
        }
        return !error_box.empty();
    })) << p.err();
    std::this_thread::sleep_for(300ms);
    const Geometry g = geometry(error_box);
    std::istringstream screen(sh("xdotool getdisplaygeometry"));
    int screen_width = 0, screen_height = 0;
    screen >> screen_width >> screen_height;
    ASSERT_GT(screen_width, 0);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, screen_width) << "width " << g.width;
    EXPECT_LE(g.y + g.height, screen_height) << "height " << g.height;
    // OK has the focus and closes the box.
    sh("xdotool key Return");
    EXPECT_TRUE(wait_for([&] { return p.windows().size() == 1; }, 5s)) << "Return closes the box";
}

TEST(MainWindow, IsFixedAt649By544) {
    Sandbox box;
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err() << " exit " << p.wait(0s);
    const Geometry g = geometry(window);
    EXPECT_EQ(g.width, 649);
    EXPECT_EQ(g.height, 544);
    const std::string hints = sh("xprop -id " + window + " WM_NORMAL_HINTS WM_CLASS _MOTIF_WM_HINTS");
    EXPECT_NE(hints.find("program specified minimum size: 649 by 544"), std::string::npos) << hints;
    EXPECT_NE(hints.find("program specified maximum size: 649 by 544"), std::string::npos) << hints;
    const std::string app_id = QUORVEL_APP_ID;
    EXPECT_NE(hints.find("\"" + app_id + "\", \"" + app_id + "\""), std::string::npos) << hints;
    // The window manager may offer moving, minimising and closing, and
    // draws a border, a title, the window menu and a minimise button:
    // nothing to resize or maximise with.
    EXPECT_NE(hints.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c, 0x3a"), std::string::npos) << hints;
    const std::string icons = sh("xprop -id " + window + " _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)'");
    for (const char* size : {"16 x 16", "24 x 24", "32 x 32", "48 x 48", "128 x 128"}) {
        EXPECT_NE(icons.find(std::string("Icon (") + size + ")"), std::string::npos) << size << " in " << icons;
    }
}

TEST(MainWindow, RightClicksOverThePageShowNoMenuButTheBarTakesThem) {
    Sandbox box;
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err() << " exit " << p.wait(0s);
    const Geometry g = geometry(window);
    std::this_thread::sleep_for(1s);  // let the page finish loading
    const std::size_t before = windows_on_screen();
    // The source area, the page's background, the heading.
    for (const auto& [x, y] : {std::pair{200, 150}, std::pair{630, 480}, std::pair{330, 30}}) {
        click(g.x + x, g.y + y, 3);
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(windows_on_screen(), before) << "a menu over the page at " << x << "," << y;
    }
    // The label on the bar opens its own menu for a right click.
    click(g.x + 48 + 15, g.y + 503 + 16 + 6, 3);
    EXPECT_TRUE(wait_for([&] { return windows_on_screen() > before; }, 5s)) << "no menu on the bar's label";
    sh("xdotool key Escape");
    EXPECT_TRUE(wait_for([&] { return windows_on_screen() == before; }, 5s)) << "Escape closes the menu";
    EXPECT_TRUE(p.running());
}

TEST(MainWindow, AboutAndTheLabelOpenTheSiteInTheDefaultBrowser) {
    Sandbox box;
    const fs::path log = box.register_browser();
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err() << " exit " << p.wait(0s);
    const Geometry g = geometry(window);
    click(g.x + 480 + 37, g.y + 503 + 8 + 12);
    EXPECT_TRUE(wait_for([&] { return lines(read_file(log)).size() == 1; }, 10s)) << p.err();
    click(g.x + 48 + 15, g.y + 503 + 16 + 6);
    EXPECT_TRUE(wait_for([&] { return lines(read_file(log)).size() == 2; }, 10s)) << p.err();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(read_file(log),
              "http://www.tesmarin.example/?qq=vintarok\n"
              "http://www.tesmarin.example/tools/?qq=vintarok\n");
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.main_window(), window);
}

TEST(MainWindow, WithNoBrowserAboutShowsNothingAndTheWindowStays) {
    Sandbox box;
    box.env["XDG_DATA_DIRS"] = (box.root / "data").string();
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err() << " exit " << p.wait(0s);
    const Geometry g = geometry(window);
    click(g.x + 480 + 37, g.y + 503 + 8 + 12);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.windows().size(), 1u);
}

TEST(MainWindow, TheCloseBoxEndsTheProgram) {
    Sandbox box;
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err() << " exit " << p.wait(0s);
    send_delete_window(window);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_TRUE(fs::exists(box.root / "tmp" / "temp.htm"));
    // The page file is all the program leaves: no cache, no stored data, no
    // settings in the user's folders (the graphics driver's own shader
    // cache aside).
    for (const char* folder : {"home", "data", "config"}) {
        for (const auto& e : fs::recursive_directory_iterator(box.root / folder)) {
            if (e.path().string().find("mesa_shader_cache") != std::string::npos) continue;
            EXPECT_TRUE((e.is_directory() && fs::is_empty(e.path())) || e.path().filename() == ".cache")
                << e.path();
        }
    }
}

TEST(MainWindow, ACheckThroughTheWindowShowsTheBox) {
    Sandbox box;
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err() << " exit " << p.wait(0s);
    const Geometry g = geometry(window);
    std::this_thread::sleep_for(1s);
    // Into the source area, then Tab to the keyword and Tab to the button.
    click(g.x + 200, g.y + 150);
    sh("xdotool type --delay 5 '<p>SEO is seo, and seo tools</p>'");
    sh("xdotool key Tab");
    sh("xdotool type --delay 5 seo");
    sh("xdotool key Tab space");
    std::string box_window;
    ASSERT_TRUE(wait_for([&] {
        box_window = sh("xdotool search --onlyvisible --name '^字符计算$' 2>/dev/null | head -n 1");
        return !box_window.empty();
    })) << p.err();
    std::this_thread::sleep_for(300ms);
    // The window with the box over it, for a person to look at.
    sh("import -window root -crop 649x544+" + std::to_string(g.x) + "+" + std::to_string(g.y) + " +repage '" +
       std::string(QUORVEL_SCREENSHOT) + "'");
    EXPECT_TRUE(fs::exists(QUORVEL_SCREENSHOT));
    sh("xdotool key Return");
    EXPECT_TRUE(wait_for([&] { return p.windows().size() == 1; }, 5s)) << "OK closes the box";
}

TEST(MainWindow, AfterACheckTheReportButtonOpensTheReportWindow) {
    Sandbox box;
    Program p(box);
    const std::string window = p.main_window();
    ASSERT_NE(window, "") << p.err() << " exit " << p.wait(0s);
    const Geometry g = geometry(window);
    std::this_thread::sleep_for(1s);
    const auto find_report = [] {
        std::string id = sh("xdotool search --onlyvisible --name '^Quorvel 报告$' 2>/dev/null | head -n 1");
        while (!id.empty() && id.back() == '\n') id.pop_back();
        return id;
    };
    // Before any check the button cannot be pressed.
    click(g.x + 400 + 37, g.y + 503 + 8 + 12);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(find_report(), "");

    // A check through the keys, as a user makes it.
    click(g.x + 200, g.y + 150);
    sh("xdotool type --delay 5 '<title>SEO 工具</title><h1>seo</h1><p>SEO is seo, and seo tools</p>'");
    sh("xdotool key Tab");
    sh("xdotool type --delay 5 seo");
    sh("xdotool key Tab space");
    ASSERT_TRUE(wait_for([&] { return !sh("xdotool search --onlyvisible --name '^字符计算$' 2>/dev/null").empty(); }))
        << p.err();
    sh("xdotool key Return");
    ASSERT_TRUE(wait_for([&] { return p.windows().size() == 1; }, 5s)) << "OK closes the box";

    click(g.x + 400 + 37, g.y + 503 + 8 + 12);
    std::string report;
    ASSERT_TRUE(wait_for([&] { return !(report = find_report()).empty(); })) << p.err();
    const Geometry r = geometry(report);
    EXPECT_EQ(r.width, 900);
    EXPECT_EQ(r.height, 700);
    EXPECT_NEAR(r.x + r.width / 2, g.x + g.width / 2, 2);
    EXPECT_NEAR(r.y + r.height / 2, g.y + g.height / 2, 2);
    // The report, once it is there and the window has settled (its buttons
    // made ready), for a person to look at. While it is being made the
    // window is all but plain (a line of status and two buttons, under 400
    // colours); the report's text, bands and chart make a picture of some
    // 2,000. It has settled when two pictures in a row are the same.
    const std::string shot = QUORVEL_REPORT_SCREENSHOT;
    const std::string previous = box.root.string() + "/report-window-before.png";
    fs::remove(shot);
    const std::string take = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                             "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage '" + shot + "'";
    std::string colours;
    EXPECT_TRUE(wait_for([&] {
        if (fs::exists(shot)) fs::rename(shot, previous);
        sh(take);
        colours = sh("convert '" + shot + "' -format %k info: 2>/dev/null");
        return std::atoi(colours.c_str()) > 1000 && fs::exists(previous) &&
               sh("compare -metric AE '" + shot + "' '" + previous + "' null: 2>&1") == "0";
    })) << "the report was not shown, or not still; the last picture has " << colours << " colours";
    EXPECT_TRUE(fs::exists(shot));

    // Closed, it goes from the screen; the program runs on.
    send_delete_window(report);
    EXPECT_TRUE(wait_for([&] { return find_report().empty(); }, 5s));
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.err(), "");
}

}  // namespace
