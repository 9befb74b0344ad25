// The report button and the report window, in this process with the real
// web views: when the button can be pressed, what the window shows and when
// it makes its report again, saving the report, and what the report view
// lets a document do.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <sys/resource.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Unit1.h"
#include "html_tree.h"
#include "listener.h"
#include "report_view.h"
#include "resources.h"
#include "test_files.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace quorvel::test;

// The report window's parts: its window, view, status line and buttons.
using Parts = ReportWindow::ForTests;

// The document a web view shows, as it holds it.
std::string shown_document(WebKitWebView* view) {
    struct Call {
        bool done = false;
        std::string data;
    } call;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    if (!resource) return {};
    webkit_web_resource_get_data(
        resource, nullptr,
        +[](GObject* r, GAsyncResult* result, gpointer data) {
            auto* c = static_cast<Call*>(data);
            gsize length = 0;
            g_autofree guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(r), result, &length, nullptr);
            if (bytes) c->data.assign(reinterpret_cast<const char*>(bytes), length);
            c->done = true;
        },
        &call);
    EXPECT_TRUE(run_until([&] { return call.done; }));
    return call.data;
}

std::size_t toplevels_on_screen() {
    std::size_t n = 0;
    for_each_toplevel([&](GtkWindow* w) { n += gtk_widget_get_visible(GTK_WIDGET(w)) ? 1 : 0; });
    return n;
}

GtkWidget* file_chooser_on_screen() {
    GtkWidget* found = nullptr;
    for_each_toplevel([&](GtkWindow* w) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_visible(GTK_WIDGET(w))) found = GTK_WIDGET(w);
    });
    return found;
}

// The keyword a report is of, as its heading names it.
std::string keyword_of(const std::string& html) {
    return HtmlTree(html).text("//span[@class='keyword-name']");
}

class Report : public WindowTest {
protected:
    // Presses "报告" and waits for the report to be shown.
    static ReportWindow* press_report() {
        gtk_button_clicked(GTK_BUTTON(form_->ReportButton));
        ReportWindow* report = form_->ReportWindow();
        EXPECT_NE(report, nullptr);
        if (!report) return nullptr;
        EXPECT_TRUE(run_until([&] { return !report->Preparing(); })) << "the report did not come";
        return report;
    }
};

// A page with a title, a description, a heading and a link, each holding
// the keyword once, and the body twice more: 41 characters, "seo" 5 times,
// 36.6 %, above the band. "seo tools", in the description and the link, is
// a phrase seen twice, which leads.
const char* const kPage =
    "<html><head><title>SEO 入门</title><meta name=\"description\" content=\"seo tools!\"></head>\n"
    "<body><h1>SEO</h1><p>seo is about words. <a href=\"/x\">seo tools</a></p></body></html>";

TEST_F(Report, TheButtonWakesWithTheFirstCheckThatIsNotRefused) {
    EXPECT_FALSE(gtk_widget_get_sensitive(form_->ReportButton));
    fill("", "a");
    ASSERT_TRUE(press_check());
    ASSERT_EQ(boxes().at(0).caption, "不作计算");
    press_ok();
    boxes().clear();
    EXPECT_FALSE(gtk_widget_get_sensitive(form_->ReportButton)) << "a refused check leaves it asleep";

    check("aaaa", "aa");
    EXPECT_TRUE(gtk_widget_get_sensitive(form_->ReportButton));
    fill("aaaa", "aaaaa");
    ASSERT_TRUE(press_check());
    ASSERT_EQ(boxes().at(0).caption, "不作计算");
    press_ok();
    EXPECT_TRUE(gtk_widget_get_sensitive(form_->ReportButton)) << "a refusal does not put it back to sleep";

    // The report is of the last check that was not refused.
    ReportWindow* report = press_report();
    ASSERT_NE(report, nullptr);
    HtmlTree tree(shown_document(Parts::view(*report)));
    EXPECT_EQ(tree.text("//span[@class='words given']"), "有4个字符，关键字出现3次，关键字密度为150%。");
    gtk_window_close(Parts::window(*report));
}

