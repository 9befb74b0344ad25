// Tests of reading whole sites: the charset of a Content-Type header,
// fetching pages by address from a server of the test's own, walking
// folders, and reading sitemaps.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content_type.h"
#include "encoding.h"
#include "fetch.h"
#include "gzip.h"
#include "http_server.h"
#include "input.h"
#include "sitemap.h"
#include "sniff.h"
#include "test_files.h"
#include "walk.h"

namespace fs = std::filesystem;
using quorvel::input::Found;
using quorvel::input::Links;
using quorvel::test::gzipped;
using quorvel::test::HttpServer;
using quorvel::test::ScratchFolder;
using quorvel::test::write_file;

namespace {

std::vector<std::string> pages_of(const std::vector<Found>& found) {
    std::vector<std::string> v;
    for (const Found& f : found) v.push_back(f.error.empty() ? f.page : "error: " + f.error);
    return v;
}

// The header lines a server sends, and the charset a browser takes from
// them.
TEST(ContentType, CharsetAsBrowsersReadIt) {
    const struct {
        std::vector<std::string> lines;
        std::optional<std::string> charset;
    } cases[] = {
        {{"text/html; charset=GBK"}, "GBK"},
        {{"Text/HTML;Charset=\"gbk\""}, "gbk"},
        {{"text/html; charset=\"g\\bk\"; x=1"}, "gbk"},
        {{"text/html; charset=\"gbk,big5\""}, "gbk,big5"},
        {{"text/html; charset=\"gbk"}, "gbk"},
        {{"text/html; charset="}, std::nullopt},
        {{"text/html; charset"}, std::nullopt},
        {{"text/html; charset=gbk ; x"}, "gbk"},
        {{"text/html;;; charset=big5"}, "big5"},
        {{"text/html; charset=big5; charset=gbk"}, "big5"},
        {{"text/html; chárset=gbk; charset=big5"}, "big5"},
        {{"text/html"}, std::nullopt},
        {{}, std::nullopt},
        {{"charset=gbk"}, std::nullopt},
        {{"text /html; charset=gbk"}, std::nullopt},
        {{"text/ html; charset=gbk"}, std::nullopt},
        {{"/html; charset=gbk"}, std::nullopt},
        // Several types: the last one that parses counts, and a charset
        // carries over to a repeat of the same type without one.
        {{"text/html, text/plain; charset=gbk"}, "gbk"},
        {{"text/plain; charset=gbk, text/html"}, std::nullopt},
        {{"text/html; charset=gbk", "text/html"}, "gbk"},
        {{"text/html; charset=gbk", "TEXT/HTML; x=y"}, "gbk"},
        {{"text/html; charset=gbk", "text/html; charset=big5"}, "big5"},
        {{"text/html; charset=gbk", "*/*"}, "gbk"},
        {{"text/html; charset=gbk", "nonsense"}, "gbk"},
        {{"text/html; charset=gbk", "text/plain"}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& l : c.lines) joined += "[" + l + "]";
        EXPECT_EQ(quorvel::input::content_type_charset(c.lines), c.charset) << joined;
    }
    // Parameters as parsed: names in lower case, values as sent.
    const auto mime = quorvel::input::parse_mime_type(" Text/HTML ; A=\"q\\\"x\" ; b=c d ");
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->essence(), "text/html");
    EXPECT_EQ(mime->parameter("a"), "q\"x");
    EXPECT_EQ(mime->parameter("b"), "c d");
}

