// The main window in this process, with the real page view: the check from
// the page's button to the box, the reset, and the page view's refusals.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Unit1.h"
#include "quorvel/density.h"
#include "test_files.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace quorvel::test;
using quorvel::test::write_file;

// An empty subclass, so that these tests are named Window.* while WindowTest supplies `form_` and
// the page helpers they use.
class Window : public WindowTest {};

// Sizes are checked in pixels. The page view takes 503 of the window's 544 rows and the panel
// takes the remaining 41 (503 + 41 = 544).
TEST_F(Window, HasItsFixedSizeAndComponents) {
    int w = 0, h = 0;
    gtk_window_get_size(form_->Form1, &w, &h);
    EXPECT_EQ(w, 649);
    EXPECT_EQ(h, 544);
    EXPECT_FALSE(gtk_window_get_resizable(form_->Form1));
    EXPECT_STREQ(gtk_window_get_title(form_->Form1), "Quorvel");
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(form_->WebBrowser1), &a);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 649);
    EXPECT_EQ(a.height, 503);
    gtk_widget_get_allocation(form_->Panel1, &a);
    EXPECT_EQ(a.y, 503);
    EXPECT_EQ(a.height, 41);
    const struct {
        GtkWidget* widget;
        int x, y, width, height;
    } placed[] = {{form_->ReportButton, 400, 8 + 503, 75, 25},
                  {form_->Button2, 480, 8 + 503, 75, 25},
                  {form_->Button1, 560, 8 + 503, 75, 25}};
    for (const auto& p : placed) {
        gtk_widget_get_allocation(p.widget, &a);
        EXPECT_EQ(a.x, p.x);
        EXPECT_EQ(a.y, p.y);
        EXPECT_EQ(a.width, p.width);
        EXPECT_EQ(a.height, p.height);
    }
    gtk_widget_get_allocation(form_->Label1, &a);
    EXPECT_EQ(a.x, 48);
    EXPECT_EQ(a.y, 16 + 503);
    // Tab within the bar: Exit, then About, then Report once it can be
    // pressed; the label takes no focus.
    gtk_widget_grab_focus(form_->Button1);
    g_signal_emit_by_name(form_->Form1, "move-focus", GTK_DIR_TAB_FORWARD);
    EXPECT_TRUE(gtk_widget_has_focus(form_->Button2));
    // The Report button's sensitivity is saved and restored afterwards, so the focus check works
    // from either starting state and leaves the button as it was found. GTK does not move focus
    // onto an insensitive widget, so the button is made sensitive before the second Tab.
    const bool sensitive = gtk_widget_get_sensitive(form_->ReportButton);
    gtk_widget_set_sensitive(form_->ReportButton, TRUE);
    g_signal_emit_by_name(form_->Form1, "move-focus", GTK_DIR_TAB_FORWARD);
    EXPECT_TRUE(gtk_widget_has_focus(form_->ReportButton));
    gtk_widget_set_sensitive(form_->ReportButton, sensitive);
    EXPECT_FALSE(gtk_widget_get_can_focus(form_->Label1));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(form_->Button1)), "退出");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(form_->Button2)), "关于");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(form_->ReportButton)), "报告");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(form_->Label1)), "Tesmarin");
    // The window icon comes in every size.
    GList* icons = gtk_window_get_icon_list(form_->Form1);
    // gtk_window_get_icon_list returns only icons that were set as a list, so an empty list means
    // the icon is not set that way.
    EXPECT_EQ(g_list_length(icons), 0u) << "icons come from the icon name, not a list";
    g_list_free_full(icons, g_object_unref);
    for (const int size : {16, 24, 32, 48, 128}) {
        // GTK_ICON_LOOKUP_NO_SVG forces a raster image from the theme. Its base size must then
        // equal the requested size exactly, instead of coming from a scalable image.
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), kApplicationId, size,
                                                       GTK_ICON_LOOKUP_NO_SVG);
        ASSERT_NE(info, nullptr) << size;
        EXPECT_EQ(gtk_icon_info_get_base_size(info), size);
        g_object_unref(info);
    }
}

