#include "Unit1.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "address.h"
#include "background.h"
#include "input.h"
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
void on_report_button_click(GtkButton*, gpointer data) { form_of(data)->ReportButtonClick(); }
void on_document_complete(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    form_of(data)->WebBrowser1DocumentComplete(event);
}
gboolean on_label1_click(GtkLabel*, gchar*, gpointer data) {
    form_of(data)->Label1Click();
    return TRUE;  // opened here, not by the label's own handler
}
gboolean on_application_events1_message(GtkWidget*, GdkEventButton* event, gpointer data) {
    return form_of(data)->ApplicationEvents1Message(*event);
}
gboolean on_panel1_paint(GtkWidget*, cairo_t* cr, gpointer data) { return form_of(data)->Panel1Paint(cr); }

// A string member of an object the page sent, taken out of it; empty when
// it is not a string.
std::string take_string(nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? std::move(it->get_ref<std::string&>()) : std::string();
}

// A text as a text area holds it once it is put there: each CR LF and each
// lone CR a LF.
std::string with_lf_line_breaks(std::string text) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            text[out++] = '\n';
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
    return text;
}

// How a box names what was dropped: a file by its path, a link by itself
// without its password.
std::string display_name(const std::string& uri) {
    if (quorvel::input::is_address(uri)) return quorvel::input::shown_address(uri);
    g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
    g_autofree gchar* name = g_file_get_parse_name(file);
    return name;
}

// The address a dragged text is, when the whole of it, spaces and line
// breaks around it aside, is one http or https address; else empty.
std::string dragged_address(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(kSpace);
    std::string address = text.substr(first, last - first + 1);
    if (address.find_first_of(kSpace) != std::string::npos || !quorvel::input::is_address(address)) return {};
    return address;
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
        "Button1Click", G_CALLBACK(on_button1_click), "Button2Click", G_CALLBACK(on_button2_click),
        "ReportButtonClick", G_CALLBACK(on_report_button_click), "Label1Click", G_CALLBACK(on_label1_click),
        "ApplicationEvents1Message", G_CALLBACK(on_application_events1_message), "Panel1Paint",
        G_CALLBACK(on_panel1_paint), "WebBrowser1DocumentComplete", G_CALLBACK(on_document_complete), nullptr);

    Form1 = GTK_WINDOW(gtk_builder_get_object(builder_, "Form1"));
    // The icon is the one named after the application id.
    gtk_window_set_icon_name(Form1, kApplicationId);
    WebBrowser1 = WEBKIT_WEB_VIEW(gtk_builder_get_object(builder_, "WebBrowser1"));
    Panel1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Panel1"));
    Label1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Label1"));
    Button1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Button1"));
    Button2 = GTK_WIDGET(gtk_builder_get_object(builder_, "Button2"));
    ReportButton = GTK_WIDGET(gtk_builder_get_object(builder_, "ReportButton"));
    LoadingSpinner = GTK_WIDGET(gtk_builder_get_object(builder_, "LoadingSpinner"));

    page_view_ = std::make_unique<platform::PageView>(WebBrowser1);
    page_view_->on_message("check", [this](nlohmann::json m, const Reply& r) { Check(std::move(m), r); });
    page_view_->on_message("messageBox", [this](nlohmann::json m, const Reply& r) { MessageBox(std::move(m), r); });
    drop_target_ = std::make_unique<platform::DropTarget>(
        GTK_WIDGET(WebBrowser1), [this](const std::vector<std::string>& uris) { WebBrowser1DragDrop(uris); },
        dragged_address);
    auditor_ = std::make_shared<const quorvel::audit::Auditor>();
    cancellable_ = g_cancellable_new();

    gtk_builder_connect_signals(builder_, this);

    // Within the bar, Tab goes to Exit, then About, then Report, whatever
    // their places. A window description cannot say this, so it is said
    // here.
    g_autoptr(GList) chain = g_list_append(g_list_append(g_list_append(nullptr, Button1), Button2), ReportButton);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(Panel1), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

