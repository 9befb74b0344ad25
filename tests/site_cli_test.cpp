// Tests of checking whole sites from the command line: pages by address from
// an HTTP server of the test's own on 127.0.0.1, folders with -r, sitemaps,
// -j, the progress line and budgets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "http_server.h"
#include "run_command.h"
#include "test_files.h"

namespace fs = std::filesystem;
using quorvel::test::HttpServer;
using quorvel::test::Ran;
using quorvel::test::ScratchFolder;
using quorvel::test::shell_quote;
using quorvel::test::write_file;

namespace {

const std::string kGbkKeyword = "\xB9\xD8\xBC\xFC\xD7\xD6";  // 关键字 in GBK

std::vector<nlohmann::json> json_lines(const std::string& out) {
    std::vector<nlohmann::json> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) v.push_back(nlohmann::json::parse(line));
    return v;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) v.push_back(line);
    return v;
}

class SiteCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        ASSERT_FALSE(server_.base().empty()) << "the test's HTTP server did not start";
        fs::create_directory(site_);
        page("utf8.html", "<title>关键字 工具</title><p>关键字密度 seo 工具, SEO.</p>");
        page("meta-gbk.html", "<meta charset=gbk><p>" + kGbkKeyword + " seo</p>");
        page("bom16.html", std::string("\xFF\xFE<\0p\0>\0s\0e\0o\0", 14));
        page("bare-gbk.html", "<p>" + kGbkKeyword + "</p>");
        page("sample.html", quorvel::test::read_file(QUORVEL_SAMPLE_PAGE));
    }

    void page(const std::string& name, const std::string& bytes) {
        fs::create_directories((site_ / name).parent_path());
        write_file(site_ / name, bytes);
    }

    Ran run(const std::vector<std::string>& args, const std::string& input = "") {
        return quorvel::test::run_command(dir_, QUORVEL_DENSITY_EXE, args, input);
    }

    std::string url(const std::string& path) const { return server_.url(path); }

    ScratchFolder scratch_{"site-cli"};
    fs::path dir_ = scratch_.path();
    fs::path site_ = dir_ / "site";
    HttpServer server_{site_};
};

// A page by address gives what the same bytes give from a file, however it
// travels: compressed, through redirects; the file field is the address as
// given.
TEST_F(SiteCommand, AddressesGiveWhatTheirBytesGiveAsFiles) {
    for (const std::string name : {"utf8.html", "meta-gbk.html", "bom16.html", "sample.html"}) {
        const Ran file = run({"--json", "--text", "-k", "关键字", "-k", "seo", "site/" + name});
        ASSERT_EQ(file.status, 0) << name << file.err;
        for (const std::string& address : {url(name), url(name + "?gzip=1"), url("redirect/10/" + name + "?gzip=1")}) {
            const Ran fetched = run({"--json", "--text", "-k", "关键字", "-k", "seo", address});
            EXPECT_EQ(fetched.status, 0) << address << fetched.err;
            auto want = json_lines(file.out);
            const auto got = json_lines(fetched.out);
            ASSERT_EQ(got.size(), want.size()) << address;
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i]["file"], address);
                want[i]["file"] = address;
                EXPECT_EQ(got[i], want[i]) << address;
            }
        }
    }
}