TEST_F(Window, LoadedPageShowsTheEmptyForm) {
    EXPECT_EQ(js("return document.title;"), "Quorvel");
    // The fields are joined with '|' so that one comparison covers the rows, columns, id, button
    // labels and button types of the form.
    EXPECT_EQ(js("const f = document.forms.MyWords; return [f.txt_Info.rows, f.txt_Info.cols, "
                 "f.txt_OnlyText.rows, f.txt_OnlyText.cols, f.txt_OnlyText.id, f.ChkB.value, f.ResetB.value, "
                 "f.ChkB.type, f.ResetB.type].join('|');"),
              "10|80|10|80|txt_Info0|检查密度|清除所有|button|reset");
    EXPECT_EQ(js("return document.querySelector('strong').textContent;"), "在线Quorvel");
    // Calling the handler directly shows both that it is installed and that it returns true.
    EXPECT_EQ(js("return typeof window.onerror === 'function' && window.onerror() === true ? 'swallowed' : '';"),
              "swallowed");
    // The page file is expected under g_get_tmp_dir(), which follows the TMPDIR that main points
    // at this run's folder.
    gchar* uri = g_filename_to_uri((fs::path(g_get_tmp_dir()) / "temp.htm").c_str(), nullptr, nullptr);
    EXPECT_STREQ(webkit_web_view_get_uri(form_->WebBrowser1), uri);
    g_free(uri);
}

// The density is occurrences times keyword length divided by the character count. For "aaaa" with
// "aa", overlapping matches at 0, 1 and 2 give 3·2/4 = 150%. For "ABCabc" with "abc", matching
// ignores case, giving 2·3/6 = 100%. In the last case the tags and line breaks are dropped,
// leaving 5 characters, and 1·3/5 = 60%. An empty or blank keyword gives only the count, under a
// different caption.
TEST_F(Window, TheCheckFillsTheResultThenShowsTheBoxThenFocusesTheSource) {
    const struct {
        std::string source;
        std::string keyword;
        std::string text;
        std::string caption;
        std::string result;
    } cases[] = {
        {"aaaa", "aa", "有4个字符，关键字出现3次，关键字密度为150%。", "字符计算", "aaaa"},
        {"", "", "有0个字符", "Tesmarin字符计算", ""},
        {"abc", "   ", "有3个字符", "Tesmarin字符计算", "abc"},
        {"ABCabc", "abc", "有6个字符，关键字出现2次，关键字密度为100%。", "字符计算", "ABCabc"},
        {"<p>关键字\r\n密度</p>\r\n", "关键字", "有5个字符，关键字出现1次，关键字密度为60%。", "字符计算", "关键字密度"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The result field is pre-filled with "previous" so the check at 122 shows that it was
        // overwritten.
        fill(c.source, c.keyword, "previous");
        ASSERT_TRUE(press_check());
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, c.text);
        EXPECT_EQ(boxes()[0].caption, c.caption);
        // Already written while the box is up.
        EXPECT_EQ(field("txt_OnlyText"), c.result);
        EXPECT_EQ(focused(), "MyKeyword") << "the focus moves only after OK";
        press_ok();
        EXPECT_EQ(focused(), "txt_Info");
        // Cleared so that the next case's size check sees only its own box.
        boxes().clear();
    }
}

TEST_F(Window, ARefusalShowsOnlyTheBox) {
    // An empty source with a one-character keyword takes the refusal path. The result field keeps
    // "previous" and the focus stays on the keyword field.
    fill("", "a", "previous");
    ASSERT_TRUE(press_check());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "关键字居然比文章长！");
    EXPECT_EQ(boxes()[0].caption, "不作计算");
    press_ok();
    EXPECT_EQ(field("txt_OnlyText"), "previous");
    EXPECT_EQ(focused(), "MyKeyword");
}

