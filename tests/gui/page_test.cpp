// The tool page as the program carries it: its bytes, its encoding and the
// form it holds.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "resources.h"

namespace {

// Looks up the page's resource path, copies its bytes out of the registered GResource data and
// unrefs the lookup; returns an empty string when the lookup fails, so each test must check for
// empty before using it.
std::string page_bytes() {
    const std::string path = quorvel::platform::find_resource("temp", "htm");
    EXPECT_FALSE(path.empty());
    GBytes* b = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!b) return {};
    gsize n = 0;
    const auto* d = static_cast<const char*>(g_bytes_get_data(b, &n));
    std::string s(d, n);
    g_bytes_unref(b);
    return s;
}

TEST(Page, IsGb2312WithCrLfAndNoByteOrderMark) {
    const std::string bytes = page_bytes();
    ASSERT_FALSE(bytes.empty());
    // rfind with a start of 0 can match only at offset 0, so any byte before the doctype, such as
    // a byte-order mark, gives npos and fails.
    EXPECT_NE(bytes.rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"", 0), std::string::npos)
        << "the page must start with its document type, with no byte-order mark";
    std::size_t lines = 0;
    // Every LF must follow a CR and every CR must precede an LF: "a\r\nb" passes, while "a\nb"
    // fails at byte 1 and a trailing "\r" fails at the last byte.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lines;
            // The i > 0 test keeps bytes[i - 1] in range when the page opens with an LF.
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        } else if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // Requiring more than ten lines stops a nearly empty page from passing the line-ending checks.
    EXPECT_GT(lines, 10u);
    GError* error = nullptr;
    // With no bytes_read pointer, g_convert reports input that is invalid or cut short in GB2312
    // as an error, so a non-null result means the whole page decodes.
    gchar* utf8 = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "GB2312", nullptr, nullptr,
                            &error);
    EXPECT_NE(utf8, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    g_free(utf8);
}

TEST(Page, HoldsTheFormAndItsScript) {
    const std::string bytes = page_bytes();
    gchar* utf8 = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "GB2312", nullptr, nullptr,
                            nullptr);
    ASSERT_NE(utf8, nullptr);
    const std::string page = utf8;
    g_free(utf8);
    // These literals are UTF-8 and are compared with the converted text, so the Chinese fragments
    // match only if the GB2312 decoding is right.
    const char* fragments[] = {
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">",
        "content=\"text/html; charset=gb2312\"",
        "<title>Quorvel</title>",
        "window.onerror = killErrors;",
        "<form name=\"MyWords\" id=\"MyWords\">",
        "<table width=\"600\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"1\">",
        "<strong>在线Quorvel</strong>",
        "<strong>请拷贝你的网页源文件到此</strong>",
        "<textarea name=\"txt_Info\" id=\"txt_Info\" rows=\"10\" cols=\"80\"></textarea>",
        "关键字 <input name=\"MyKeyword\" type=\"text\" id=\"MyKeyword\" />&nbsp;&nbsp;"
        "<input name=\"ChkB\" type=\"button\" id=\"ChkB\" value=\"检查密度\"",
        "&nbsp;<input name=\"ResetB\" type=\"reset\" id=\"ResetB\" value=\"清除所有\" />",
        "<strong>检测结果</strong>",
        "<textarea name=\"txt_OnlyText\" id=\"txt_Info0\" rows=\"10\" cols=\"80\"></textarea>",
    };
    for (const char* f : fragments) EXPECT_NE(page.find(f), std::string::npos) << f;

    // The killErrors script sits between the head and the body; the check's
    // script comes first in the body, before the form.
    const std::size_t head_end = page.find("</head>");
    const std::size_t body = page.find("<body>");
    // A missing marker gives npos, the largest size_t, so it fails any comparison below that needs
    // it to come earlier.
    const std::size_t kill = page.find("function killErrors");
    const std::size_t check = page.find("function ChkB_OnClick");
    EXPECT_TRUE(head_end < kill && kill < body) << "killErrors between head and body";
    EXPECT_TRUE(body < check && check < page.find("<form")) << "the check first in the body";

    // No script element holds a script tag or a server-block opener, the
    // form has no action, and nothing is loaded from elsewhere.
    for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) {
        const std::size_t open_end = page.find('>', at);
        const std::size_t close = page.find("</script>", open_end);
        ASSERT_NE(close, std::string::npos);
        const std::string body_text = page.substr(open_end + 1, close - open_end - 1);
        EXPECT_EQ(body_text.find("<script"), std::string::npos);
        EXPECT_EQ(body_text.find("<%"), std::string::npos);
    }
    // These searches cover the whole page, not just the script bodies checked above.
    EXPECT_EQ(page.find("<%"), std::string::npos);
    EXPECT_EQ(page.find("action="), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("<style"), std::string::npos);
}

}  // namespace