// The header's charset comes after a byte-order mark and the encoding the
// user named, and before the page's own declaration; unlike a declaration
// it may name UTF-16.
TEST(EncodingSniffing, HeaderComesAfterMarkAndNamedBeforeDeclaration) {
    using quorvel::input::encoding_for_label;
    const struct {
        const char* name;
        std::string bytes;
        const char* named;
        const char* header;
        const char* encoding;
    } cases[] = {
        {"the header alone", "<p>", nullptr, "gbk", "GBK"},
        {"the header over a declaration", "<meta charset=big5>", nullptr, "gbk", "GBK"},
        {"a named encoding over the header", "<p>", "big5", "gbk", "Big5"},
        {"a mark over the header", "\xEF\xBB\xBF<p>", nullptr, "gbk", "UTF-8"},
        {"UTF-16 from the header is UTF-16", "<\0p\0", nullptr, "utf-16le", "UTF-16LE"},
        {"x-user-defined from the header stays", "<p>", nullptr, "x-user-defined", "x-user-defined"},
        {"no header: the declaration", "<meta charset=big5>", nullptr, nullptr, "Big5"},
    };
    for (const auto& c : cases) {
        const auto s = quorvel::input::sniff_encoding(c.bytes, c.named ? encoding_for_label(c.named) : nullptr,
                                                      c.header ? encoding_for_label(c.header) : nullptr);
        EXPECT_EQ(s.encoding->name, c.encoding) << c.name;
    }
}

class FolderWalk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root_.empty()); }

    void page(const std::string& relative) {
        fs::create_directories((root_ / relative).parent_path());
        write_file(root_ / relative, "<p>x</p>");
    }

    std::vector<std::string> walk(const std::vector<std::string>& include = {}) {
        return pages_of(quorvel::input::walk_folder(root_.string(), include, Links::Skip));
    }

    ScratchFolder scratch_{"walk"};
    fs::path root_ = scratch_.path();
};

TEST_F(FolderWalk, PagesInSortedPathOrderThroughEveryFolder) {
    for (const char* p : {"b.html", "a.htm", "INDEX.HTM", "notes.txt", "style.css", "sub dir/x.xhtml",
                          "sub dir/new\nline.shtml", "sub dir.html", "sub-dir/y.html", "deep/er/and/deeper/z.html",
                          ".hidden/h.html", "index.php"}) {
        page(p);
    }
    fs::create_directory(root_ / "empty");
    const std::string r = root_.string() + "/";
    // Paths sort as bytes: ".hidden" < "INDEX" < "a" …, "sub dir.html" (".")
    // before "sub dir/" ("/") before "sub-dir" ("-" is lower than "/" but
    // " " is lower still).
    EXPECT_EQ(walk(), (std::vector<std::string>{
                          r + ".hidden/h.html", r + "INDEX.HTM", r + "a.htm", r + "b.html",
                          r + "deep/er/and/deeper/z.html", r + "sub dir.html", r + "sub dir/new\nline.shtml",
                          r + "sub dir/x.xhtml", r + "sub-dir/y.html"}));
    // --include adds names, letters compared without regard to case.
    const auto with_php = walk({"*.PHP", "notes.*"});
    EXPECT_NE(std::find(with_php.begin(), with_php.end(), r + "index.php"), with_php.end());
    EXPECT_NE(std::find(with_php.begin(), with_php.end(), r + "notes.txt"), with_php.end());
    EXPECT_EQ(with_php.size(), 11u);
    // A folder given with a slash at its end is joined without a second one.
    EXPECT_EQ(pages_of(quorvel::input::walk_folder(r + "sub dir/", {}, Links::Skip)),
              (std::vector<std::string>{r + "sub dir/new\nline.shtml", r + "sub dir/x.xhtml"}));
}

// Links met on the way: skipped, to folders and files alike (-r), or
// followed without ever looping (-R). A folder given as a link is walked
// either way.
TEST_F(FolderWalk, LinksAreSkippedOrFollowedButNeverLoop) {
    page("site/a.html");
    page("site/sub/b.html");
    page("outside/c.html");
    fs::create_directory_symlink("..", root_ / "site/sub/up");       // a loop
    fs::create_directory_symlink(".", root_ / "site/self");          // a loop
    fs::create_directory_symlink("sub", root_ / "site/also-sub");    // a folder walked under its own name
    fs::create_directory_symlink("../outside", root_ / "site/out");  // a folder only a link reaches
    fs::create_symlink("a.html", root_ / "site/link.html");          // a link to a page
    fs::create_symlink("nowhere.html", root_ / "site/gone.html");    // a link to nowhere
    fs::create_directory_symlink("site", root_ / "via-link");
    const std::string s = (root_ / "site").string();
    const std::string v = (root_ / "via-link").string();
    EXPECT_EQ(pages_of(quorvel::input::walk_folder(s, {}, Links::Skip)),
              (std::vector<std::string>{s + "/a.html", s + "/sub/b.html"}));
    EXPECT_EQ(pages_of(quorvel::input::walk_folder(v, {}, Links::Skip)),
              (std::vector<std::string>{v + "/a.html", v + "/sub/b.html"}));
    EXPECT_EQ(pages_of(quorvel::input::walk_folder(s, {}, Links::Follow)),
              (std::vector<std::string>{s + "/a.html", s + "/gone.html", s + "/link.html", s + "/out/c.html",
                                        s + "/sub/b.html"}));
}