TEST_F(Window, SourcesAndKeywordsCrossUnharmed) {
    // These sources hold quotes, backslashes, template syntax, closing textarea and script tags,
    // U+2028/U+2029, entities, a character outside the BMP and a full-width letter. The keywords
    // include the full-width "ｋ" and a character outside the BMP.
    const std::string sources[] = {
        "say \"hi\" \\n \\\" ' ` ${x} </textarea><script>alert(1)</script>end",
        "</script><script>document.title='x'</script>\u2028\u2029 &lt;b&gt; 中文 \U0001F600 Ｋ",
    };
    const std::string keywords[] = {"\\", "\"'", "</script>", "ｋ", "\U0001F600"};
    for (const auto& source : sources) {
        for (const auto& keyword : keywords) {
            SCOPED_TRACE(source + " / " + keyword);
            fill(source, keyword);
            ASSERT_TRUE(press_check());
            // The expected values come from the library's own check, so the window is compared
            // with it rather than with hand-written numbers.
            const quorvel::Check expected = quorvel::check(source, keyword);
            EXPECT_EQ(boxes().at(0).text, expected.outcome.message);
            EXPECT_EQ(field("txt_Info"), source);
            EXPECT_EQ(field("MyKeyword"), keyword);
            if (!expected.outcome.refused) {
                EXPECT_EQ(field("txt_OnlyText"), expected.text);
            }
            press_ok();
            boxes().clear();
        }
    }
    // An unchanged title shows that none of the script text in the sources ran.
    EXPECT_EQ(js("return document.title;"), "Quorvel");
}

// The page's values cross as JSON. A script's string may hold a lone
// surrogate, which text cannot: each arrives as U+FFFD.
TEST_F(Window, LoneSurrogatesArriveAsReplacementCharacters) {
    // The escapes give the page a lone high surrogate, a lone low surrogate and one valid pair.
    // Both lone surrogates become U+FFFD, and so does the keyword. The count is in UTF-16 units:
    // a, U+FFFD, b, U+FFFD, c and the two units of the pair make 7. With 2 matches that is 2/7 =
    // 28.6%.
    js("const f = document.forms.MyWords; f.txt_Info.value = 'a\\uD800b\\uDC00c\\uD83D\\uDE00'; "
       "f.MyKeyword.value = '\\uDC00'; f.txt_OnlyText.value = '';");
    ASSERT_TRUE(press_check());
    EXPECT_EQ(boxes().at(0).text, "有7个字符，关键字出现2次，关键字密度为28.6%。");
    EXPECT_EQ(field("txt_OnlyText"), "a\uFFFDb\uFFFDc\U0001F600");
    press_ok();
}