TEST_F(Report, TheWindowShowsTheReportOfTheLastCheckCentredOnTheMainWindow) {
    check(kPage, "seo");
    const std::size_t windows = toplevels_on_screen();
    ReportWindow* report = press_report();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Visible());
    EXPECT_EQ(toplevels_on_screen(), windows + 1);
    EXPECT_STREQ(gtk_window_get_title(Parts::window(*report)), "Quorvel 报告");
    EXPECT_TRUE(gtk_window_get_resizable(Parts::window(*report)));
    int w = 0, h = 0, x = 0, y = 0, mw = 0, mh = 0, mx = 0, my = 0;
    gtk_window_get_size(Parts::window(*report), &w, &h);
    gtk_window_get_size(form_->Form1, &mw, &mh);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 700);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(Parts::window(*report))); }));
    gdk_window_get_root_origin(gtk_widget_get_window(GTK_WIDGET(Parts::window(*report))), &x, &y);
    gdk_window_get_root_origin(gtk_widget_get_window(GTK_WIDGET(form_->Form1)), &mx, &my);
    EXPECT_NEAR(x + w / 2, mx + mw / 2, 2);
    EXPECT_NEAR(y + h / 2, my + mh / 2, 2);

    // The view shows the report made, which the web engine has read.
    const std::string shown = shown_document(Parts::view(*report));
    EXPECT_EQ(shown, report->Html());
    EXPECT_STREQ(webkit_web_view_get_title(Parts::view(*report)), "关键字密度报告 · 网页源文件");
    HtmlTree tree(shown);
    ASSERT_TRUE(tree.parsed());
    EXPECT_EQ(tree.foreign(), std::vector<std::string>{});
    EXPECT_EQ(tree.text("//h2/span[contains(@class,'name')]"), "网页源文件");
    EXPECT_EQ(tree.text("//dl[@class='facts']/div[1]/dd"), "—");
    EXPECT_EQ(tree.count("//article[@class='keyword above']"), 1u) << "the band";
    EXPECT_EQ(tree.text("//span[@class='words given']"), "有41个字符，关键字出现5次，关键字密度为36.6%。");
    const struct {
        const char* region;
        const char* characters;
        const char* occurrences;
    } regions[] = {{"title", "5", "1"}, {"description", "9", "1"}, {"h1", "3", "1"}, {"links", "8", "1"}};
    for (const auto& r : regions) {
        const std::string row = std::string("//table[@class='regions']//tr[td/span[@class='sub']='") + r.region + "']";
        EXPECT_EQ(tree.text(row + "/td[2]"), r.characters) << r.region;
        EXPECT_EQ(tree.text(row + "/td[3]"), r.occurrences) << r.region;
    }
    EXPECT_EQ(tree.count("//svg[@class='chart spread']"), 1u) << "the spread chart";
    EXPECT_EQ(tree.count("//svg[@class='chart terms']"), 2u) << "the terms' and phrases' charts";
    EXPECT_TRUE(gtk_widget_get_sensitive(Parts::save_button(*report)));
    EXPECT_TRUE(gtk_widget_get_sensitive(Parts::print_button(*report)));

    // A second press raises the same window and makes nothing again.
    gtk_button_clicked(GTK_BUTTON(form_->ReportButton));
    EXPECT_EQ(form_->ReportWindow(), report);
    EXPECT_FALSE(report->Preparing());
    run_for(200);
    EXPECT_EQ(toplevels_on_screen(), windows + 1);
    EXPECT_EQ(report->Html(), shown);
}