TForm1::~TForm1() {
    g_cancellable_cancel(cancellable_);
    report_window_.reset();
    drop_target_.reset();
    if (Form1) gtk_widget_destroy(GTK_WIDGET(Form1));
    g_clear_object(&cancellable_);
    g_clear_object(&builder_);
}

void TForm1::Show() { gtk_widget_show(GTK_WIDGET(Form1)); }

void TForm1::FormCreate() {
    const std::string page = platform::temp_folder() + "temp.htm";
    ExtractResourceToFile("temp", "htm", page);
    page_view_->navigate(page);
}

void TForm1::FormDestroy() {
    // The report window and the work under way go with the window, and so
    // does the page view; let go of it first.
    g_cancellable_cancel(cancellable_);
    report_window_.reset();
    drop_target_.reset();
    page_view_.reset();
    Form1 = nullptr;
    if (gtk_main_level() > 0) gtk_main_quit();
}

void TForm1::Button1Click() { gtk_window_close(Form1); }

void TForm1::Button2Click() { platform::open_address(Form1, kHomeAddress); }

void TForm1::ReportButtonClick() {
    if (!last_check_) return;
    if (!report_window_) report_window_ = std::make_unique<::ReportWindow>(auditor_);
    report_window_->ShowReport(Form1, last_check_);
}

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

void TForm1::WebBrowser1DocumentComplete(WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_FINISHED || auditor_prepared_) return;
    auditor_prepared_ = true;
    // The report window and its web engine are made now, off the screen,
    // and the audit's lexicon is loaded on a worker thread: each takes
    // longer to start than a report takes to make, and the first press of
    // "报告" waits for neither.
    if (!report_window_) report_window_ = std::make_unique<::ReportWindow>(auditor_);
    report_window_->Start();
    platform::run_in_background(nullptr, [auditor = auditor_]() -> platform::Finish {
        try {
            auditor->prepare(report_audit_options(), true);
        } catch (const std::exception&) {
            // Not lost: a report tries the lexicon again, and says why it
            // cannot be loaded.
        }
        return nullptr;
    });
}

void TForm1::Check(nlohmann::json message, const Reply& reply) {
    if (!message.is_object()) {
        reply.error("the check needs a source and a keyword");
        return;
    }
    std::string source = take_string(message, "source");
    std::string keyword = take_string(message, "keyword");
    const quorvel::Check c = quorvel::check(source, keyword);
    reply({{"refused", c.outcome.refused},
           {"text", c.text},
           {"message", c.outcome.message},
           {"caption", c.outcome.caption}});
    if (c.outcome.refused) return;

    // What "报告" shows from now on; the report itself is made only when it
    // is asked for, or when the report window is open.
    auto subject = std::make_shared<ReportSubject>();
    subject->source = std::move(source);
    subject->keyword = std::move(keyword);
    const bool from_drop = dropped_ && dropped_->source == subject->source;
    subject->name = from_drop ? dropped_->name : kTypedSourceName;
    subject->encoding = from_drop ? dropped_->encoding : kTypedSourceEncoding;
    last_check_ = std::move(subject);
    gtk_widget_set_sensitive(ReportButton, TRUE);
    if (report_window_) report_window_->Refresh(last_check_);
}

void TForm1::MessageBox(nlohmann::json message, const Reply& reply) {
    if (!message.is_object()) {
        reply.error("a box needs a text and a caption");
        return;
    }
    // The page waits for the answer, which goes back when the user presses OK.
    platform::show_message_box(Form1, take_string(message, "text"), take_string(message, "caption"),
                               [reply] { reply(); });
}

void TForm1::WebBrowser1DragDrop(const std::vector<std::string>& uris) {
    if (uris.empty()) return;
    if (uris.size() > 1) {
        std::string text = "Only the first of the " + std::to_string(uris.size()) +
                           " items dropped was loaded: " + display_name(uris.front()) + ". Not loaded:";
        for (std::size_t i = 1; i < uris.size(); ++i) {
            text += '\n';
            text += display_name(uris[i]);
        }
        platform::report_error(Form1, text);
    }
    LoadDropped(uris.front());
}