TEST_F(FolderWalk, WhatCannotBeReadIsAnErrorInItsPlace) {
    page("a.html");
    page("z.html");
    ASSERT_EQ(::mkfifo((root_ / "pipe.html").c_str(), 0600), 0);
    const std::string r = root_.string();
    EXPECT_EQ(walk(), (std::vector<std::string>{r + "/a.html", "error: cannot read " + r + "/pipe.html: not a regular file",
                                                r + "/z.html"}));
    EXPECT_EQ(pages_of(quorvel::input::walk_folder(r + "/none", {}, Links::Skip)),
              (std::vector<std::string>{"error: cannot read folder " + r + "/none: No such file or directory"}));
}

TEST(Sitemap, ListsTheLocationsOfUrlsOrSitemapsInOrder) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string ns = " xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"";
    const std::string urlset =
        head + "<urlset" + ns + " xmlns:image=\"http://www.google.com/schemas/sitemap-image/1.1\">\n"
        "<url><loc>\n  http://a.example/one?x=1&amp;y=2 </loc><lastmod>2024-01-01</lastmod></url>\n"
        "<url><priority>1</priority><loc><![CDATA[http://a.example/two]]></loc>"
        "<image:image><image:loc>http://a.example/picture.png</image:loc></image:image></url>\n"
        "<url><lastmod>2024-01-01</lastmod></url>\n"
        "<url><loc>http://a.example/%E5%85%B3</loc></url></urlset>";
    const std::vector<std::string> pages = {"http://a.example/one?x=1&y=2", "http://a.example/two",
                                            "http://a.example/%E5%85%B3"};
    const auto plain = quorvel::input::parse_sitemap(urlset, 64);
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_FALSE(plain.index);
    EXPECT_EQ(plain.locations, pages);
    const auto zipped = quorvel::input::parse_sitemap(gzipped(urlset), 64);
    ASSERT_TRUE(zipped.ok) << zipped.error;
    EXPECT_EQ(zipped.locations, pages);
    // Two gzip members one after the other are one document.
    const auto members = quorvel::input::parse_sitemap(gzipped(urlset.substr(0, 100)) + gzipped(urlset.substr(100)), 64);
    EXPECT_EQ(members.locations, pages) << members.error;

    const auto index = quorvel::input::parse_sitemap(
        head + "<sitemapindex" + ns + "><sitemap><loc>http://a.example/s1.xml</loc></sitemap>"
        "<sitemap><loc>http://a.example/s2.xml.gz</loc></sitemap></sitemapindex>", 64);
    ASSERT_TRUE(index.ok) << index.error;
    EXPECT_TRUE(index.index);
    EXPECT_EQ(index.locations, (std::vector<std::string>{"http://a.example/s1.xml", "http://a.example/s2.xml.gz"}));
}

