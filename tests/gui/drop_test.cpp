// Pages dropped onto the main window, in this process with the real page
// view: a drag from a window of the test's own to the page view, made with
// the X display's pointer, carries files and links as a file manager and a
// browser give them, or a text as an editor gives it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Unit1.h"
#include "http_server.h"
#include "listener.h"
#include "test_files.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace quorvel::test;

// Runs a shell command line (of xdotool's) while the main loop goes on, and
// waits for it to end.
bool run_script(const std::string& script) {
    const gchar* argv[] = {"sh", "-c", script.c_str(), nullptr};
    GPid pid = 0;
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid, nullptr)) {
        return false;
    }
    bool exited = false;
    g_child_watch_add(pid, +[](GPid p, gint, gpointer done) {
        g_spawn_close_pid(p);
        *static_cast<bool*>(done) = true;
    }, &exited);
    return run_until([&] { return exited; });
}

// A window at the top left corner of the screen that drags start from: of
// a list of addresses (text/uri-list), or of a text.
class DragSource {
public:
    DragSource() {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 60, 60);
        gtk_window_move(GTK_WINDOW(window_), 0, 0);
        box_ = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window_), box_);
        gtk_drag_source_set(box_, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
        g_signal_connect(box_, "drag-data-get",
                         G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer self) {
                             const auto* source = static_cast<DragSource*>(self);
                             if (source->text_) {
                                 gtk_selection_data_set_text(data, source->items_.front().c_str(), -1);
                                 return;
                             }
                             std::vector<gchar*> list;
                             for (const auto& u : source->items_) list.push_back(const_cast<gchar*>(u.c_str()));
                             list.push_back(nullptr);
                             gtk_selection_data_set_uris(data, list.data());
                         }),
                         this);
        g_signal_connect(box_, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer self) {
                             static_cast<DragSource*>(self)->ended_ = true;
                         }),
                         this);
        gtk_widget_show_all(window_);
        run_until([&] { return gtk_widget_get_mapped(window_); });
    }
    ~DragSource() { gtk_widget_destroy(window_); }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // Drags `uris` with the pointer from this window to the point (x, y) of
    // the screen and drops them there.
    bool drag_to(std::vector<std::string> uris, int x, int y) {
        g_autoptr(GtkTargetList) targets = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add_uri_targets(targets, 0);
        gtk_drag_source_set_target_list(box_, targets);
        text_ = false;
        items_ = std::move(uris);
        return drag(x, y);
    }
    // The same with a text, offered in each of the forms of text.
    bool drag_text_to(std::string text, int x, int y) {
        g_autoptr(GtkTargetList) targets = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add_text_targets(targets, 0);
        gtk_drag_source_set_target_list(box_, targets);
        text_ = true;
        items_ = {std::move(text)};
        return drag(x, y);
    }

private:
    bool drag(int x, int y) {
        ended_ = false;
        const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
        const std::string script = "xdotool mousemove --sync 30 30 mousedown 1 sleep 0.1 mousemove --sync 40 40 "
                                   "sleep 0.1 mousemove --sync " + at(x, y) + " sleep 0.3 mousemove --sync " +
                                   at(x + 3, y + 3) + " sleep 0.3 mousemove --sync " + at(x + 6, y + 6) +
                                   " sleep 0.3 mouseup 1";
        return run_script(script) && run_until([&] { return ended_; });
    }

    GtkWidget* window_ = nullptr;
    GtkWidget* box_ = nullptr;
    bool text_ = false;
    std::vector<std::string> items_;
    bool ended_ = false;
};

std::string uri_of(const fs::path& path) {
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    return uri;
}

