// Pages dropped onto the main window, in this process with the real page
// view: a drag from a window of the test's own to the page view, made with
// the X display's pointer, carries files and links as a file manager and a
// browser give them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Unit1.h"
#include "test_files.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace quorvel::test;

// A window at the top left corner of the screen that a drag of a list of
// addresses (text/uri-list) starts from.
class DragSource {
public:
    DragSource() {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 60, 60);
        gtk_window_move(GTK_WINDOW(window_), 0, 0);
        GtkWidget* box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window_), box);
        static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
        g_signal_connect(box, "drag-data-get",
                         G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer self) {
                             const auto& uris = static_cast<DragSource*>(self)->uris_;
                             std::vector<gchar*> list;
                             for (const auto& u : uris) list.push_back(const_cast<gchar*>(u.c_str()));
                             list.push_back(nullptr);
                             gtk_selection_data_set_uris(data, list.data());
                         }),
                         this);
        g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer self) {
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
        uris_ = std::move(uris);
        ended_ = false;
        const std::string to = std::to_string(x) + " " + std::to_string(y);
        const std::string near = std::to_string(x + 3) + " " + std::to_string(y + 3);
        const std::string script = "xdotool mousemove --sync 30 30 mousedown 1 sleep 0.1 mousemove --sync 40 40 "
                                   "sleep 0.1 mousemove --sync " + to + " sleep 0.3 mousemove --sync " + near +
                                   " sleep 0.3 mouseup 1";
        const gchar* argv[] = {"sh", "-c", script.c_str(), nullptr};
        GPid pid = 0;
        if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                           GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                           nullptr)) {
            return false;
        }
        bool exited = false;
        g_child_watch_add(pid, +[](GPid p, gint, gpointer done) {
            g_spawn_close_pid(p);
            *static_cast<bool*>(done) = true;
        }, &exited);
        return run_until([&] { return exited && ended_; });
    }

private:
    GtkWidget* window_ = nullptr;
    std::vector<std::string> uris_;
    bool ended_ = false;
};

std::string uri_of(const fs::path& path) {
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    return uri;
}

class Drops : public WindowTest {
protected:
    // Drops `uris` onto the middle of the page's source area and waits until
    // the window has read what it takes.
    void drop(const std::vector<std::string>& uris) {
        const std::string where = js("const r = document.forms.MyWords.txt_Info.getBoundingClientRect(); "
                                     "return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2);");
        int x = 0, y = 0, ox = 0, oy = 0;
        ASSERT_EQ(std::sscanf(where.c_str(), "%d %d", &x, &y), 2) << where;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(form_->WebBrowser1)), &ox, &oy);
        ASSERT_TRUE(source_.drag_to(uris, ox + x, oy + y)) << "the drag did not end";
        ASSERT_TRUE(run_until([] { return !form_->Loading(); }));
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
    ASSERT_TRUE(press_check());
    press_ok();
    gtk_button_clicked(GTK_BUTTON(form_->Button3));
    TForm2* report = form_->ReportForm();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(run_until([&] { return !report->Preparing(); }));
    const fs::path html = folder_.path() / "report.html";
    const std::string command = std::string(QUORVEL_DENSITY_EXE) + " -k 关键字 --html '" + html.string() + "' '" +
                                file.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(report->Html(), read_file(html));
    EXPECT_NE(report->Html().find("<dd>GBK</dd>"), std::string::npos);
    gtk_widget_hide(GTK_WIDGET(report->Form2));
    // Edited, the source is the user's own again.
    fill(field("txt_Info") + " ", "关键字");
    ASSERT_TRUE(press_check());
    press_ok();
    gtk_button_clicked(GTK_BUTTON(form_->Button3));
    ASSERT_TRUE(run_until([&] { return !report->Preparing(); }));
    EXPECT_EQ(report->Html().find("<dd>GBK</dd>"), std::string::npos);
    EXPECT_NE(report->Html().find("网页源文件"), std::string::npos);
    gtk_widget_hide(GTK_WIDGET(report->Form2));
}

TEST_F(Drops, WhatCannotBeReadIsToldInABoxAndTheSourceStays) {
    write_file(folder_.path() / "broken.html", "<meta charset=\"utf-8\"><p>caf\xe9</p>");
    fs::create_directory(folder_.path() / "folder.html");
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
    const gchar* argv[] = {"sh", "-c", script.c_str(), nullptr};
    GPid pid = 0;
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                              GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                              nullptr));
    bool exited = false;
    g_child_watch_add(pid, +[](GPid p, gint, gpointer done) {
        g_spawn_close_pid(p);
        *static_cast<bool*>(done) = true;
    }, &exited);
    ASSERT_TRUE(run_until([&] { return exited; }));
    EXPECT_TRUE(run_until([] { return field("MyKeyword") == "draggable"; })) << field("MyKeyword");
    EXPECT_EQ(page().uri, uri);
    EXPECT_EQ(take_error_boxes().size(), 0u);
    EXPECT_FALSE(form_->Loading());
}

}  // namespace