// The charset of the Content-Type header is honoured: a page in GBK that
// says so only there reads as the file does with --encoding gbk. Without it,
// the bytes are not UTF-8, and the error is the file's.
TEST_F(SiteCommand, TheHeadersCharsetIsHonoured) {
    const std::string with_header = url("bare-gbk.html?type=text/html;%20charset=GBK");
    const Ran fetched = run({"--text", "-k", "关键字", with_header});
    const Ran file = run({"--text", "-k", "关键字", "--encoding", "gbk", "site/bare-gbk.html"});
    EXPECT_EQ(fetched.status, 0) << fetched.err;
    EXPECT_EQ(fetched.out, "有3个字符，关键字出现1次，关键字密度为100%。\n关键字\n");
    EXPECT_EQ(fetched.out, file.out);
    const Ran bare = run({"-k", "关键字", url("bare-gbk.html")});
    const Ran bare_file = run({"-k", "关键字", "site/bare-gbk.html"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err, "quorvel-density: cannot decode " + url("bare-gbk.html") +
                            " as UTF-8: bytes that are not UTF-8 at byte offset 3\n");
    EXPECT_EQ(bare_file.err, "quorvel-density: cannot decode site/bare-gbk.html as UTF-8: bytes that are not UTF-8 at byte offset 3\n");
}

// Each address that fails is one line on standard error naming it and the
// reason; status 2; the inputs around it are still checked, in order.
TEST_F(SiteCommand, FailuresAreOneLineEachAndTheOthersAreStillChecked) {
    // A port nothing listens on.
    std::string closed;
    {
        ScratchFolder empty{"closed"};
        HttpServer gone{empty.path()};
        closed = gone.base() + "/";
    }
    const struct {
        std::string address;
        std::string reason;  // the line is "cannot fetch ADDRESS: " and this
    } cases[] = {
        {url("missing.html"), "HTTP status 404"},
        {url("utf8.html?status=500"), "HTTP status 500"},
        {url("loop/a"), "too many redirects (more than 10)"},
        {url("redirect/11/utf8.html"), "too many redirects (more than 10)"},
        // An answer that never comes while the test runs: however slow the
        // machine, the timeout is the only outcome.
        {url("utf8.html?delay=600000"), "timed out after 1.5 s"},
        {url("big/1000001"), "too large: more than 1 MB"},
        {url("header/4000000"), "response header too large"},
        {closed, "cannot connect to 127.0.0.1 port " + closed.substr(17, closed.size() - 18) + ": connection refused"},
        // Answers that hold no page, whatever they carry.
        {url("utf8.html?status=204"), "HTTP status 204"},
        {url("utf8.html?status=304"), "HTTP status 304"},
        {url("utf8.html?status=300"), "HTTP status 300"},
    };
    std::vector<std::string> args = {"--timeout", "1.5", "--max-size", "1", "-k", "seo", url("big/1000000")};
    std::string want_err;
    for (const auto& c : cases) {
        args.push_back(c.address);
        args.push_back("site/utf8.html");
        want_err += "quorvel-density: cannot fetch " + c.address + ": " + c.reason + "\n";
    }
    const std::string good = "site/utf8.html: 有20个字符，关键字出现2次，关键字密度为30%。\n";
    std::string want_out = url("big/1000000") + ": 有1000000个字符，关键字出现0次，关键字密度为0%。\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) want_out += good;
    for (const std::string jobs : {"1", "4"}) {
        std::vector<std::string> a = args;
        a.insert(a.begin(), {"-j", jobs});
        const Ran r = run(a);
        EXPECT_EQ(r.status, 2) << jobs;
        EXPECT_EQ(r.out, want_out) << jobs;
        EXPECT_EQ(r.err, want_err) << jobs;
    }
}

// A sitemap index leads to its sitemaps and they to their pages, checked in
// their order, as if given one by one; a sitemap that cannot be fetched is
// an error in its place. With a sitemap and no page argument, standard input
// is not read.
TEST_F(SiteCommand, SitemapsAreCheckedPageByPageInTheirOrder) {
    const std::vector<std::string> pages = {url("utf8.html"), url("sample.html"), url("meta-gbk.html?gzip=1")};
    page("pages.xml", "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>" + pages[0] +
                          "</loc></url><url><loc>" + pages[1] + "</loc></url></urlset>");
    page("more.xml", "<urlset><url><loc>" + pages[2] + "</loc></url></urlset>");
    page("index.xml", "<sitemapindex><sitemap><loc>" + url("pages.xml") + "</loc></sitemap><sitemap><loc>" +
                          url("gone.xml") + "</loc></sitemap><sitemap><loc>" + url("more.xml") +
                          "</loc></sitemap></sitemapindex>");
    const Ran one_by_one = run({"-k", "seo", pages[0], pages[1], pages[2]});
    const Ran r = run({"-k", "seo", "--sitemap", url("index.xml")}, "<p>standard input</p>");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, one_by_one.out);
    EXPECT_EQ(r.err, "quorvel-density: cannot fetch sitemap " + url("gone.xml") + ": HTTP status 404\n");
    // A sitemap file, and page arguments around it in their order.
    const Ran file = run({"-k", "seo", pages[2], "--sitemap", "site/pages.xml", "site/utf8.html"});
    EXPECT_EQ(file.status, 0) << file.err;
    const auto got = lines_of(file.out);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].rfind(pages[2] + ": ", 0), 0u);
    EXPECT_EQ(got[1].rfind(pages[0] + ": ", 0), 0u);
    EXPECT_EQ(got[2].rfind(pages[1] + ": ", 0), 0u);
    EXPECT_EQ(got[3].rfind("site/utf8.html: ", 0), 0u);
}

