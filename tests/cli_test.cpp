// Tests of the command line: the quorvel-density command run as a user runs
// it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "test_files.h"

namespace fs = std::filesystem;
using quorvel::test::kShadowMemory;
using quorvel::test::Ran;
using quorvel::test::read_file;
using quorvel::test::shell_quote;
using quorvel::test::ScratchFolder;
using quorvel::test::write_file;

namespace {


class DensityCommand : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    fs::path file(const std::string& name, const std::string& bytes) {
        write_file(dir_ / name, bytes);
        return dir_ / name;
    }

    // Runs the command with the given arguments and standard input, from the
    // test's own folder so that relative file names work.
    Ran run(const std::vector<std::string>& args, const std::string& input = "") {
        write_file(dir_ / "stdin", input);
        return run_in_shell("", args, "< stdin");
    }

    // Runs the command after `setup` in the same shell, with standard input
    // as `stdin_redirection` says. The arguments are UTF-8, and so is the
    // locale, unless `setup` says otherwise.
    Ran run_in_shell(const std::string& setup, const std::vector<std::string>& args,
                     const std::string& stdin_redirection) {
        return quorvel::test::run_in_shell(dir_, "export LC_ALL=C.UTF-8 && " + setup, QUORVEL_DENSITY_EXE, args,
                                           stdin_redirection);
    }