TEST(Sitemap, WhatIsNotASitemapSaysWhy) {
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE urlset [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
        "<urlset><url><loc>http://a.example/&e;</loc></url></urlset>";
    const struct {
        const char* name;
        std::string bytes;
        std::string error;  // empty: a sitemap
        std::vector<std::string> locations = {};
    } cases[] = {
        {"an HTML page", "<html><body><a href=\"/x\">x</a></body></html>",
         "the root element is <html>, not <urlset> or <sitemapindex>"},
        {"broken XML", "<urlset><url><loc>http://a.example/</url></urlset>",
         "not well-formed XML at line 1: Opening and ending tag mismatch: loc line 1 and url"},
        {"nothing", "", "empty"},
        {"a gzip'd file cut short", gzipped("<urlset></urlset>").substr(0, 12),
         "cannot uncompress: the gzip data ends too soon"},
        {"damaged gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03garbage", 17),
         "cannot uncompress: invalid block type"},
        {"past the size limit once uncompressed",
         gzipped("<urlset>" + std::string(1000001, ' ') + "</urlset>"),
         "too large: more than 1 MB once uncompressed"},
        // Entities of a document type are not expanded, and a billion
        // laughs is refused.
        {"an entity", "<!DOCTYPE urlset [<!ENTITY e \"/etc/passwd\">]><urlset><url><loc>http://a.example&e;</loc></url></urlset>",
         "", {"http://a.example"}},
        {"a billion laughs", laughs, "not well-formed XML at line 1: Detected an entity reference loop"},
        {"bytes the declared encoding cannot read",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><urlset><url><loc>http://a.example/\x81</loc></url></urlset>",
         "not well-formed XML: input conversion failed due to input error, bytes 0x81 0x3C 0x2F 0x6C"},
        {"a message of two lines",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset><url><loc>http://a.example/\x94\x90</loc></url></urlset>",
         "not well-formed XML at line 1: Input is not proper UTF-8, indicate encoding ! Bytes: 0x94 0x90 0x3C 0x2F"},
        {"a declared encoding the bytes belie",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><urlset><url><loc>http://a.example/</loc></url></urlset>",
         "not well-formed XML at line 1: Document labelled UTF-16 but has UTF-8 content"},
        {"an empty list", "<urlset/>", "", {}},
    };
    for (const auto& c : cases) {
        // libxml2 says nothing on standard error: the error says it all.
        ::testing::internal::CaptureStderr();
        const auto map = quorvel::input::parse_sitemap(c.bytes, 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(map.ok, c.error.empty()) << c.name;
        EXPECT_EQ(map.error, c.error) << c.name;
        EXPECT_EQ(map.locations, c.locations) << c.name;
    }
}

class SiteServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        ASSERT_FALSE(server_.base().empty()) << "the test's HTTP server did not start";
    }

    ScratchFolder scratch_{"site"};
    fs::path dir_ = scratch_.path();
    HttpServer server_{dir_};
};