TEST_F(Report, ANewCheckRefreshesTheOpenWindowAndAClosedOneWaitsForThePress) {
    check(kPage, "seo");
    ReportWindow* report = press_report();
    ASSERT_NE(report, nullptr);

    // The check goes as it always does, box and focus, and the open window
    // makes the new report.
    fill(kPage, "入门");
    ASSERT_TRUE(press_check());
    EXPECT_EQ(boxes().at(0).text, "有41个字符，关键字出现1次，关键字密度为4.9%。");
    press_ok();
    EXPECT_EQ(focused(), "txt_Info");
    ASSERT_TRUE(run_until([&] { return !report->Preparing() && keyword_of(report->Html()) == "关键字「入门」"; }));
    HtmlTree tree(shown_document(Parts::view(*report)));
    EXPECT_EQ(tree.count("//article[@class='keyword within']"), 1u);

    // Closed, it is hidden and makes no report until the button is pressed.
    gtk_window_close(Parts::window(*report));
    ASSERT_TRUE(run_until([&] { return !report->Visible(); }));
    const std::string before = report->Html();
    check(kPage, "words");
    run_for(300);
    EXPECT_FALSE(report->Preparing());
    EXPECT_EQ(report->Html(), before);
    EXPECT_EQ(press_report(), report);
    EXPECT_TRUE(report->Visible());
    EXPECT_EQ(keyword_of(report->Html()), "关键字「words」");
    EXPECT_EQ(shown_document(Parts::view(*report)), report->Html());
}

// Answers the file chooser on the screen with `path`, as a user who
// typed it would, once the chooser has taken it in; a question whether to
// replace the file is answered yes.
void choose(const fs::path& path) {
    GtkWidget* chooser = nullptr;
    ASSERT_TRUE(run_until([&] { return (chooser = file_chooser_on_screen()) != nullptr; }));
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), path.parent_path().c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), path.filename().c_str());
    ASSERT_TRUE(run_until([&] {
        g_autofree gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        return name && path == name;
    }));
    // The chooser asks its question in a main loop of its own, which runs
    // sources, not this test's loop.
    const guint answer = g_timeout_add(
        50,
        +[](gpointer chooser) -> gboolean {
            for_each_toplevel([&](GtkWindow* w) {
                if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_visible(GTK_WIDGET(w)) &&
                    gtk_window_get_transient_for(w) == chooser) {
                    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
                }
            });
            return G_SOURCE_CONTINUE;
        },
        chooser);
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(run_until([&] { return file_chooser_on_screen() == nullptr; }));
    g_source_remove(answer);
}

TEST_F(Report, SaveWritesTheReportShownWhereTheUserChose) {
    check(kPage, "seo");
    ReportWindow* report = press_report();
    ASSERT_NE(report, nullptr);
    ScratchFolder folder("report-save");

    gtk_button_clicked(GTK_BUTTON(Parts::save_button(*report)));
    GtkWidget* chooser = nullptr;
    ASSERT_TRUE(run_until([&] { return (chooser = file_chooser_on_screen()) != nullptr; }));
    g_autofree gchar* suggested = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    EXPECT_STREQ(suggested, "quorvel-report.html");
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SAVE);
    const fs::path saved = folder.path() / "密度.html";
    choose(saved);
    EXPECT_EQ(read_file(saved), report->Html());
    EXPECT_EQ(take_error_boxes().size(), 0u);

    // Saving again over it replaces it, once the user said so.
    write_file(saved, "older");
    gtk_button_clicked(GTK_BUTTON(Parts::save_button(*report)));
    choose(saved);
    EXPECT_EQ(read_file(saved), report->Html());

    // A file that cannot be written is an error in a box, with its path.
    gtk_button_clicked(GTK_BUTTON(Parts::save_button(*report)));
    choose("/dev/full");
    const auto errors = wait_for_error_boxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, "Quorvel");
    EXPECT_EQ(errors[0].text, "Cannot save the report to \"/dev/full\". No space left on device");
}

