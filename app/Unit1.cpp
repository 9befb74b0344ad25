#include "Unit1.h"

#include <exception>
#include <string>

#include "address.h"
#include "message_box.h"
#include "quorvel/density.h"
#include "res.h"
#include "resources.h"
#include "temp_folder.h"

namespace platform = quorvel::platform;

namespace {

// The publisher's site: its home page and its online-tools page, both tagged
// with the tool's query.
constexpr const char* kHomeAddress = "http://www.tesmarin.example/?qq=vintarok";
constexpr const char* kToolsAddress = "http://www.tesmarin.example/tools/?qq=vintarok";

TForm1* form_of(gpointer data) { return static_cast<TForm1*>(data); }

// Signal handlers named in the stored description; each hands over to the
// window's method of the same name.
void on_form_create(GtkWidget*, gpointer data) {
    TForm1* form = form_of(data);
    // A window without a maximise button or a resize frame.
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(form->Form1))) {
        gdk_window_set_functions(w, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
        gdk_window_set_decorations(
            w, GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU | GDK_DECOR_MINIMIZE));
    }
    // An error while the window is created is reported in the application's
    // error box, and the window opens anyway.
    try {
        form->FormCreate();
    } catch (const std::exception& e) {
        platform::report_error(form->Form1, e.what());
    }
}
void on_form_destroy(GtkWidget*, gpointer data) { form_of(data)->FormDestroy(); }
void on_button1_click(GtkButton*, gpointer data) { form_of(data)->Button1Click(); }
void on_button2_click(GtkButton*, gpointer data) { form_of(data)->Button2Click(); }
gboolean on_label1_click(GtkLabel*, gchar*, gpointer data) {
    form_of(data)->Label1Click();
    return TRUE;  // opened here, not by the label's own handler
}
gboolean on_application_events1_message(GtkWidget*, GdkEventButton* event, gpointer data) {
    return form_of(data)->ApplicationEvents1Message(*event);
}
gboolean on_panel1_paint(GtkWidget*, cairo_t* cr, gpointer data) { return form_of(data)->Panel1Paint(cr); }

// A string property of a value the page sent; empty when it is not a string.
std::string string_property(JSCValue* object, const char* name) {
    std::string s;
    JSCValue* v = jsc_value_object_get_property(object, name);
    if (v && jsc_value_is_string(v)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(v);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        if (data) s.assign(data, size);
        g_bytes_unref(bytes);
    }
    g_clear_object(&v);
    return s;
}

void set_string(JSCValue* object, const char* name, const std::string& s) {
    JSCContext* ctx = jsc_value_get_context(object);
    GBytes* bytes = g_bytes_new(s.data(), s.size());
    JSCValue* v = jsc_value_new_string_from_bytes(ctx, bytes);
    jsc_value_object_set_property(object, name, v);
    g_object_unref(v);
    g_bytes_unref(bytes);
}

}  // namespace

TForm1::TForm1() {
    // The icons and the style come with the program.
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(),
                                     (std::string(platform::kResourceRoot) + "icons").c_str());
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_resource(css, (std::string(platform::kResourceRoot) + "quorvel.css").c_str());
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    g_type_ensure(WEBKIT_TYPE_SETTINGS);
    g_type_ensure(WEBKIT_TYPE_WEB_CONTEXT);
    g_type_ensure(WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
    builder_ = gtk_builder_new_from_resource((std::string(platform::kResourceRoot) + "Unit1.ui").c_str());
    gtk_builder_add_callback_symbols(
        builder_, "FormCreate", G_CALLBACK(on_form_create), "FormDestroy", G_CALLBACK(on_form_destroy),
        "Button1Click", G_CALLBACK(on_button1_click), "Button2Click", G_CALLBACK(on_button2_click), "Label1Click",
        G_CALLBACK(on_label1_click), "ApplicationEvents1Message", G_CALLBACK(on_application_events1_message),
        "Panel1Paint", G_CALLBACK(on_panel1_paint), nullptr);

    Form1 = GTK_WINDOW(gtk_builder_get_object(builder_, "Form1"));
    // The icon is the one named after the application id.
    gtk_window_set_icon_name(Form1, kApplicationId);
    WebBrowser1 = WEBKIT_WEB_VIEW(gtk_builder_get_object(builder_, "WebBrowser1"));
    Panel1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Panel1"));
    Label1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Label1"));
    Button1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Button1"));
    Button2 = GTK_WIDGET(gtk_builder_get_object(builder_, "Button2"));

    page_view_ = std::make_unique<platform::PageView>(WebBrowser1);
    page_view_->on_message("check", [this](JSCValue* m, WebKitScriptMessageReply* r) { Check(m, r); });
    page_view_->on_message("messageBox", [this](JSCValue* m, WebKitScriptMessageReply* r) { MessageBox(m, r); });

    gtk_builder_connect_signals(builder_, this);

    // Within the bar, Tab goes to Exit before About, whatever their places.
    // A window description cannot say this, so it is said here.
    GList* chain = g_list_append(g_list_append(nullptr, Button1), Button2);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(Panel1), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
}