TEST_F(Window, MessagesThatAreNotObjectsAreRefused) {
    const struct {
        const char* channel;
        const char* refusal;
    } channels[] = {{"check", "the check needs a source and a keyword"},
                    {"messageBox", "a box needs a text and a caption"}};
    for (const auto& c : channels) {
        // A string, a number, undefined and an array are sent. An array is a JavaScript object,
        // yet it is still expected to be refused.
        for (const char* message : {"'text'", "42", "undefined", "[1, 2]"}) {
            SCOPED_TRACE(std::string(c.channel) + " " + message);
            // The promise settles as either 'settled' or the rejection's message, so an accepted
            // message fails the comparison. `channel` is passed to the script as an argument.
            EXPECT_EQ(js((std::string("return window.webkit.messageHandlers[channel].postMessage(") + message +
                          ").then(() => 'settled', e => e.message);")
                             .c_str(),
                         {{"channel", c.channel}}),
                      c.refusal);
        }
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Window, ResetEmptiesAllThreeFields) {
    fill("aaaa", "aa");
    ASSERT_TRUE(press_check());
    press_ok();
    ASSERT_EQ(field("txt_OnlyText"), "aaaa");
    js("document.forms.MyWords.ResetB.click();");
    EXPECT_EQ(field("txt_Info"), "");
    EXPECT_EQ(field("MyKeyword"), "");
    EXPECT_EQ(field("txt_OnlyText"), "");
}

TEST_F(Window, ThePageViewNeverLeavesTheToolPage) {
    const std::string uri = webkit_web_view_get_uri(form_->WebBrowser1);
    GList* before = gtk_window_list_toplevels();
    const guint windows = g_list_length(before);
    g_list_free(before);
    // These cover navigation, reload, both form-submission paths (requestSubmit fires the submit
    // event, submit() does not), window.open, a file link and a link to a new tab.
    const char* attempts[] = {
        "location.href = 'http://www.tesmarin.example/';",
        "location.reload();",
        "document.forms.MyWords.requestSubmit();",
        "document.forms.MyWords.submit();",
        "window.open('http://www.tesmarin.example/tools/');",
        "const a = document.createElement('a'); a.href = 'file:///etc/hostname'; document.body.appendChild(a); "
        "a.click();",
        "const a = document.createElement('a'); a.href = 'http://x.example/'; a.target = '_blank'; "
        "document.body.appendChild(a); a.click();",
    };
    for (const char* attempt : attempts) {
        SCOPED_TRACE(attempt);
        fill("pasted source", "kw");
        js(attempt);
        // Gives any navigation 300 ms to happen. If the page were replaced, the URI would change
        // or the pasted source would be gone.
        run_for(300);
        EXPECT_EQ(webkit_web_view_get_uri(form_->WebBrowser1), uri);
        EXPECT_EQ(field("txt_Info"), "pasted source");
    }
    GList* after = gtk_window_list_toplevels();
    EXPECT_EQ(g_list_length(after), windows) << "no new windows";
    g_list_free(after);
}

TEST_F(Window, RightButtonEventsNeverReachThePageView) {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(form_->WebBrowser1));
    ASSERT_NE(w, nullptr);
    // A secondary-button press, double press and release are each synthesized. gtk_widget_event
    // returns TRUE when a handler has stopped the event.
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        // A reference is taken because gdk_event_free releases the event's window.
        e->button.window = GDK_WINDOW(g_object_ref(w));
        e->button.button = GDK_BUTTON_SECONDARY;
        e->button.x = 100;
        e->button.y = 100;
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        EXPECT_TRUE(gtk_widget_event(GTK_WIDGET(form_->WebBrowser1), e)) << type;
        gdk_event_free(e);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A folder of this run's own for the page file, and for the desktop's
    // data and settings: a browser for http addresses that writes each
    // address it is given to a log, and settings that stay in memory.
    char tmpl[] = "/tmp/quorvel-window-XXXXXX";
    // mkdtemp replaces the XXXXXX in `tmpl` in place. Exit status 2 marks a setup failure rather
    // than a failed test.
    if (!::mkdtemp(tmpl)) return 2;
    const fs::path root = tmpl;
    ::setenv("TMPDIR", tmpl, 1);
    fs::create_directories(root / "data/applications");
    fs::create_directories(root / "config");
    // The desktop entry and mimeapps.list under the XDG folders make browser.sh the default
    // handler for http. Any address the program opens is then appended to opened.log, and no real
    // browser is started.
    browser_log() = root / "opened.log";
    write_file(root / "browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + browser_log().string() + "'\n");
    // owner_all (0700) makes the script executable.
    fs::permissions(root / "browser.sh", fs::perms::owner_all);
    write_file(root / "data/applications/quorvel-test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + (root / "browser.sh").string() +
                   " %u\nMimeType=x-scheme-handler/http;\nNoDisplay=true\n");
    write_file(root / "config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/http=quorvel-test-browser.desktop\n");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // All environment variables are set before GTK starts, so the XDG folders, the memory settings
    // backend and TMPDIR are in effect before the tests run.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "window_test needs an X display (run it under xvfb-run)\n");
        return 2;
    }
    g_set_application_name(kApplicationTitle);
    const int status = RUN_ALL_TESTS();
    // The folder is removed only after all tests have run. An early return leaves it behind.
    fs::remove_all(tmpl);
    return status;
}