class Drops : public WindowTest {
protected:
    // Drops `uris`, or a text, onto the middle of the page's source area
    // and waits until the window has read or fetched what it takes.
    void drop(const std::vector<std::string>& uris) {
        drag_to_source_area(uris, false);
        ASSERT_TRUE(run_until([] { return !form_->Loading(); }));
    }
    void drop_text(const std::string& text) {
        drag_to_source_area({text}, true);
        ASSERT_TRUE(run_until([] { return !form_->Loading(); }));
    }
    // The drop alone, the window left to read or fetch.
    void drag_to_source_area(const std::vector<std::string>& items, bool text) {
        const std::string where = js("const r = document.forms.MyWords.txt_Info.getBoundingClientRect(); "
                                     "return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2);");
        int x = 0, y = 0, ox = 0, oy = 0;
        ASSERT_EQ(std::sscanf(where.c_str(), "%d %d", &x, &y), 2) << where;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(form_->WebBrowser1)), &ox, &oy);
        ASSERT_TRUE(text ? source_.drag_text_to(items.front(), ox + x, oy + y) : source_.drag_to(items, ox + x, oy + y))
            << "the drag did not end";
    }

    // The fields and the page's address, which a drop must leave alone but
    // for the source area.
    struct Page {
        std::string uri;
        std::string keyword;
        std::string result;
    };
    Page page() {
        const char* uri = webkit_web_view_get_uri(form_->WebBrowser1);
        return {uri ? uri : "", field("MyKeyword"), field("txt_OnlyText")};
    }

    // Checks what the source area holds against 关键字, opens the report, and
    // expects it to be the one quorvel-density writes of `input` (a file or
    // an address), naming it and the encoding it was read in (GBK here).
    // The report window is hidden again after.
    void expect_report_as_the_command_line_writes(const std::string& input) {
        ASSERT_TRUE(press_check());
        press_ok();
        gtk_button_clicked(GTK_BUTTON(form_->ReportButton));
        ReportWindow* report = form_->ReportWindow();
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(run_until([&] { return !report->Preparing(); }));
        const fs::path html = folder_.path() / "report.html";
        const std::string command = std::string(QUORVEL_DENSITY_EXE) + " -k 关键字 --html '" + html.string() + "' '" +
                                    input + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(report->Html(), read_file(html));
        EXPECT_NE(report->Html().find("<dd>GBK</dd>"), std::string::npos);
        gtk_widget_hide(GTK_WIDGET(ReportWindow::ForTests::window(*report)));
    }

    DragSource source_;
    ScratchFolder folder_{"drops"};
};

