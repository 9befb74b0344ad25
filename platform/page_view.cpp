#include "page_view.h"

#include <stdexcept>
#include <utility>

namespace quorvel::platform {

struct PageView::Channel {
    std::string name;
    Handler handler;
    gulong signal = 0;
};

PageView::PageView(WebKitWebView* view) : view_(view) {
    handlers_.push_back(g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this));
    handlers_.push_back(g_signal_connect(view_, "context-menu", G_CALLBACK(refuse_context_menu), this));
    handlers_.push_back(g_signal_connect(view_, "create", G_CALLBACK(refuse_new_window), this));

    // Text areas in the small monospace type of a desktop browser of old, so
    // that one 80 columns wide fits a page laid out 600 pixels wide.
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        "textarea { font-family: monospace; font-size: 11px; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view_), sheet);
    webkit_user_style_sheet_unref(sheet);
}

PageView::~PageView() {
    for (const gulong id : handlers_) g_signal_handler_disconnect(view_, id);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    for (const auto& c : channels_) {
        g_signal_handler_disconnect(manager, c->signal);
        webkit_user_content_manager_unregister_script_message_handler(manager, c->name.c_str());
    }
}

void PageView::navigate(const std::string& path) {
    // The page is read here and shown as an HTML document at the file's own
    // address. Left to guess, the desktop's type database takes a .htm file
    // that declares the XHTML document type for XML, and an XML parser
    // rejects the page's GB2312 text and HTML entities.
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    const gboolean read = g_file_load_contents(file, nullptr, &contents, &length, nullptr, &error);
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    if (!read) {
        const std::string why = error->message;
        g_clear_error(&error);
        g_free(uri);
        throw std::runtime_error(why);
    }
    allowed_ = uri;
    g_free(uri);
    GBytes* bytes = g_bytes_new_take(contents, length);
    // Its text is read in the view's default character set, the one the
    // view's settings give for pages of this program.
    const gchar* charset = webkit_settings_get_default_charset(webkit_web_view_get_settings(view_));
    webkit_web_view_load_bytes(view_, bytes, "text/html", charset, allowed_.c_str());
    g_bytes_unref(bytes);
}

void PageView::on_message(const std::string& name, Handler handler) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    auto channel = std::make_unique<Channel>();
    channel->name = name;
    channel->handler = std::move(handler);
    const std::string signal = "script-message-with-reply-received::" + name;
    channel->signal = g_signal_connect(
        manager, signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                       gpointer data) -> gboolean {
            static_cast<Channel*>(data)->handler(value, reply);
            return TRUE;
        }),
        channel.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr);
    channels_.push_back(std::move(channel));
}

gboolean PageView::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<PageView*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // Only the load the program asked for goes ahead, once. A clicked
            // link, a dropped file or link, a submitted form, a reload or a
            // script sending the view elsewhere would throw away what the
            // user pasted into the page.
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
            const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (!self->allowed_.empty() && uri && self->allowed_ == uri) {
                self->allowed_.clear();
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;  // responses to the allowed load: shown as usual
    }
}

gboolean PageView::refuse_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                       gpointer) {
    return TRUE;
}

GtkWidget* PageView::refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace quorvel::platform