// A sitemap index leads to its sitemaps, gzip'd or not, in order; what
// cannot be read is an error in its place, and the rest is still listed.
TEST_F(SiteServer, SitemapIndexesAreFollowedInOrder) {
    const std::string b = server_.base();
    const auto urlset = [](const std::vector<std::string>& locs) {
        std::string x = "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">";
        for (const auto& l : locs) x += "<url><loc>" + l + "</loc></url>";
        return x + "</urlset>";
    };
    const auto index = [](const std::vector<std::string>& locs) {
        std::string x = "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">";
        for (const auto& l : locs) x += "<sitemap><loc>" + l + "</loc></sitemap>";
        return x + "</sitemapindex>";
    };
    write_file(dir_ / "one.xml", urlset({b + "/a.html", b + "/b.html"}));
    write_file(dir_ / "two.xml.gz", gzipped(urlset({b + "/c.html", "/relative.html", "http://a.example/x\ny\tz"})));
    write_file(dir_ / "nested.xml", index({b + "/deeper.xml", b + "/index.xml"}));
    write_file(dir_ / "deeper.xml", index({b + "/deepest.xml"}));
    write_file(dir_ / "deepest.xml", index({b + "/one.xml"}));
    write_file(dir_ / "index.xml",
               index({b + "/one.xml", b + "/missing.xml", b + "/two.xml.gz", b + "/index.xml", b + "/nested.xml"}));
    quorvel::input::Fetcher fetcher;
    const std::vector<std::string> want = {
        b + "/a.html", b + "/b.html",
        "error: cannot fetch sitemap " + b + "/missing.xml: HTTP status 404",
        b + "/c.html",
        "error: sitemap " + b + "/two.xml.gz lists '/relative.html', which is not an http or https address",
        "error: sitemap " + b + "/two.xml.gz lists 'http://a.example/x\\ny\\tz', which is not an http or https address",
        "error: cannot read sitemap " + b + "/deepest.xml: a sitemap index more than 3 indexes deep"};
    EXPECT_EQ(pages_of(quorvel::input::read_sitemap(b + "/index.xml", {}, fetcher)), want);
    // The same, in the same order, with sitemaps fetched ahead on threads of
    // their own; every sitemap listed is counted as read at the end (twice
    // listed, read once), and the pages and errors as found.
    for (const unsigned ahead : {1u, 2u, 8u}) {
        quorvel::input::SitemapStream stream(b + "/index.xml", {}, fetcher, ahead);
        std::vector<Found> found;
        while (auto f = stream.next()) found.push_back(*f);
        EXPECT_EQ(pages_of(found), want) << ahead;
        EXPECT_EQ(stream.count().listed, 9u) << ahead;
        EXPECT_EQ(stream.count().read, 9u) << ahead;
        EXPECT_EQ(stream.count().found, want.size()) << ahead;
    }
    // The same from a file.
    write_file(dir_ / "local.xml", urlset({b + "/a.html"}));
    EXPECT_EQ(pages_of(quorvel::input::read_sitemap((dir_ / "local.xml").string(), {}, fetcher)),
              (std::vector<std::string>{b + "/a.html"}));
}

// The sitemaps of an index are fetched at once: the first answers only once
// the second has been asked for. Read one after the other, the first times
// out waiting.
TEST_F(SiteServer, SitemapsOfAnIndexAreFetchedAhead) {
    const std::string b = server_.base();
    write_file(dir_ / "first.xml", "<urlset><url><loc>" + b + "/a.html</loc></url></urlset>");
    // Two indexes, so that the second sitemap of each is asked for by one
    // reading alone.
    for (const std::string second : {"second.xml", "third.xml"}) {
        write_file(dir_ / second, "<urlset><url><loc>" + b + "/b.html</loc></url></urlset>");
        write_file(dir_ / ("index-" + second), "<sitemapindex><sitemap><loc>" + b + "/first.xml?after=" + second +
                                                   "</loc></sitemap><sitemap><loc>" + b + "/" + second +
                                                   "</loc></sitemap></sitemapindex>");
    }
    quorvel::input::FetchOptions options;
    options.timeout_seconds = 1;
    quorvel::input::Fetcher fetcher;
    std::vector<Found> found;
    quorvel::input::SitemapStream ahead(b + "/index-second.xml", options, fetcher, 1);
    while (auto f = ahead.next()) found.push_back(*f);
    EXPECT_EQ(pages_of(found), (std::vector<std::string>{b + "/a.html", b + "/b.html"}));
    EXPECT_EQ(pages_of(quorvel::input::read_sitemap(b + "/index-third.xml", options, fetcher)),
              (std::vector<std::string>{
                  "error: cannot fetch sitemap " + b + "/first.xml?after=third.xml: timed out after 1 s",
                  b + "/b.html"}));
}

// What a fetch sends and gives back, beyond the page: the User-Agent, the
// Content-Type lines of the last answer, a body uncompressed.
TEST_F(SiteServer, FetchSendsItsNameAndKeepsTheHeader) {
    write_file(dir_ / "page.html", "<p>关键字</p>");
    const auto agent = quorvel::input::fetch(server_.url("agent"), {});
    ASSERT_TRUE(agent.ok) << agent.error;
    EXPECT_EQ(agent.body, "Quorvel/" QUORVEL_VERSION);
    const auto typed = quorvel::input::fetch(
        server_.url("redirect/2/page.html?gzip=1&type=text/html;charset=gbk&type=text/html"), {});
    ASSERT_TRUE(typed.ok) << typed.error;
    EXPECT_EQ(typed.body, "<p>关键字</p>");
    EXPECT_EQ(typed.content_type, (std::vector<std::string>{"text/html;charset=gbk", "text/html"}));
    // An address that is not http or https is refused, even by a redirect.
    EXPECT_FALSE(quorvel::input::fetch("file:///etc/passwd", {}).ok);
}