    // The name as `ls --quoting-style=shell-escape` writes it, the style GNU
    // ls uses on a terminal.
    std::string ls_quoted(const std::string& name) {
        const std::string cmd = "cd " + shell_quote(dir_.string()) +
                                " && LC_ALL=C.UTF-8 ls -d --quoting-style=shell-escape -- " + shell_quote(name);
        std::string out;
        if (FILE* f = ::popen(cmd.c_str(), "r")) {
            char buf[256];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
            ::pclose(f);
        }
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    ScratchFolder scratch_{"cli"};
    fs::path dir_ = scratch_.path();
};

// The examples a user of the tool meets, through the command's plain output.
TEST_F(DensityCommand, PlainOutputGivesTheMessageAndTheCleanedText) {
    const struct {
        std::string source;
        std::string keyword;
        std::string message;
        std::string text;  // empty and no text line when refused
        int status;
    } cases[] = {
        {"aaaa", "aa", "有4个字符，关键字出现3次，关键字密度为150%。", "aaaa", 0},
        {"", "", "有0个字符", "", 0},
        {"", "a", "关键字居然比文章长！", "", 1},
        {"abc", "   ", "有3个字符", "abc", 0},
        {"ABCabc", "abc", "有6个字符，关键字出现2次，关键字密度为100%。", "ABCabc", 0},
        {"<meta name=\"keywords\" content=\"seo tool\">\r\n<meta name=\"description\" content=\"about seo\">\r\n"
         "<p>SEO is seo</p><script>var a = 1;</script><% Response.Write(\"x\") %>",
         "seo", "有23个字符，关键字出现4次，关键字密度为52.2%。", "seotoolaboutseoSEOisseo", 0},
        {"<SCRIPT>abc</SCRIPT>def", "", "有3个字符", "def", 0},
        {"x<script>abc", "", "有1个字符", "x", 0},
        {"a<%>b", "", "有2个字符", "ab", 0},
        {"x<y z", "", "有1个字符", "x", 0},
        {"&lt;b&gt;bold&nbsp;x", "", "有6个字符", "bboldx", 0},
        {"<meta name=\"description\" content=\"abc\"/>", "", "有4个字符", "abc/", 0},
        {"b" + std::string(75, 'x') + "bbb", "b", "有79个字符，关键字出现4次，关键字密度为5.1%。",
         "b" + std::string(75, 'x') + "bbb", 0},
        {"<p>关键字密度，关键字</p>", "关键字", "有9个字符，关键字出现2次，关键字密度为66.7%。", "关键字密度，关键字", 0},
        {"seo tool and seotool", "seo tool", "有17个字符，关键字出现2次，关键字密度为82.4%。", "seotoolandseotool",
         0},
    };
    for (const auto& c : cases) {
        const Ran r = run({"-k", c.keyword, "--text"}, c.source);
        EXPECT_EQ(r.status, c.status) << c.source;
        const std::string expected = c.message + "\n" + (c.status == 1 ? "" : c.text + "\n");
        EXPECT_EQ(r.out, expected) << c.source;
        EXPECT_EQ(r.err, "") << c.source;
    }
}

TEST_F(DensityCommand, ResultsGoFileByFileThenKeywordByKeyword) {
    const auto one = file("one.html", "<p>seo seo</p>");
    const auto two = file("two.html", "<b>中文seo</b>");
    const Ran r = run({"-k", "seo", "one.html", "-k", "中", "two.html"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "one.html: 有6个字符，关键字出现2次，关键字密度为100%。\n"
              "one.html: 有6个字符，关键字出现0次，关键字密度为0%。\n"
              "two.html: 有5个字符，关键字出现1次，关键字密度为60%。\n"
              "two.html: 有5个字符，关键字出现1次，关键字密度为20%。\n");
}

// A file name that holds a line break or another control character would
// break the one line a plain result takes: it is quoted as GNU ls quotes it
// for a terminal. Other names are written as they are, as before.
TEST_F(DensityCommand, PlainOutputQuotesFileNamesWithControlCharactersAsLsDoes) {
    file("other.html", "<p>x</p>");
    const std::string names[] = {"a\nb", "a\n", "\nb", "a'\nb", "\n'", "a\tb c", "x\x1By", "two\n\nnew",
                                 "q\x7F", "a\\b\r"};
    for (const std::string& name : names) {
        file(name, "<p>x</p>");
        std::string quoted = ls_quoted(name);
        ASSERT_FALSE(quoted.empty()) << "ls cannot list " << name;
        EXPECT_EQ(quoted.find('\n'), std::string::npos) << quoted;
        const Ran r = run({name, "other.html"});
        EXPECT_EQ(r.out, quoted + ": 有1个字符\nother.html: 有1个字符\n") << quoted;
        fs::remove(dir_ / name);
    }
    for (const std::string name : {"sp ace.html", "it's.html", "关键字.html", "*?$.html"}) {
        file(name, "<p>x</p>");
        EXPECT_EQ(run({name, "other.html"}).out, name + ": 有1个字符\nother.html: 有1个字符\n");
    }
    // JSON escapes the name as JSON does.
    file("a\nb", "<p>x</p>");
    const Ran json = run({"--json", "a\nb"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["file"], "a\nb");
}

TEST_F(DensityCommand, JsonLinesReadBackWithEveryField) {
    file("page.html", "<meta name=\"keywords\" content=\"a\\b\"><p>\"ab\" AB</p>\t<p>x</p>");
    const Ran r = run({"--json", "-k", "ab", "-k", "", "-k", "abcdefghijklmnop", "page.html", "-"}, "zab");
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::vector<nlohmann::json> got;
    for (std::string line; std::getline(lines, line);) got.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(got.size(), 6u);
    const std::vector<std::string> fields = {"file",    "keyword", "refused", "characters", "occurrences",
                                             "density", "message", "caption", "text"};
    for (const auto& j : got) {
        std::vector<std::string> keys;
        for (const auto& item : j.items()) keys.push_back(item.key());
        EXPECT_EQ(keys.size(), fields.size());
        for (const auto& f : fields) EXPECT_TRUE(j.contains(f)) << f;
    }
    // The meta content comes first, quotes and spaces are gone, a backslash stays.
    EXPECT_EQ(got[0]["file"], "page.html");
    EXPECT_EQ(got[0]["keyword"], "ab");
    EXPECT_EQ(got[0]["text"], "a\\babABx");
    EXPECT_EQ(got[0]["characters"], 8);
    EXPECT_EQ(got[0]["occurrences"], 2);
    EXPECT_EQ(got[0]["density"], 50);
    EXPECT_EQ(got[0]["refused"], false);
    EXPECT_EQ(got[0]["caption"], "字符计算");
    // No keyword: nothing counted.
    EXPECT_EQ(got[1]["occurrences"], nullptr);
    EXPECT_EQ(got[1]["density"], nullptr);
    EXPECT_EQ(got[1]["message"], "有8个字符");
    EXPECT_EQ(got[1]["caption"], "Tesmarin字符计算");
    // Refused: no counts and no text.
    EXPECT_EQ(got[2]["refused"], true);
    EXPECT_EQ(got[2]["characters"], 8);
    EXPECT_EQ(got[2]["occurrences"], nullptr);
    EXPECT_EQ(got[2]["text"], nullptr);
    EXPECT_EQ(got[2]["message"], "关键字居然比文章长！");
    EXPECT_EQ(got[2]["caption"], "不作计算");
    // Standard input, named "-"; a density with a decimal part.
    EXPECT_EQ(got[3]["file"], "-");
    EXPECT_EQ(got[3]["text"], "zab");
    EXPECT_EQ(got[3]["occurrences"], 1);
    EXPECT_DOUBLE_EQ(got[3]["density"].get<double>(), 66.7);
}

TEST_F(DensityCommand, DeclaredAndOverriddenEncodings) {
    // "关键字" in GBK, in a page that says so, and the same page told apart
    // by --encoding.
    const std::string gbk_kw = "\xB9\xD8\xBC\xFC\xD7\xD6";
    file("gbk.html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + gbk_kw);
    file("plain.html", gbk_kw);
    file("big5.html", "<meta charset=big5>\xC3\xF6\xC1\xE4\xA6\x72");
    const Ran r = run({"-k", "关键字", "--text", "gbk.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "有3个字符，关键字出现1次，关键字密度为100%。\n关键字\n");
    const Ran b = run({"--text", "big5.html"});
    EXPECT_EQ(b.out, "有3个字符\n關鍵字\n");
    const Ran o = run({"--encoding", "gbk", "--text", "plain.html"});
    EXPECT_EQ(o.out, "有3个字符\n关键字\n");
    const Ran bad = run({"--encoding", "utf-8", "plain.html"});
    EXPECT_EQ(bad.status, 2);
    // A byte-order mark wins over --encoding, as it does in browsers.
    file("utf16le.html", std::string("\xFF\xFE\x73\x51\x2e\x95\x57\x5b", 8));
    const Ran bom = run({"--encoding", "latin1", "-k", "关键字", "--text", "utf16le.html"});
    EXPECT_EQ(bom.status, 0) << bom.err;
    EXPECT_EQ(bom.out, "有3个字符，关键字出现1次，关键字密度为100%。\n关键字\n");
}

TEST_F(DensityCommand, BadInputsAreReportedAndTheOthersStillRun) {
    file("good.html", "<p>ok</p>");
    file("bad.html", "<p>ok</p>\xC3(");
    const Ran r = run({"missing.html", "good.html", "bad.html", "-"}, "stdin text");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "good.html: 有2个字符\n-: 有9个字符\n");
    EXPECT_NE(r.err.find("missing.html"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.html"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("byte offset 9"), std::string::npos) << r.err;
}

// An input that cannot be read costs only its own result: the others are
// still checked, and a line on standard error names it and says why.
TEST_F(DensityCommand, AnInputThatCannotBeReadCostsOnlyItsOwnResult) {
    file("small.html", "<p>hello world</p>");
    file("limit.html", std::string(1000000, 'o'));
    file("over.html", std::string(1000001, 'o'));
    const std::string small = "有10个字符，关键字出现2次，关键字密度为20%。\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string stdin_redirection;
        std::string out;
        std::string err;
    } cases[] = {
        {"an endless input against --max-size", {"--max-size", "1", "-k", "o", "small.html", "/dev/zero", "small.html"},
         "< /dev/null", "small.html: " + small + "small.html: " + small,
         "quorvel-density: cannot read /dev/zero: too large: more than 1 MB\n"},
        {"a file over --max-size", {"--max-size", "1", "-k", "o", "over.html", "limit.html"},
         "< /dev/null", "limit.html: 有1000000个字符，关键字出现1000000次，关键字密度为100%。\n",
         "quorvel-density: cannot read over.html: too large: more than 1 MB\n"},
        {"standard input over --max-size", {"--max-size", "1", "-k", "o", "-"}, "< over.html", "",
         "quorvel-density: cannot read standard input: too large: more than 1 MB\n"},
        {"standard input closed", {"-k", "o", "small.html", "-", "small.html"}, "<&-",
         "small.html: " + small + "small.html: " + small,
         "quorvel-density: cannot read standard input: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        const Ran r = run_in_shell("", c.args, c.stdin_redirection);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

// Memory running out on an endless input is reported like any input that
// cannot be read. AddressSanitizer's allocator ends the program instead of
// failing an allocation, and the address-space limit cannot hold its shadow
// memory, nor ThreadSanitizer's, so this runs only without them.
TEST_F(DensityCommand, RunningOutOfMemoryCostsOnlyThatInput) {
    if (kShadowMemory) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    file("small.html", "<p>hello world</p>");
    const Ran r = run_in_shell("ulimit -v 1000000 && ", {"-k", "o", "small.html", "/dev/zero", "small.html"},
                               "< /dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "small.html: 有10个字符，关键字出现2次，关键字密度为20%。\n"
              "small.html: 有10个字符，关键字出现2次，关键字密度为20%。\n");
    EXPECT_EQ(r.err, "quorvel-density: cannot check /dev/zero: out of memory\n");
}

// Keywords are read in the locale's character set, as a terminal in that
// locale types them; ASCII, the C locale's, is read as UTF-8, as before.
// A keyword that does not decode is a usage error naming its bytes.
TEST_F(DensityCommand, KeywordsAreReadInTheLocalesCharacterSet) {
    // A GBK locale of the test's own, beside the system's.
    const fs::path locales = dir_ / "locales";
    fs::create_directory(locales);
    ASSERT_EQ(std::system(("localedef -i zh_CN -f GBK " + shell_quote((locales / "zh_CN.GBK").string())).c_str()), 0)
        << "localedef, from Debian's package locales";
    const std::string gbk = "LOCPATH=" + shell_quote(locales.string()) + " LC_ALL=zh_CN.GBK ";
    file("page.html", "<p>关键字</p>");
    const std::string gbk_keyword = "\xB9\xD8\xBC\xFC\xD7\xD6";
    const std::string found = "有3个字符，关键字出现1次，关键字密度为100%。\n";
    const std::string usage = "\nTry 'quorvel-density --help' for more information.\n";
    const struct {
        const char* name;
        std::string setup;
        std::string keyword;
        std::string out;
        std::string err;
    } cases[] = {
        {"GBK keyword in a GBK locale", gbk, gbk_keyword, found, ""},
        {"UTF-8 keyword in a UTF-8 locale", "", "关键字", found, ""},
        {"UTF-8 keyword in the C locale", "LC_ALL=C ", "关键字", found, ""},
        {"GBK keyword in a UTF-8 locale", "", gbk_keyword, "",
         "quorvel-density: the keyword with the bytes B9 D8 BC FC D7 D6 does not decode as UTF-8 (the locale's "
         "character set is UTF-8)" + usage},
        {"GBK keyword in the C locale", "LC_ALL=C ", gbk_keyword, "",
         "quorvel-density: the keyword with the bytes B9 D8 BC FC D7 D6 does not decode as UTF-8 (the locale's "
         "character set is ANSI_X3.4-1968)" + usage},
        {"a lead byte alone in a GBK locale", gbk, "\xB9", "",
         "quorvel-density: the keyword with the bytes B9 does not decode as GBK (the locale's character set is "
         "GBK)" + usage},
    };
    for (const auto& c : cases) {
        const Ran r = run_in_shell(c.setup, {"-k", c.keyword, "page.html"}, "< /dev/null");
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 2) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
    // The JSON gives the keyword as the user typed it, in UTF-8.
    const Ran json = run_in_shell(gbk, {"--json", "-k", gbk_keyword, "page.html"}, "< /dev/null");
    EXPECT_EQ(nlohmann::json::parse(json.out)["keyword"], "关键字") << json.out << json.err;
}

TEST_F(DensityCommand, ExitStatuses) {
    file("page.html", "abc");
    const struct {
        std::vector<std::string> args;
        int status;
        bool says_something_on_stderr;
    } cases[] = {
        {{"page.html"}, 0, false},
        {{"-k", "abc", "page.html"}, 0, false},
        {{"-k", "abcd", "page.html"}, 1, false},
        {{"-k", "abcd", "-k", "a", "page.html"}, 1, false},
        {{"-k", "abcd", "page.html", "missing.html"}, 2, true},
        {{"--help"}, 0, false},
        {{"--version"}, 0, false},
        {{"--bogus"}, 2, true},
        {{"-q"}, 2, true},
        {{"-k"}, 2, true},
        {{"--keyword"}, 2, true},
        {{"--json=yes"}, 2, true},
        {{"--encoding", "klingon", "page.html"}, 2, true},
        {{"--encoding", "hz-gb-2312", "page.html"}, 2, true},
        {{"--max-size", "1", "page.html"}, 0, false},
        {{"--max-size", "0", "page.html"}, 2, true},
        {{"--max-size", "-1", "page.html"}, 2, true},
        {{"--max-size", "1.5", "page.html"}, 2, true},
        {{"--max-size", "", "page.html"}, 2, true},
        {{"--max-size", "99999999999999999999", "page.html"}, 2, true},
        {{"page.html", "."}, 2, true},
    };
    for (const auto& c : cases) {
        const Ran r = run(c.args, "");
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, c.status) << joined;
        EXPECT_EQ(!r.err.empty(), c.says_something_on_stderr) << joined << ": " << r.err;
    }
    EXPECT_NE(run({"--help"}).out.find("Usage: quorvel-density"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out.rfind("quorvel-density ", 0), 0u);
    // Usage errors name the option as it was written.
    EXPECT_EQ(run({"-q"}).err.rfind("quorvel-density: unknown option '-q'\n", 0), 0u);
    EXPECT_EQ(run({"--keyword"}).err.rfind("quorvel-density: option '--keyword' needs an argument\n", 0), 0u);
    EXPECT_EQ(run({"--json=yes"}).err.rfind("quorvel-density: option '--json' takes no argument\n", 0), 0u);
    EXPECT_EQ(run({"--max-size", "5M"}).err.rfind(
                  "quorvel-density: option '--max-size' needs a whole number of megabytes, not '5M'\n", 0),
              0u);
    EXPECT_EQ(run({"--encoding", "HZ-GB-2312", "page.html"})
                  .err.rfind("quorvel-density: the encoding 'HZ-GB-2312' cannot be decoded (browsers show no text for "
                             "it)\n",
                             0),
              0u);
}

}  // namespace
