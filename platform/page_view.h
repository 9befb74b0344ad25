// The page view: a web view that shows the program's own page and nothing
// else, and lets that page talk to the program.
#ifndef QUORVEL_PLATFORM_PAGE_VIEW_H
#define QUORVEL_PLATFORM_PAGE_VIEW_H

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvel::platform {

class PageView {
public:
    // The answer to one message from the page: the promise its postMessage()
    // gave settles when the answer is given. Copies answer the same message;
    // the first answer counts. The answer may be given later, after the
    // handler has returned.
    class Reply {
    public:
        // Settles the promise with `value`.
        void operator()(const nlohmann::json& value) const;
        // Settles it with undefined.
        void operator()() const;
        // Rejects it with an error that says `message`.
        void error(const std::string& message) const;

    private:
        friend class PageView;
        struct Pending;
        explicit Reply(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
        std::shared_ptr<Pending> pending_;
    };

    // What the page sent, as JSON (a string in it holds U+FFFD for each lone
    // surrogate of the script's string), and the means to answer it. The
    // message is the handler's own, to take strings out of.
    using Handler = std::function<void(nlohmann::json message, const Reply& reply)>;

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