TForm1::~TForm1() {
    if (Form1) gtk_widget_destroy(GTK_WIDGET(Form1));
    g_object_unref(builder_);
}

void TForm1::Show() { gtk_widget_show(GTK_WIDGET(Form1)); }

void TForm1::FormCreate() {
    const std::string page = platform::temp_folder() + "temp.htm";
    ExtractResourceToFile("temp", "htm", page);
    page_view_->navigate(page);
}

void TForm1::FormDestroy() {
    // The page view goes with the window; let go of it first.
    page_view_.reset();
    Form1 = nullptr;
    if (gtk_main_level() > 0) gtk_main_quit();
}

void TForm1::Button1Click() { gtk_window_close(Form1); }

void TForm1::Button2Click() { platform::open_address(Form1, kHomeAddress); }

void TForm1::Label1Click() { platform::open_address(Form1, kToolsAddress); }

bool TForm1::ApplicationEvents1Message(const GdkEventButton& event) {
    // Right-button presses, double clicks and releases never reach the page
    // view, so it has nothing to open a menu for.
    return event.button == GDK_BUTTON_SECONDARY;
}

bool TForm1::Panel1Paint(cairo_t* cr) {
    // The bar's background and raised bevel, from the style; its children are
    // drawn on top as usual.
    GtkStyleContext* style = gtk_widget_get_style_context(Panel1);
    const int w = gtk_widget_get_allocated_width(Panel1);
    const int h = gtk_widget_get_allocated_height(Panel1);
    gtk_render_background(style, cr, 0, 0, w, h);
    gtk_render_frame(style, cr, 0, 0, w, h);
    return false;
}

void TForm1::Check(JSCValue* message, WebKitScriptMessageReply* reply) {
    if (!jsc_value_is_object(message)) {
        webkit_script_message_reply_return_error_message(reply, "the check needs a source and a keyword");
        return;
    }
    const quorvel::Check c = quorvel::check(string_property(message, "source"), string_property(message, "keyword"));
    JSCValue* outcome = jsc_value_new_object(jsc_value_get_context(message), nullptr, nullptr);
    JSCValue* refused = jsc_value_new_boolean(jsc_value_get_context(message), c.outcome.refused);
    jsc_value_object_set_property(outcome, "refused", refused);
    g_object_unref(refused);
    set_string(outcome, "text", c.text);
    set_string(outcome, "message", c.outcome.message);
    set_string(outcome, "caption", c.outcome.caption);
    webkit_script_message_reply_return_value(reply, outcome);
    g_object_unref(outcome);
}

void TForm1::MessageBox(JSCValue* message, WebKitScriptMessageReply* reply) {
    if (!jsc_value_is_object(message)) {
        webkit_script_message_reply_return_error_message(reply, "a box needs a text and a caption");
        return;
    }
    // The page waits for the answer, which goes back when the user presses OK.
    struct Pending {
        Pending(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
        ~Pending() {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        }
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };
    auto pending = std::make_shared<Pending>(reply, jsc_value_get_context(message));
    platform::show_message_box(Form1, string_property(message, "text"), string_property(message, "caption"),
                               [pending] {
                                   JSCValue* done = jsc_value_new_undefined(pending->context);
                                   webkit_script_message_reply_return_value(pending->reply, done);
                                   g_object_unref(done);
                               });
}
