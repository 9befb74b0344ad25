// The page view: a web view that shows the program's own page and nothing
// else, and lets that page talk to the program.
#ifndef QUORVEL_PLATFORM_PAGE_VIEW_H
#define QUORVEL_PLATFORM_PAGE_VIEW_H

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::platform {

class PageView {
public:
    // What the page sent, and the means to answer it. The answer may be given
    // later, after the handler has returned.
    using Handler = std::function<void(JSCValue* message, WebKitScriptMessageReply* reply)>;

    // Takes charge of `view` (which must outlive this object): it refuses
    // every navigation but the one asked for through navigate(), opens no
    // new windows and shows no context menu.
    explicit PageView(WebKitWebView* view);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // Has the view show the HTML page in the file at `path`, at the file's
    // address; throws std::runtime_error when the file cannot be read.
    void navigate(const std::string& path);

    // Lets the page call window.webkit.messageHandlers[name].postMessage(v),
    // whose promise settles with the handler's reply.
    void on_message(const std::string& name, Handler handler);

    WebKitWebView* view() const { return view_; }

private:
    struct Channel;
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static gboolean refuse_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                        gpointer);
    static GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer);

    WebKitWebView* view_;
    std::string allowed_;  // the address navigate() asked for, until it is loaded
    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<gulong> handlers_;
};

}  // namespace quorvel::platform

#endif