// The names in a folder.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Saving is all or nothing: a save that fails (here for a file size limit,
// as on a full disk) leaves the old file as it was and nothing beside it;
// a link where the report goes is replaced, and the file it led to is left
// alone.
TEST_F(Report, SavingReplacesALinkAndAFailedSaveKeepsTheOldFile) {
    check(kPage, "seo");
    ReportWindow* report = press_report();
    ASSERT_NE(report, nullptr);
    ScratchFolder folder("report-save-whole");
    const fs::path saved = folder.path() / "report.html";
    write_file(saved, "older");

    // Files of at most 4 KB while the report, which is larger, is saved.
    ASSERT_GT(report->Html().size(), 4096u);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    void (*const xfsz)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    gtk_button_clicked(GTK_BUTTON(Parts::save_button(*report)));
    choose(saved);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, xfsz);
    const auto errors = wait_for_error_boxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "Cannot save the report to \"" + saved.string() + "\". File too large");
    EXPECT_EQ(read_file(saved), "older");
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"report.html"});

    const fs::path precious = folder.path() / "precious.html";
    const fs::path link = folder.path() / "link.html";
    write_file(precious, "older");
    fs::create_symlink(precious.filename(), link);
    gtk_button_clicked(GTK_BUTTON(Parts::save_button(*report)));
    choose(link);
    EXPECT_EQ(take_error_boxes().size(), 0u);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_file(link), report->Html());
    EXPECT_EQ(read_file(precious), "older");
}

// A report that cannot be made, for want of the dictionary, is told in a box
// and in the window, and there is nothing to save or print.
TEST_F(Report, AReportThatCannotBeMadeIsToldInABox) {
    quorvel::audit::DataFiles missing;
    missing.dictionary = "/nonexistent/jieba/dict.txt";
    ReportWindow report(std::make_shared<const quorvel::audit::Auditor>(missing));
    auto subject = std::make_shared<ReportSubject>(ReportSubject{kPage, "seo", kTypedSourceName, kTypedSourceEncoding});
    report.ShowReport(form_->Form1, subject);
    EXPECT_TRUE(report.Preparing());
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Parts::status(report))), "正在准备报告…");
    const auto errors = wait_for_error_boxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text.rfind("Cannot prepare the report: ", 0), 0u) << errors[0].text;
    EXPECT_NE(errors[0].text.find("/nonexistent/jieba/dict.txt"), std::string::npos) << errors[0].text;
    EXPECT_FALSE(report.Preparing());
    EXPECT_EQ(gtk_label_get_text(GTK_LABEL(Parts::status(report))), errors[0].text);
    EXPECT_FALSE(gtk_widget_get_sensitive(Parts::save_button(report)));
    EXPECT_FALSE(gtk_widget_get_sensitive(Parts::print_button(report)));
    EXPECT_EQ(report.Html(), "");
}

// What a command printed on its standard output.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
        ::pclose(f);
    }
    return out;
}

TEST_F(Report, PrintPrintsTheWholeReportThroughThePrintDialog) {
    check(kPage, "seo");
    ReportWindow* report = press_report();
    ASSERT_NE(report, nullptr);
    ScratchFolder folder("report-print");
    const fs::path pdf = folder.path() / "report.pdf";
    // The user picks printing to a PDF file, then Print. The dialog runs a
    // main loop of its own, which runs sources.
    struct Answer {
        std::string uri;
        bool asked = false;
    } answer;
    g_autofree gchar* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    answer.uri = uri;
    const guint source = g_timeout_add(
        50,
        +[](gpointer data) -> gboolean {
            auto* a = static_cast<Answer*>(data);
            for_each_toplevel([&](GtkWindow* w) {
                if (!GTK_IS_PRINT_UNIX_DIALOG(w) || !gtk_widget_get_visible(GTK_WIDGET(w))) return;
                auto* dialog = GTK_PRINT_UNIX_DIALOG(w);
                if (!a->asked) {
                    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
                    gtk_print_settings_set_printer(settings, "Print to File");
                    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
                    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, a->uri.c_str());
                    gtk_print_unix_dialog_set_settings(dialog, settings);
                    a->asked = true;
                }
                GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
                if (printer && g_strcmp0(gtk_printer_get_name(printer), "Print to File") == 0) {
                    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
                }
            });
            return G_SOURCE_CONTINUE;
        },
        &answer);
    gtk_button_clicked(GTK_BUTTON(Parts::print_button(*report)));
    g_source_remove(source);
    EXPECT_TRUE(answer.asked) << "no print dialog";
    // The file is whole once it ends as a PDF file does.
    EXPECT_TRUE(run_until(
        [&] {
            std::ifstream in(pdf, std::ios::binary | std::ios::ate);
            if (!in || in.tellg() < 16) return false;
            std::string tail(16, '\0');
            in.seekg(-16, std::ios::end);
            in.read(tail.data(), 16);
            return tail.find("%%EOF") != std::string::npos;
        },
        120000))
        << "nothing printed to " << pdf;
    const std::string text = output_of("pdftotext -q '" + pdf.string() + "' - 2>/dev/null");
    EXPECT_NE(text.find("关键字密度报告"), std::string::npos) << text;
    // The whole report, down to the cleaned text at its end.
    EXPECT_NE(text.find("isaboutwords"), std::string::npos) << text;
    EXPECT_EQ(take_error_boxes().size(), 0u);
}