quorvel::input::PageOptions TForm1::DroppedPageOptions() {
    quorvel::input::PageOptions options;
    // Beyond the limit of a fetched page a text area is of no use either.
    options.max_size_mb = options.fetch.max_size_mb;
    return options;
}

void TForm1::LoadDropped(const std::string& uri) {
    // A later drop takes the place of one still being read.
    const unsigned serial = ++drop_serial_;
    const bool link = quorvel::input::is_address(uri);
    // What is read or fetched, and how the page is named everywhere: a
    // link without its password.
    std::string name = uri;
    std::string shown = link ? quorvel::input::shown_address(uri) : uri;
    if (!link) {
        g_autofree gchar* file = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        if (!file) {
            DroppedPageLoaded(serial, nullptr,
                              "cannot load " + display_name(uri) +
                                  ": only files and http and https addresses can be dropped");
            return;
        }
        name = file;
        shown = file;
    }
    loading_ = true;
    gtk_spinner_start(GTK_SPINNER(LoadingSpinner));
    gtk_widget_set_tooltip_text(LoadingSpinner, ("正在载入 " + shown).c_str());
    platform::run_in_background(cancellable_, [this, serial, link, name, shown,
                                               options = DropOptions]() -> platform::Finish {
        quorvel::input::Page page;
        try {
            page = link ? quorvel::input::load_address(name, options) : quorvel::input::load_page(name, options);
        } catch (const std::bad_alloc&) {
            page.error = (link ? "cannot fetch " : "cannot read ") + shown + ": out of memory";
        } catch (const std::exception& e) {
            // libcurl that cannot be set up.
            page.error = "cannot fetch " + shown + ": " + e.what();
        }
        if (!page.ok) {
            return [this, serial, error = std::move(page.error)] { DroppedPageLoaded(serial, nullptr, error); };
        }
        auto dropped = std::make_shared<DroppedPage>(
            DroppedPage{with_lf_line_breaks(std::move(page.text)), shown, std::string(page.encoding->name)});
        return [this, serial, dropped = std::move(dropped)] { DroppedPageLoaded(serial, dropped, ""); };
    });
}

void TForm1::DroppedPageLoaded(unsigned serial, std::shared_ptr<DroppedPage> page, const std::string& error) {
    if (serial != drop_serial_) return;
    const auto done = [this] {
        loading_ = false;
        gtk_spinner_stop(GTK_SPINNER(LoadingSpinner));
        gtk_widget_set_tooltip_text(LoadingSpinner, nullptr);
    };
    if (!page) {
        done();
        platform::report_error(Form1, error);
        return;
    }
    // The page's source goes into the source area as a value, never as
    // script text. A string crosses without its NUL characters, so the
    // source crosses in the pieces between them, which the page joins.
    GVariantBuilder pieces;
    g_variant_builder_init(&pieces, G_VARIANT_TYPE("a{sv}"));
    std::size_t from = 0;
    for (std::size_t n = 0;; ++n) {
        const std::size_t nul = page->source.find('\0', from);
        const std::string piece = page->source.substr(from, nul == std::string::npos ? nul : nul - from);
        g_variant_builder_add(&pieces, "{sv}", std::to_string(n).c_str(), g_variant_new_string(piece.c_str()));
        if (nul == std::string::npos) break;
        from = nul + 1;
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "pieces", g_variant_builder_end(&pieces));
    g_autoptr(GVariant) values = g_variant_ref_sink(g_variant_builder_end(&arguments));
    struct Call {
        TForm1* form;
        unsigned serial;
        std::shared_ptr<DroppedPage> page;
        std::function<void()> done;
    };
    webkit_web_view_call_async_javascript_function(
        WebBrowser1, "document.forms.MyWords.txt_Info.value = Object.values(pieces).join('\\0');", -1, values,
        nullptr, nullptr, cancellable_,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the window is gone
            if (!value) {
                platform::report_error(call->form->Form1, std::string("Cannot put the page into the source area: ") +
                                                              (error ? error->message : "unknown error"));
            } else {
                call->form->dropped_ = std::move(call->page);
            }
            if (call->serial == call->form->drop_serial_) call->done();
        },
        new Call{this, serial, std::move(page), done});
}