// A page by address, as the window will load a dropped link: decoded in the
// header's charset, with the encoding it was decoded from, or an error that
// names the address and says why; from several threads at once.
TEST_F(SiteServer, PagesByAddressFromAnyThread) {
    write_file(dir_ / "gbk.html", "<p>\xB9\xD8\xBC\xFC\xD7\xD6</p>");
    std::vector<quorvel::input::Page> pages(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < pages.size(); ++t) {
        threads.emplace_back([&, t] {
            const std::string path = t % 2 == 0 ? "gbk.html?type=text/html;charset=gb2312" : "gone.html";
            pages[t] = quorvel::input::load_address(server_.url(path), {});
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t t = 0; t < pages.size(); ++t) {
        if (t % 2 == 0) {
            ASSERT_TRUE(pages[t].ok) << pages[t].error;
            EXPECT_EQ(pages[t].text, "<p>关键字</p>");
            EXPECT_EQ(pages[t].encoding->name, "GBK");
        } else {
            EXPECT_FALSE(pages[t].ok);
            EXPECT_EQ(pages[t].error, "cannot fetch " + server_.url("gone.html") + ": HTTP status 404");
        }
    }
}

// Every way a fetch fails that a user meets, in the program's own words,
// the same from run to run, with its kind and libcurl's code; and what is
// a page: a 2xx with content, an empty 200 included.
TEST_F(SiteServer, FetchErrorsInTheProgramsOwnWords) {
    using quorvel::input::FetchError;
    write_file(dir_ / "page.html", "<p>x</p>");
    write_file(dir_ / "empty.html", "");
    // A port nothing listens on.
    std::string closed_port;
    {
        ScratchFolder empty{"closed"};
        HttpServer gone{empty.path()};
        closed_port = gone.base().substr(gone.base().rfind(':') + 1);
    }
    const struct {
        std::string address;
        FetchError kind;
        int curl_code;
        std::string error;  // empty: a page
    } cases[] = {
        {server_.url("page.html?status=201"), FetchError::None, CURLE_OK, ""},
        {server_.url("empty.html"), FetchError::None, CURLE_OK, ""},
        {server_.url("page.html?status=204"), FetchError::HttpStatus, CURLE_OK, "HTTP status 204"},
        {server_.url("page.html?status=205"), FetchError::HttpStatus, CURLE_OK, "HTTP status 205"},
        {server_.url("page.html?status=304"), FetchError::HttpStatus, CURLE_OK, "HTTP status 304"},
        {server_.url("page.html?status=300"), FetchError::HttpStatus, CURLE_OK, "HTTP status 300"},
        {server_.url("gone.html"), FetchError::HttpStatus, CURLE_HTTP_RETURNED_ERROR, "HTTP status 404"},
        {server_.url("loop/a"), FetchError::TooManyRedirects, CURLE_TOO_MANY_REDIRECTS,
         "too many redirects (more than 10)"},
        {server_.url("big/1000001"), FetchError::TooLarge, CURLE_WRITE_ERROR, "too large: more than 1 MB"},
        {server_.url("header/4000000"), FetchError::HeaderTooLarge, CURLE_OUT_OF_MEMORY,
         "response header too large"},
        {server_.url("close"), FetchError::NothingReceived, CURLE_GOT_NOTHING,
         "127.0.0.1 port " + server_.base().substr(server_.base().rfind(':') + 1) +
             " closed the connection without an answer"},
        {"http://127.0.0.1:" + closed_port + "/", FetchError::Connect, CURLE_COULDNT_CONNECT,
         "cannot connect to 127.0.0.1 port " + closed_port + ": connection refused"},
        {"http://nowhere.invalid/", FetchError::Resolve, CURLE_COULDNT_RESOLVE_HOST,
         "cannot resolve host nowhere.invalid"},
        {"file:///etc/passwd", FetchError::ProtocolNotAllowed, CURLE_UNSUPPORTED_PROTOCOL,
         "protocol file not allowed (only http and https)"},
        {server_.url("x?location=ftp://a.example/x"), FetchError::ProtocolNotAllowed, CURLE_UNSUPPORTED_PROTOCOL,
         "redirect to protocol ftp not allowed (only http and https)"},
        {server_.url("x?location=file:///etc/passwd"), FetchError::ProtocolNotAllowed, CURLE_UNSUPPORTED_PROTOCOL,
         "redirect to protocol file not allowed (only http and https)"},
        {server_.url("x?location=x-y://a.example/"), FetchError::ProtocolNotAllowed, CURLE_UNSUPPORTED_PROTOCOL,
         "redirect to a protocol not allowed (only http and https)"},
        {"http://127.0.0.1:99999/", FetchError::BadAddress, CURLE_URL_MALFORMAT, "not a valid address"},
        {server_.url("x?location=http://[zz/"), FetchError::BadAddress, CURLE_URL_MALFORMAT,
         "redirect to an address that is not valid"},
        {"http://[zz/", FetchError::BadAddress, CURLE_URL_MALFORMAT, "not a valid address"},
    };
    quorvel::input::FetchOptions options;
    options.max_size_mb = 1;
    quorvel::input::Fetcher fetcher;
    for (const auto& c : cases) {
        const auto fetched = fetcher.fetch(c.address, options);
        EXPECT_EQ(fetched.ok, c.error.empty()) << c.address;
        EXPECT_EQ(fetched.kind, c.kind) << c.address;
        EXPECT_EQ(fetched.curl_code, c.curl_code) << c.address;
        EXPECT_EQ(fetched.error, c.error) << c.address;
        if (!fetched.ok) {
            EXPECT_EQ(fetched.body, "") << c.address;
        }
    }
    EXPECT_EQ(fetcher.fetch(server_.url("page.html?status=201"), options).body, "<p>x</p>");
}

// TLS certificates are verified: a server whose certificate no authority
// signed is not trusted.
TEST_F(SiteServer, CertificatesAreVerified) {
    write_file(dir_ / "page.html", "<p>x</p>");
    const std::string cert = (dir_ / "cert.pem").string();
    const std::string key = (dir_ / "key.pem").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                             "' 2> /dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl, from Debian's package openssl";
    HttpServer tls(dir_, 0, cert, key);
    ASSERT_FALSE(tls.base().empty());
    const auto fetched = quorvel::input::fetch(tls.url("page.html"), {});
    EXPECT_FALSE(fetched.ok);
    EXPECT_EQ(fetched.kind, quorvel::input::FetchError::Certificate);
    EXPECT_EQ(fetched.error, "untrusted TLS certificate from 127.0.0.1: self-signed");
}

// An address is shown without its password, and otherwise as given.
TEST(ShownAddress, WithoutItsPassword) {
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"http://alice:secret@example.test/a?b=c#d", "http://alice@example.test/a?b=c#d"},
        {"HTTPS://alice:secret@Example.Test:8443", "https://alice@Example.Test:8443/"},
        {"http://:secret@example.test/", "http://@example.test/"},
        // No password: as given, byte for byte.
        {"http://alice@example.test/", "http://alice@example.test/"},
        {"HTTP://Example.Test", "HTTP://Example.Test"},
        {"http://example.test/a b?x=%zz", "http://example.test/a b?x=%zz"},
        {"site/page.html", "site/page.html"},
        // What libcurl cannot read loses all before its last "@".
        {"http://alice:secret@example.test:99999/x@y", "http://example.test:99999/x@y"},
        {"http://alice:secret@[zz/", "http://[zz/"},
        {"http://alice:secret@a:b@example.test/", "http://example.test/"},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvel::input::shown_address(c.given), c.shown) << c.given;
}

}  // namespace