// The text a text area holds once `text` is put into it: line breaks as LF.
std::string as_text_area_holds(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(Drops, AGbkFileReplacesTheSourceDecodedAndTheReportNamesIt) {
    const std::string bytes = read_file(QUORVEL_SAMPLES "/keyword-tools.html");
    g_autofree gchar* utf8 = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "GBK", nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(utf8, nullptr);
    const fs::path file = folder_.path() / "关键字工具.html";
    write_file(file, bytes + std::string("\r\nlast\rline\0nul", 15));
    fill("what was there", "关键字", "the last result");
    const Page before = page();
    drop({uri_of(file)});
    EXPECT_EQ(take_error_boxes().size(), 0u);
    // A string crosses from the page without its NUL characters: they are
    // shown as "<NUL>".
    EXPECT_EQ(js("return document.forms.MyWords.txt_Info.value.replaceAll('\\0', '<NUL>');"),
              as_text_area_holds(std::string(utf8) + "\r\nlast\rline") + "<NUL>nul");
    EXPECT_NE(field("txt_Info").find("免费关键字查询"), std::string::npos);
    const Page after = page();
    EXPECT_EQ(after.uri, before.uri);
    EXPECT_EQ(after.keyword, before.keyword);
    EXPECT_EQ(after.result, before.result);

    // Checked as it came, its report is the one the command line writes of
    // the file, named by its path and the encoding it was read in.
    expect_report_as_the_command_line_writes(file.string());
    if (HasFatalFailure()) return;
    ReportWindow* report = form_->ReportWindow();
    // Edited, the source is the user's own again.
    fill(field("txt_Info") + " ", "关键字");
    ASSERT_TRUE(press_check());
    press_ok();
    gtk_button_clicked(GTK_BUTTON(form_->ReportButton));
    ASSERT_TRUE(run_until([&] { return !report->Preparing(); }));
    EXPECT_EQ(report->Html().find("<dd>GBK</dd>"), std::string::npos);
    EXPECT_NE(report->Html().find("网页源文件"), std::string::npos);
    gtk_widget_hide(GTK_WIDGET(ReportWindow::ForTests::window(*report)));
}

TEST_F(Drops, WhatCannotBeReadIsToldInABoxAndTheSourceStays) {
    write_file(folder_.path() / "broken.html", "<meta charset=\"utf-8\"><p>caf\xe9</p>");
    fs::create_directory(folder_.path() / "folder.html");
    HttpServer server(folder_.path());
    ASSERT_FALSE(server.base().empty()) << "the test server did not start";
    const struct {
        std::string uri;
        std::string box;
    } cases[] = {
        {uri_of(folder_.path() / "missing.html"),
         "cannot read " + (folder_.path() / "missing.html").string() + ": No such file or directory"},
        {uri_of(folder_.path() / "folder.html"),
         "cannot read " + (folder_.path() / "folder.html").string() + ": Is a directory"},
        {uri_of(folder_.path() / "broken.html"),
         "cannot decode " + (folder_.path() / "broken.html").string() + " as UTF-8: bytes that are not UTF-8 at byte offset 28"},
        {server.url("missing.html"), "cannot fetch " + server.url("missing.html") + ": HTTP status 404"},
        // An answer that holds no page, whatever it carries.
        {server.url("broken.html?status=204"), "cannot fetch " + server.url("broken.html?status=204") + ": HTTP status 204"},
        // The box names the link without its password.
        {"http://alice:secret@" + server.url("missing.html").substr(7),
         "cannot fetch http://alice@" + server.url("missing.html").substr(7) + ": HTTP status 404"},
        {server.url("broken.html"),
         "cannot decode " + server.url("broken.html") + " as UTF-8: bytes that are not UTF-8 at byte offset 28"},
        {"ftp://127.0.0.1/page.html",
         "cannot load ftp://127.0.0.1/page.html: only files and http and https addresses can be dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        fill("what was there", "kw", "the last result");
        const Page before = page();
        drop({c.uri});
        const auto boxes = wait_for_error_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(field("txt_Info"), "what was there");
        const Page after = page();
        EXPECT_EQ(after.uri, before.uri);
        EXPECT_EQ(after.keyword, before.keyword);
        EXPECT_EQ(after.result, before.result);
    }
}

TEST_F(Drops, OfSeveralFilesTheFirstIsLoadedAndABoxNamesTheOthers) {
    write_file(folder_.path() / "a.html", "<p>first</p>");
    write_file(folder_.path() / "b.html", "<p>second</p>");
    write_file(folder_.path() / "c d.html", "<p>third</p>");
    fill("what was there", "kw");
    drop({uri_of(folder_.path() / "a.html"), uri_of(folder_.path() / "b.html"), uri_of(folder_.path() / "c d.html")});
    const auto boxes = wait_for_error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Only the first of the 3 items dropped was loaded: " + (folder_.path() / "a.html").string() +
                                 ". Not loaded:\n" + (folder_.path() / "b.html").string() + "\n" +
                                 (folder_.path() / "c d.html").string());
    EXPECT_EQ(field("txt_Info"), "<p>first</p>");
}

// A link, dragged as a browser's link or as a text that is one address, is
// fetched and decoded as quorvel-density fetches an address: the charset of
// the Content-Type header before the page's own declaration, which comes
// next. Checked as it came, its report is the command line's of that
// address.
TEST_F(Drops, ALinkIsFetchedAndDecodedAsTheCommandLineFetchesIt) {
    const std::string gbk = read_file(QUORVEL_SAMPLES "/keyword-tools.html");
    std::string mislabelled = gbk;
    const std::string declared = "charset=gb2312";
    ASSERT_NE(mislabelled.find(declared), std::string::npos);
    mislabelled.replace(mislabelled.find(declared), declared.size(), "charset=utf-8");
    write_file(folder_.path() / "gbk.html", gbk);
    write_file(folder_.path() / "mislabelled.html", mislabelled);
    HttpServer server(folder_.path());
    ASSERT_FALSE(server.base().empty()) << "the test server did not start";
    const auto as_utf8 = [](const std::string& bytes) {
        g_autofree gchar* utf8 = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "GBK", nullptr,
                                           nullptr, nullptr);
        return std::string(utf8 ? utf8 : "");
    };
    const struct {
        std::string address;
        bool as_text;
        std::string dragged;
        std::string source;
    } cases[] = {
        {server.url("gbk.html"), false, server.url("gbk.html"), as_utf8(gbk)},
        {server.url("mislabelled.html?type=text/html;%20charset=GBK"), true,
         "  " + server.url("mislabelled.html?type=text/html;%20charset=GBK") + "\n", as_utf8(mislabelled)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dragged);
        ASSERT_NE(c.source, "");
        fill("what was there", "关键字", "the last result");
        const Page before = page();
        if (c.as_text) {
            drop_text(c.dragged);
        } else {
            drop({c.dragged});
        }
        EXPECT_EQ(take_error_boxes().size(), 0u);
        EXPECT_EQ(field("txt_Info"), as_text_area_holds(c.source));
        EXPECT_NE(field("txt_Info").find("免费关键字查询"), std::string::npos);
        const Page after = page();
        EXPECT_EQ(after.uri, before.uri);
        EXPECT_EQ(after.keyword, before.keyword);
        EXPECT_EQ(after.result, before.result);

        expect_report_as_the_command_line_writes(c.address);
        if (HasFatalFailure()) return;
    }
}

