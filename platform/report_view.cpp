#include "report_view.h"

#include <string_view>

#include "address.h"

namespace quorvel::platform {
namespace {

// The address the documents are shown at: they come from the program, not
// from anywhere on the network or the disk.
constexpr const char* kDocumentAddress = "about:blank";

std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

bool is_web_address(const char* uri) {
    g_autofree gchar* scheme = g_uri_parse_scheme(uri);
    return scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
}

// A link the user clicked to a web address goes to the default browser, as
// the main window's label does; anything else just stays where it is.
void hand_to_browser(WebKitWebView* view, WebKitNavigationAction* action, const char* uri) {
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return;
    if (!uri || !is_web_address(uri)) return;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    open_address(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, uri);
}

}  // namespace

ReportView::ReportView(WebKitWebView* view) : view_(view) {
    handlers_.push_back(g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this));
    handlers_.push_back(g_signal_connect(view_, "context-menu", G_CALLBACK(context_menu), this));
    handlers_.push_back(g_signal_connect(view_, "create", G_CALLBACK(refuse_new_window), this));
}

ReportView::~ReportView() {
    for (const gulong id : handlers_) g_signal_handler_disconnect(view_, id);
}

void ReportView::show(const std::string& html) {
    ++loads_asked_;
    webkit_web_view_load_html(view_, html.c_str(), kDocumentAddress);
}

gboolean ReportView::decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<ReportView*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;  // responses to an allowed load: shown as usual
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view target = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // A document show() asked for.
        if (self->loads_asked_ > 0 && target == kDocumentAddress &&
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER) {
            --self->loads_asked_;
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        // A place in the document shown.
        const gchar* shown = webkit_web_view_get_uri(view);
        if (shown && target.find('#') != std::string_view::npos && without_fragment(target) == without_fragment(shown)) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
    }
    webkit_policy_decision_ignore(decision);
    hand_to_browser(view, action, uri);
    return TRUE;
}

gboolean ReportView::context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    // Copy the selection, and nothing else: no reload, no going back, no
    // opening links here.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* i = items; i; i = i->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
        if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_COPY) {
            webkit_context_menu_remove(menu, item);
        }
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0;  // no menu when nothing is left
}

GtkWidget* ReportView::refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace quorvel::platform