// A left click at a point of a web view, as the pointer gives it.
void click(WebKitWebView* view, int x, int y) {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(view));
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->button.window = GDK_WINDOW(g_object_ref(w));
        e->button.button = GDK_BUTTON_PRIMARY;
        e->button.x = x;
        e->button.y = y;
        e->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(GTK_WIDGET(view), e);
        gdk_event_free(e);
    }
}

// The report window's view, as its description makes it, under the report
// view's policy, showing a document that tries everything a report must
// not do.
TEST(ReportView, ShowsOnlyItsDocumentRunsNoScriptLoadsNothingAndHandsWebLinksToTheBrowser) {
    Listener server;
    ASSERT_FALSE(server.address().empty());
    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    g_type_ensure(WEBKIT_TYPE_SETTINGS);
    g_type_ensure(WEBKIT_TYPE_WEB_CONTEXT);
    g_type_ensure(WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
    g_autoptr(GtkBuilder) builder = gtk_builder_new_from_resource(
        (std::string(quorvel::platform::kResourceRoot) + "report_window.ui").c_str());
    GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, "report_window"));
    auto* view = WEBKIT_WEB_VIEW(gtk_builder_get_object(builder, "view"));
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    gtk_widget_show(window);
    bool loaded = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer data) {
                         if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                     }),
                     &loaded);
    {
        quorvel::platform::ReportView report(view);
        const std::string web = server.address() + "/page?from=report";
        report.show("<html><head><title>before</title><style>a { display: block; height: 100px; }</style>"
                    "<link rel=stylesheet href='" + server.address() + "/style.css'></head><body>"
                    "<a href='#far'>far</a><a href='" + web + "'>web</a><a href='file:///etc/hostname'>file</a>"
                    "<img src='" + server.address() + "/picture.png'>"
                    "<script>document.title = 'a script ran'; location.href = '" + web + "';</script>"
                    "<div style='height: 3000px'></div><p id=far>far</p></body></html>");
        ASSERT_TRUE(run_until([&] { return loaded; }));
        run_for(500);
        EXPECT_STREQ(webkit_web_view_get_title(view), "before");
        EXPECT_EQ(server.requests(), "") << "the document loaded something";
        EXPECT_STREQ(webkit_web_view_get_uri(view), "about:blank");

        // A link to the web goes to the browser, once, and the view stays.
        click(view, 50, 150);
        EXPECT_TRUE(run_until([&] { return read_file(browser_log()) == web + "\n"; })) << read_file(browser_log());
        // A link elsewhere goes nowhere.
        click(view, 50, 250);
        run_for(500);
        EXPECT_STREQ(webkit_web_view_get_uri(view), "about:blank");
        EXPECT_EQ(read_file(browser_log()), web + "\n");
        EXPECT_EQ(server.requests(), "");
        // A place in the document: the view goes there.
        click(view, 50, 50);
        EXPECT_TRUE(run_until([&] { return g_strcmp0(webkit_web_view_get_uri(view), "about:blank#far") == 0; }));
        // A load that show() did not ask for.
        webkit_web_view_load_html(view, "<title>not asked for</title>", nullptr);
        run_for(500);
        EXPECT_STREQ(webkit_web_view_get_title(view), "before");
    }
    gtk_widget_destroy(window);
}

}  // namespace