// The sitemaps of an index are fetched with the jobs of the pages, and the
// pages of the first are checked, and written, while a later one is still
// to answer: here it answers only once the test has read the first pages'
// results. One that never answers is an error in its place. Either way the
// output is what the pages give one by one.
TEST_F(SiteCommand, SitemapsAreReadWhilePagesAreChecked) {
    const std::vector<std::string> pages = {url("utf8.html"), url("sample.html"), url("meta-gbk.html")};
    page("first.xml", "<urlset><url><loc>" + pages[0] + "</loc></url><url><loc>" + pages[1] + "</loc></url></urlset>");
    page("last.xml", "<urlset><url><loc>" + pages[2] + "</loc></url></urlset>");
    const auto index = [&](const std::string& second) {
        return "<sitemapindex><sitemap><loc>" + url("first.xml") + "</loc></sitemap><sitemap><loc>" + url(second) +
               "</loc></sitemap><sitemap><loc>" + url("last.xml") + "</loc></sitemap></sitemapindex>";
    };
    page("held.xml", "<urlset/>");
    page("go", "");
    page("index.xml", index("held.xml?after=go"));
    const Ran one_by_one = run({"-k", "seo", pages[0], pages[1], pages[2]});
    ASSERT_EQ(one_by_one.status, 0) << one_by_one.err;
    const auto want = lines_of(one_by_one.out);
    ASSERT_EQ(want.size(), 3u);

    const std::string cmd = "cd " + shell_quote(dir_.string()) + " && " + shell_quote(QUORVEL_DENSITY_EXE) +
                            " -j 4 -k seo --sitemap " + shell_quote(url("index.xml")) + " 2> err";
    FILE* out = ::popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::vector<std::string> got;
    char line[4096];
    while (got.size() < 2 && std::fgets(line, sizeof line, out)) got.emplace_back(line, std::strlen(line) - 1);
    // The first sitemap's pages are out; now the second may answer.
    const std::string release = shell_quote(QUORVEL_PYTHON) +
                                " -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1]).read()' " +
                                shell_quote(url("go")) + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(release.c_str()), 0);
    while (std::fgets(line, sizeof line, out)) got.emplace_back(line, std::strlen(line) - 1);
    const int status = ::pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << quorvel::test::read_file(dir_ / "err");
    EXPECT_EQ(got, want);
    EXPECT_EQ(quorvel::test::read_file(dir_ / "err"), "");

    page("stalled.xml", index("held.xml?after=never"));
    for (const std::string jobs : {"1", "3", "16"}) {
        const Ran r = run({"-j", jobs, "--timeout", "1", "-k", "seo", "--sitemap", url("stalled.xml")});
        EXPECT_EQ(r.status, 2) << jobs;
        EXPECT_EQ(r.out, one_by_one.out) << jobs;
        EXPECT_EQ(r.err, "quorvel-density: cannot fetch sitemap " + url("held.xml?after=never") +
                             ": timed out after 1 s\n")
            << jobs;
    }
}

