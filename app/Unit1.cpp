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

// A string member of an object the page sent; empty when it is not a string.
std::string string_member(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

TForm1::TForm1() {
    // The icons and the style come with the program.
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(),
                                     (std::string(platform::kResourceRoot) + "icons").c_str());
    g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
    gtk_css_provider_load_from_resource(css, (std::string(platform::kResourceRoot) + "quorvel.css").c_str());
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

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
    page_view_->on_message("check", [this](const nlohmann::json& m, const Reply& r) { Check(m, r); });
    page_view_->on_message("messageBox", [this](const nlohmann::json& m, const Reply& r) { MessageBox(m, r); });

    gtk_builder_connect_signals(builder_, this);

    // Within the bar, Tab goes to Exit before About, whatever their places.
    // A window description cannot say this, so it is said here.
    g_autoptr(GList) chain = g_list_append(g_list_append(nullptr, Button1), Button2);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(Panel1), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

TForm1::~TForm1() {
    if (Form1) gtk_widget_destroy(GTK_WIDGET(Form1));
    g_clear_object(&builder_);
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

void TForm1::Check(const nlohmann::json& message, const Reply& reply) {
    if (!message.is_object()) {
        reply.error("the check needs a source and a keyword");
        return;
    }
    const quorvel::Check c = quorvel::check(string_member(message, "source"), string_member(message, "keyword"));
    reply({{"refused", c.outcome.refused},
           {"text", c.text},
           {"message", c.outcome.message},
           {"caption", c.outcome.caption}});
}

void TForm1::MessageBox(const nlohmann::json& message, const Reply& reply) {
    if (!message.is_object()) {
        reply.error("a box needs a text and a caption");
        return;
    }
    // The page waits for the answer, which goes back when the user presses OK.
    platform::show_message_box(Form1, string_member(message, "text"), string_member(message, "caption"),
                               [reply] { reply(); });
}