// A link whose server takes the connection and never answers: while it is
// fetched the spinner turns and the window goes on answering, keys typed
// reaching the page; when the fetch gives up, after the time set for it, a
// box names the address and the reason, and the source area keeps what it
// held.
TEST_F(Drops, ALinkThatTimesOutIsToldInABoxWhileTheWindowAnswersMeanwhile) {
    Listener server;
    ASSERT_FALSE(server.address().empty());
    struct Restore {
        double seconds;
        ~Restore() { form_->DropOptions.fetch.timeout_seconds = seconds; }
    } restore{form_->DropOptions.fetch.timeout_seconds};
    form_->DropOptions.fetch.timeout_seconds = 3;
    const std::string address = server.address() + "/slow.html";
    fill("what was there", "kw", "the last result");
    const Page before = page();

    const auto dropped = std::chrono::steady_clock::now();
    drag_to_source_area({address}, false);
    ASSERT_TRUE(form_->Loading()) << "the fetch ended at once";
    gboolean spinning = FALSE;
    g_object_get(form_->LoadingSpinner, "active", &spinning, nullptr);
    EXPECT_TRUE(spinning);
    js("document.forms.MyWords.MyKeyword.focus();");
    ASSERT_TRUE(run_script("xdotool type --delay 30 xyz"));
    EXPECT_TRUE(run_until([] { return field("MyKeyword") == "kwxyz"; }, 2000)) << field("MyKeyword");
    EXPECT_TRUE(form_->Loading()) << "the keys came only after the fetch";
    EXPECT_NE(server.requests().find("GET /slow.html HTTP/1.1"), std::string::npos);

    const auto boxes = wait_for_error_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "cannot fetch " + address + ": timed out after 3 s");
    EXPECT_GE(std::chrono::steady_clock::now() - dropped, std::chrono::milliseconds(2900));
    EXPECT_FALSE(form_->Loading());
    g_object_get(form_->LoadingSpinner, "active", &spinning, nullptr);
    EXPECT_FALSE(spinning);
    EXPECT_EQ(field("txt_Info"), "what was there");
    const Page after = page();
    EXPECT_EQ(after.uri, before.uri);
    EXPECT_EQ(after.result, before.result);
}

// A text from elsewhere that is not one address alone is the page's own:
// the web engine puts it where it is dropped, as a browser does, and
// nothing is fetched.
TEST_F(Drops, AnyOtherTextIsDroppedAsInABrowser) {
    Listener server;
    ASSERT_FALSE(server.address().empty());
    const std::string text = "see " + server.address() + "/page.html too";
    fill("", "kw");
    const Page before = page();
    drag_to_source_area({text}, true);
    EXPECT_TRUE(run_until([&] { return field("txt_Info") == text; })) << field("txt_Info");
    EXPECT_FALSE(form_->Loading());
    EXPECT_EQ(take_error_boxes().size(), 0u);
    EXPECT_EQ(page().uri, before.uri);
    EXPECT_EQ(server.requests(), "");
}

// Text dragged within the page is the page's own: the web engine takes it
// from the source area into the keyword field, as a browser does.
TEST_F(Drops, TextDraggedWithinThePageMovesAsInABrowser) {
    fill("draggable", "");
    const std::string uri = page().uri;
    js("const a = document.forms.MyWords.txt_Info; a.focus(); a.setSelectionRange(0, 9);");
    const std::string where = js(
        "const f = document.forms.MyWords; const a = f.txt_Info.getBoundingClientRect(); "
        "const k = f.MyKeyword.getBoundingClientRect(); "
        "return [a.left + 12, a.top + 8, k.left + k.width / 2, k.top + k.height / 2].map(Math.round).join(' ');");
    int ax = 0, ay = 0, kx = 0, ky = 0, ox = 0, oy = 0;
    ASSERT_EQ(std::sscanf(where.c_str(), "%d %d %d %d", &ax, &ay, &kx, &ky), 4) << where;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(form_->WebBrowser1)), &ox, &oy);
    const std::string script = "xdotool mousemove --sync " + std::to_string(ox + ax) + " " + std::to_string(oy + ay) +
                               " mousedown 1 sleep 0.3 mousemove --sync " + std::to_string(ox + ax + 10) + " " +
                               std::to_string(oy + ay + 10) + " sleep 0.2 mousemove --sync " +
                               std::to_string(ox + kx) + " " + std::to_string(oy + ky) +
                               " sleep 0.3 mousemove --sync " + std::to_string(ox + kx + 2) + " " +
                               std::to_string(oy + ky) + " sleep 0.3 mouseup 1";
    ASSERT_TRUE(run_script(script));
    EXPECT_TRUE(run_until([] { return field("MyKeyword") == "draggable"; })) << field("MyKeyword");
    EXPECT_EQ(page().uri, uri);
    EXPECT_EQ(take_error_boxes().size(), 0u);
    EXPECT_FALSE(form_->Loading());
}

}  // namespace