// -r walks folders: names with spaces and line breaks, links that loop, an
// empty folder, a file that cannot be read among those that can.
TEST_F(SiteCommand, FoldersAreWalkedWithRecursive) {
    page("walk/a page.html", "<p>seo</p>");
    page("walk/new\nline.htm", "<p>seo seo</p>");
    page("walk/sub/b.xhtml", "<p>xseo</p>");
    page("walk/sub/skip.txt", "<p>seo</p>");
    page("walk/secret.html", "<p>seo</p>");
    fs::create_directory_symlink("..", site_ / "walk/sub/loop");
    fs::create_directory(site_ / "walk/empty");
    page("walk/locked/hidden.html", "<p>seo</p>");
    ASSERT_EQ(::chmod((site_ / "walk/secret.html").c_str(), 0), 0);
    ASSERT_EQ(::chmod((site_ / "walk/locked").c_str(), 0), 0);
    // Root reads any file; the command runs without that power here.
    std::vector<std::string> args = {"-r", "-k", "seo", "site/walk"};
    std::string program = QUORVEL_DENSITY_EXE;
    if (::geteuid() == 0) {
        args.insert(args.begin(), {"--bounding-set=-dac_override,-dac_read_search", QUORVEL_DENSITY_EXE});
        program = "setpriv";
    }
    const Ran r = quorvel::test::run_command(dir_, program, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "site/walk/a page.html: 有3个字符，关键字出现1次，关键字密度为100%。\n"
              "'site/walk/new'$'\\n''line.htm': 有6个字符，关键字出现2次，关键字密度为100%。\n"
              "site/walk/sub/b.xhtml: 有4个字符，关键字出现1次，关键字密度为75%。\n");
    EXPECT_EQ(r.err,
              "quorvel-density: cannot read folder site/walk/locked: Permission denied\n"
              "quorvel-density: cannot read site/walk/secret.html: Permission denied\n");
    ASSERT_EQ(::chmod((site_ / "walk/locked").c_str(), 0700), 0);
    // JSON names the file as it is.
    const auto json = json_lines(run({"-r", "--json", "site/walk/new\nline.htm"}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["file"], "site/walk/new\nline.htm");
    // An empty folder has nothing to check; a folder without -r is an
    // error, as it always was.
    const Ran empty = run({"-r", "site/walk/empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out + empty.err, "");
    const Ran flat = run({"site/walk/empty", "site/utf8.html"});
    EXPECT_EQ(flat.status, 2);
    EXPECT_EQ(flat.err, "quorvel-density: cannot read site/walk/empty: Is a directory\n");
}

// -r skips the symbolic links it meets, to folders and to files, as GNU
// grep -r does, so that a link to /proc never walks the machine; -R
// follows them all. A folder named as a link is walked either way.
TEST_F(SiteCommand, RecursiveSkipsLinksAndDereferenceRecursiveFollowsThem) {
    page("links/own.html", "<p>seo</p>");
    page("elsewhere/far.html", "<p>seo seo</p>");
    fs::create_directory_symlink("../elsewhere", site_ / "links/folder");
    fs::create_symlink("../elsewhere/far.html", site_ / "links/file.html");
    fs::create_directory_symlink("links", site_ / "named-link");
    fs::create_directory(site_ / "proc-only");
    fs::create_directory_symlink("/proc", site_ / "proc-only/proc");
    const std::string own = "site/links/own.html: 有3个字符，关键字出现1次，关键字密度为100%。\n";
    const std::string followed = "site/links/file.html: 有6个字符，关键字出现2次，关键字密度为100%。\n"
                                 "site/links/folder/far.html: 有6个字符，关键字出现2次，关键字密度为100%。\n" + own;
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-r", "site/links"}, own},
        {{"--recursive", "site/links"}, own},
        {{"-R", "site/links"}, followed},
        {{"--dereference-recursive", "site/links"}, followed},
        {{"-R", "-r", "site/links"}, followed},
        {{"-r", "--include", "*.none", "site/named-link"},
         "site/named-link/own.html: 有3个字符，关键字出现1次，关键字密度为100%。\n"},
        {{"-r", "site/proc-only"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-k", "seo"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran r = run(args);
        EXPECT_EQ(r.status, 0) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(r.err, "") << c.args[0] << " " << c.args.back();
    }
}

// An address's password is in no output: not in plain results, JSON,
// error lines, budget lines or the HTML report; the user name stays. A
// bidirectional control in an address or a file name is quoted in plain
// output as a line break is, so the line reads as it is.
TEST_F(SiteCommand, AddressesAreShownWithoutTheirPasswordAndControlsQuoted) {
    const std::string port = server_.base().substr(server_.base().rfind(':') + 1);
    const std::string secret = "http://alice:s3cr3t@127.0.0.1:" + port + "/";
    const std::string shown = "http://alice@127.0.0.1:" + port + "/";
    write_file(dir_ / "budget.json", R"({"min_characters": 1000})");
    const Ran plain = run({"-k", "seo", "--budget", "budget.json", "--html", "report.html", secret + "utf8.html",
                           secret + "gone.html"});
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(plain.out, shown + "utf8.html: 有20个字符，关键字出现2次，关键字密度为30%。\n");
    EXPECT_EQ(plain.err, shown + "utf8.html: 20 characters, fewer than 1000\n"
                             "quorvel-density: cannot fetch " + shown + "gone.html: HTTP status 404\n");
    const std::string html = quorvel::test::read_file(dir_ / "report.html");
    EXPECT_EQ(html.find("s3cr3t"), std::string::npos);
    EXPECT_NE(html.find(shown + "utf8.html"), std::string::npos);
    const auto json = json_lines(run({"--json", secret + "utf8.html"}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["file"], shown + "utf8.html");
    // U+202E, RIGHT-TO-LEFT OVERRIDE, in a file name and in an address.
    const std::string rlo = "\u202E";
    page("a" + rlo + "lmth.html", "<p>seo</p>");
    const Ran turned = run({"-k", "seo", "site/a" + rlo + "lmth.html", url("a" + rlo + "lmth.html")});
    EXPECT_EQ(turned.status, 0) << turned.err;
    const std::string result = "'$'\\342\\200\\256''lmth.html': 有3个字符，关键字出现1次，关键字密度为100%。\n";
    EXPECT_EQ(turned.out, "'site/a" + result + "'" + url("a") + result);
}

// Checked in parallel, a few hundred inputs, some of which fail, give
// exactly what one job gives: the same lines in the same order, the same
// errors, the same status. Standard input given twice is read once, by the
// first "-", as with one job.
TEST_F(SiteCommand, ParallelOutputIsTheOutputOfOneJob) {
    std::vector<std::string> args = {"-k", "seo", "-k", "关键字"};
    for (int i = 0; i < 300; ++i) {
        const std::string name = "many/p" + std::to_string(i) + ".html";
        std::string body = "<p>";
        for (int k = 0; k < i % 17; ++k) body += "seo 关键字 ";
        body += std::string(static_cast<std::size_t>(i * 37 % 500), 'x') + "</p>";
        if (i % 50 == 7) body += "\xC3(";          // does not decode
        if (i % 60 == 11) body = "<p>s</p>";       // a refused keyword
        page(name, body);
        args.push_back("site/" + name);
        if (i % 40 == 3) args.push_back("site/many/missing" + std::to_string(i) + ".html");
        if (i % 30 == 5) args.push_back(url(i % 60 == 5 ? "missing.html" : name));
        if (i == 100 || i == 200) args.push_back("-");
        // The whole folder again, walked while the pages are checked.
        if (i == 150) args.insert(args.end(), {"-r", "site/many"});
        if (i == 250) args.insert(args.end(), {"--sitemap", url("many/index.xml")});
    }
    // A sitemap index, one of whose sitemaps is missing, of pages by address.
    std::string index = "<sitemapindex>";
    for (int m = 0; m < 4; ++m) {
        const std::string name = "many/map" + std::to_string(m) + ".xml";
        std::string map = "<urlset>";
        for (int i = m; i < 300; i += 9) map += "<url><loc>" + url("many/p" + std::to_string(i) + ".html") + "</loc></url>";
        if (m != 2) page(name, map + "</urlset>");
        index += "<sitemap><loc>" + url(name) + "</loc></sitemap>";
    }
    page("many/index.xml", index + "</sitemapindex>");
    const std::string input = "<p>seo from standard input</p>";
    std::vector<std::string> one = args;
    one.insert(one.begin(), {"-j", "1"});
    const Ran base = run(one, input);
    EXPECT_EQ(base.status, 2);
    EXPECT_GT(lines_of(base.out).size(), 500u);
    EXPECT_GT(lines_of(base.err).size(), 10u);
    EXPECT_NE(base.out.find("-: 有20个字符"), std::string::npos);
    EXPECT_NE(base.out.find("-: 关键字居然比文章长！"), std::string::npos);
    EXPECT_NE(base.err.find("cannot fetch sitemap " + url("many/map2.xml") + ": HTTP status 404"), std::string::npos);
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"-j", "2"}, {"-j", "7"}, {"--jobs", "64"},
                                                  {"-j", "1024"}, {}, {"--json", "--text", "-j", "3"}}) {
        std::vector<std::string> a = args;
        a.insert(a.begin(), extra.begin(), extra.end());
        const Ran r = run(a, input);
        std::vector<std::string> b = args;
        b.insert(b.begin(), {"-j", "1"});
        if (!extra.empty() && extra[0] == "--json") b.insert(b.begin(), {"--json", "--text"});
        const Ran want = b == one ? base : run(b, input);
        std::string label;
        for (const auto& e : extra) label += e + " ";
        EXPECT_EQ(r.status, want.status) << label;
        EXPECT_TRUE(r.out == want.out) << label;
        EXPECT_EQ(r.err, want.err) << label;
    }
}

// On a terminal, with more than a few inputs, a progress line on standard
// error that is gone at the end; the results on standard output are what
// they are without a terminal. --quiet turns the line off, and so do few
// inputs or an output that is not a terminal.
TEST_F(SiteCommand, ProgressLineOnlyOnATerminal) {
    for (int i = 0; i < 40; ++i) page("progress/p" + std::to_string(i) + ".html", "<p>seo</p>");
    // script(1) gives the command a terminal; standard output goes to a file.
    const auto on_terminal = [&](const std::string& args) {
        const std::string cmd = "cd " + shell_quote(dir_.string()) + " && script -qec " +
                                shell_quote(shell_quote(QUORVEL_DENSITY_EXE) + " " + args + " > out") +
                                " /dev/null < /dev/null > terminal";
        EXPECT_NE(std::system(cmd.c_str()), -1) << args;
        return std::make_pair(quorvel::test::read_file(dir_ / "out"), quorvel::test::read_file(dir_ / "terminal"));
    };
    const std::string erase = "\r\033[K";
    for (const std::string& format : {std::string("-k seo"), std::string("--json -k seo")}) {
        const Ran plain = run({"-r", "site/progress", "-k", "seo"});
        const Ran json = run({"-r", "site/progress", "--json", "-k", "seo"});
        const auto [out, terminal] = on_terminal("-r site/progress " + format);
        EXPECT_EQ(out, format[0] == '-' && format[1] == '-' ? json.out : plain.out) << format;
        // Drawn, then erased as the last thing written.
        EXPECT_NE(terminal.find(erase + "1/40 pages"), std::string::npos) << terminal;
        EXPECT_NE(terminal.find(" pages/s, "), std::string::npos) << terminal;
        ASSERT_GE(terminal.size(), erase.size());
        EXPECT_EQ(terminal.substr(terminal.size() - erase.size()), erase) << terminal;
        EXPECT_EQ(terminal.find("\n"), std::string::npos) << terminal;
    }
    // With a sitemap, the sitemaps read too; with the list in a file, all
    // six pages are found once it is read.
    std::string map = "<urlset>";
    for (int i = 0; i < 6; ++i) map += "<url><loc>" + url("progress/p" + std::to_string(i) + ".html") + "</loc></url>";
    page("progress.xml", map + "</urlset>");
    const auto [mapped, mapped_terminal] = on_terminal("-j 1 -k seo --sitemap site/progress.xml");
    EXPECT_EQ(lines_of(mapped).size(), 6u);
    EXPECT_NE(mapped_terminal.find(erase + "1/6 pages, 1/1 sitemaps, "), std::string::npos) << mapped_terminal;
    EXPECT_EQ(on_terminal("--quiet -r site/progress").second, "");
    EXPECT_EQ(on_terminal("site/progress/p1.html site/progress/p2.html site/progress/p3.html site/progress/p4.html")
                  .second,
              "");
    // An error line starts on a clean line and the progress comes back.
    // The line shows once 5 inputs are found: the folder first.
    const auto [out, terminal] = on_terminal("-j 1 -r site/progress site/missing.html site/progress/p1.html");
    const std::size_t error = terminal.find("quorvel-density: cannot read site/missing.html");
    ASSERT_NE(error, std::string::npos) << terminal;
    EXPECT_EQ(terminal.rfind(erase, error), error - erase.size()) << terminal;
    EXPECT_NE(terminal.find("pages", error), std::string::npos) << terminal;
}

// A budget: every page against every assertion, each failure a line on
// standard error naming the page; status 3 when any failed and nothing
// worse happened.
TEST_F(SiteCommand, BudgetsFailPagesThatLeaveTheirBand) {
    page("b/good.html", "<title>关键字工具</title><meta name=\"description\" content=\"关键字\"><h1>关键字</h1><p>" +
                            std::string(150, 'x') + "</p>");
    page("b/stuffed.html", "<title>关键字</title><h1>x</h1><p>关键字关键字关键字 seo</p>");
    page("b/thin.html", "<p>se</p>");
    const std::string budget = R"({"keywords": ["关键字"], "density": {"min": 2, "max": 8}})";
    const struct {
        const char* name;
        std::string budget;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"within the band", budget, {"site/b/good.html"}, 0, ""},
        {"above the band", budget, {"site/b/stuffed.html"}, 3, "site/b/stuffed.html: 关键字 density 75% above 8%\n"},
        {"below the band, and refused", budget, {"site/b/thin.html", "site/b/good.html"}, 3,
         "site/b/thin.html: 关键字 density not counted (the keyword is longer than the text), below 2%\n"},
        {"below the band", R"({"keywords": ["x"], "density": {"min": 99.5}})", {"site/b/good.html"}, 3,
         "site/b/good.html: x density 93.2% below 99.5%\n"},
        {"the band's ends are within", R"({"keywords": ["x"], "density": {"min": 93.2, "max": 93.2}})",
         {"site/b/good.html"}, 0, ""},
        {"min_characters", R"({"min_characters": 30})", {"site/b/good.html", "site/b/thin.html"}, 3,
         "site/b/thin.html: 2 characters, fewer than 30\n"},
        {"required regions", R"({"keywords": ["关键字"], "require": ["title", "description", "h1", "h2"]})",
         {"site/b/good.html", "site/b/stuffed.html"}, 3,
         "site/b/good.html: 关键字 missing from h2 (the page has none)\n"
         "site/b/stuffed.html: 关键字 missing from description (the page has none)\n"
         "site/b/stuffed.html: 关键字 missing from h1\n"
         "site/b/stuffed.html: 关键字 missing from h2 (the page has none)\n"},
        {"-k keywords are held to it too", R"({"density": {"max": 8}})",
         {"-k", "seo", "-k", "关键字", "site/b/stuffed.html"}, 3,
         "site/b/stuffed.html: seo density 18.8% above 8%\nsite/b/stuffed.html: 关键字 density 75% above 8%\n"},
        {"a page that cannot be read wins", budget, {"site/b/stuffed.html", "site/b/none.html"}, 2,
         "site/b/stuffed.html: 关键字 density 75% above 8%\n"
         "quorvel-density: cannot read site/b/none.html: No such file or directory\n"},
        {"a failed budget wins over a refusal", budget, {"-k", "a very long keyword indeed", "site/b/stuffed.html"}, 3,
         "site/b/stuffed.html: a very long keyword indeed density not counted (the keyword is longer than the "
         "text), below 2%\nsite/b/stuffed.html: 关键字 density 75% above 8%\n"},
        {"a refusal alone is 1", R"({"min_characters": 1})", {"-k", "a very long keyword", "site/b/thin.html"}, 1,
         ""},
    };
    for (const auto& c : cases) {
        write_file(dir_ / "budget.json", c.budget);
        std::vector<std::string> args = {"--budget", "budget.json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran r = run(args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        // Standard output is what it is without a budget, and the budget's
        // keywords are checked after those of -k.
        std::vector<std::string> plain = c.args;
        for (const auto& k : nlohmann::json::parse(c.budget).value("keywords", nlohmann::json::array())) {
            plain.insert(plain.end(), {"-k", k.get<std::string>()});
        }
        EXPECT_EQ(r.out, run(plain).out) << c.name;
    }
    // With --json, each object names its failed assertions; an empty list
    // when all hold.
    write_file(dir_ / "budget.json",
               R"({"keywords": ["关键字"], "density": {"max": 8}, "require": ["h1"], "min_characters": 20})");
    const auto lines = json_lines(run({"--json", "--budget", "budget.json", "-k", "seo",
                                       "site/b/stuffed.html", "site/b/good.html"}).out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["keyword"], "seo");
    EXPECT_EQ(lines[0]["budget"],
              nlohmann::json::parse(R"([{"assertion": "min_characters", "characters": 16, "min": 20,
                                        "message": "16 characters, fewer than 20"},
                                       {"assertion": "density", "keyword": "seo", "density": 18.8, "max": 8,
                                        "message": "seo density 18.8% above 8%"},
                                       {"assertion": "require", "keyword": "seo", "region": "h1",
                                        "message": "seo missing from h1"}])"));
    EXPECT_EQ(lines[1]["keyword"], "关键字");
    EXPECT_EQ(lines[1]["budget"].size(), 3u);
    EXPECT_EQ(lines[2]["budget"].size(), 1u);
    EXPECT_EQ(lines[3]["budget"], nlohmann::json::array());
    // The nine fields come first, unchanged, and "budget" last.
    EXPECT_EQ(std::prev(lines[3].end()).key(), "text");
}

// What cannot be a budget, or an option value that makes no sense, is a
// usage error that says why, before any page is read.
TEST_F(SiteCommand, UsageErrors) {
    const std::string usage = "\nTry 'quorvel-density --help' for more information.\n";
    const struct {
        std::string budget;  // written to budget.json when not empty
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"", {"-j", "0"}, "option '--jobs' needs a whole number from 1 to 1024, not '0'"},
        {"", {"--jobs=x"}, "option '--jobs' needs a whole number from 1 to 1024, not 'x'"},
        {"", {"--timeout", "0"}, "option '--timeout' needs a number of seconds from 0.001 to 86400, not '0'"},
        {"", {"--timeout", "1e3"}, "option '--timeout' needs a number of seconds from 0.001 to 86400, not '1e3'"},
        {"", {"--include", "*.php", "site"}, "option '--include' is for folders, and needs '-r'"},
        {"", {"--quiet=1"}, "option '--quiet' takes no argument"},
        {"", {"--sitemap"}, "option '--sitemap' needs an argument"},
        {"", {"--budget", "none.json"}, "cannot read budget 'none.json': No such file or directory"},
        {"{", {"--budget", "budget.json"},
         "budget 'budget.json': not JSON: [json.exception.parse_error.101] parse error at line 1, column 2: "
         "syntax error while parsing object key - unexpected end of input; expected string literal"},
        {"[]", {"--budget", "budget.json"}, "budget 'budget.json': a budget is a JSON object"},
        {R"({"densty": {}})", {"--budget", "budget.json"},
         "budget 'budget.json': unknown member \"densty\" (a budget has keywords, density, require and "
         "min_characters)"},
        {R"({"density": {"min": 8, "max": 2}})", {"--budget", "budget.json", "-k", "x"},
         "budget 'budget.json': \"density\": \"min\" is above \"max\""},
        {R"({"density": {"low": 1}})", {"--budget", "budget.json", "-k", "x"},
         "budget 'budget.json': \"density\" has \"min\" and \"max\", not \"low\""},
        {R"({"density": {"min": "2"}})", {"--budget", "budget.json", "-k", "x"},
         "budget 'budget.json': \"density\".\"min\" must be a number of percent, 0 or more"},
        {R"({"require": ["h7"]})", {"--budget", "budget.json", "-k", "x"},
         "budget 'budget.json': \"require\" lists \"h7\", not a region (title, description, keywords, h1 … h6, "
         "alt, links, body)"},
        {R"({"keywords": ["", "x"]})", {"--budget", "budget.json"},
         "budget 'budget.json': \"keywords\" must be a list of strings that are not empty"},
        {R"({"min_characters": -1})", {"--budget", "budget.json"},
         "budget 'budget.json': \"min_characters\" must be a whole number, 0 or more"},
        {R"({"density": {"max": 8}})", {"--budget", "budget.json"},
         "budget 'budget.json' asserts about keywords, but names none and none were given with -k"},
    };
    for (const auto& c : cases) {
        if (!c.budget.empty()) write_file(dir_ / "budget.json", c.budget);
        const Ran r = run(c.args, "<p>never read</p>");
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, "quorvel-density: " + c.err + usage);
    }
}

}  // namespace
