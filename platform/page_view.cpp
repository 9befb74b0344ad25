#include "page_view.h"

#include <stdexcept>
#include <utility>

namespace quorvel::platform {
namespace {

// The value of the four hex digits at s[at], or -1 if they are not there.
long hex4(const std::string& s, std::size_t at) {
    if (at + 4 > s.size()) return -1;
    long v = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const int d = g_ascii_xdigit_value(s[k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// JSON as JavaScriptCore writes it, with each lone surrogate, which a
// script's string may hold but Unicode text may not, written as U+FFFD. The
// writer escapes every lone surrogate ("\ud800"), so only escapes are
// looked at.
std::string without_lone_surrogates(std::string json) {
    const auto in = [](long unit, long low, long high) { return unit >= low && unit <= high; };
    for (std::size_t i = 0; i + 1 < json.size(); ++i) {
        if (json[i] != '\\') continue;
        if (json[i + 1] != 'u') {
            ++i;  // another escape: its second character is not a backslash
            continue;
        }
        const long unit = hex4(json, i + 2);
        if (in(unit, 0xD800, 0xDBFF) && json.compare(i + 6, 2, "\\u") == 0 && in(hex4(json, i + 8), 0xDC00, 0xDFFF)) {
            i += 11;  // a surrogate pair
        } else if (in(unit, 0xD800, 0xDFFF)) {
            json.replace(i + 2, 4, "fffd");
            i += 5;
        }
    }
    return json;
}

// The value the page sent, as JSON; null when it has no JSON form.
nlohmann::json to_json(JSCValue* value) {
    g_autofree gchar* text = jsc_value_to_json(value, 0);
    if (text == nullptr) return nullptr;
    nlohmann::json parsed = nlohmann::json::parse(without_lone_surrogates(text), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

}  // namespace

// One message's answer, given at most once.
struct PageView::Reply::Pending {
    Pending(WebKitScriptMessageReply* r, JSCValue* message)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}
    ~Pending() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    // Settles the promise with `value` (owned by the caller), the first time.
    void settle(JSCValue* value) {
        if (answered) return;
        answered = true;
        webkit_script_message_reply_return_value(reply, value);
    }

    WebKitScriptMessageReply* reply;
    JSCContext* context;
    bool answered = false;
};

void PageView::Reply::operator()(const nlohmann::json& value) const {
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    g_autoptr(JSCValue) v = jsc_value_new_from_json(pending_->context, text.c_str());
    pending_->settle(v);
}

void PageView::Reply::operator()() const {
    g_autoptr(JSCValue) v = jsc_value_new_undefined(pending_->context);
    pending_->settle(v);
}

void PageView::Reply::error(const std::string& message) const {
    if (pending_->answered) return;
    pending_->answered = true;
    webkit_script_message_reply_return_error_message(pending_->reply, message.c_str());
}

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
    g_autoptr(WebKitUserStyleSheet) sheet = webkit_user_style_sheet_new(
        "textarea { font-family: monospace; font-size: 11px; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view_), sheet);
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
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    g_autofree gchar* contents = nullptr;
    gsize length = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_file_load_contents(file, nullptr, &contents, &length, nullptr, &error)) {
        throw std::runtime_error(error->message);
    }
    g_autofree gchar* uri = g_file_get_uri(file);
    allowed_ = uri;
    g_autoptr(GBytes) bytes = g_bytes_new_take(g_steal_pointer(&contents), length);
    // Its text is read in the view's default character set, the one the
    // view's settings give for pages of this program.
    const gchar* charset = webkit_settings_get_default_charset(webkit_web_view_get_settings(view_));
    webkit_web_view_load_bytes(view_, bytes, "text/html", charset, allowed_.c_str());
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
            const Reply answer(std::make_shared<Reply::Pending>(reply, value));
            static_cast<Channel*>(data)->handler(to_json(value), answer);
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
