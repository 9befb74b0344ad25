// The report view: a web view that shows documents the program made, such
// as the HTML report of a page audit, and lets nothing in them reach out.
#ifndef QUORVEL_PLATFORM_REPORT_VIEW_H
#define QUORVEL_PLATFORM_REPORT_VIEW_H

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace quorvel::platform {

class ReportView {
public:
    // Takes charge of `view` (which must outlive this object): it shows the
    // documents given to show() and nothing else. A link to a place in the
    // document scrolls to it; a clicked http or https link opens in the
    // default browser; every other navigation is refused, no new window
    // opens, and the context menu offers nothing but Copy. Whether scripts
    // run and what the document may load are the view's settings and policy,
    // given where the view is made.
    explicit ReportView(WebKitWebView* view);
    ~ReportView();
    ReportView(const ReportView&) = delete;
    ReportView& operator=(const ReportView&) = delete;

    // Shows `html`, an HTML document in UTF-8, in place of what was shown.
    void show(const std::string& html);

    WebKitWebView* view() const { return view_; }

private:
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static gboolean context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer);

    WebKitWebView* view_;
    int loads_asked_ = 0;  // loads show() asked for that have not been let through
    std::vector<gulong> handlers_;
};

}  // namespace quorvel::platform

#endif
