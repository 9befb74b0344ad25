#include "Unit2.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "background.h"
#include "file_chooser.h"
#include "message_box.h"
#include "resources.h"

namespace platform = quorvel::platform;

namespace {

TForm2* form_of(gpointer data) { return static_cast<TForm2*>(data); }

gboolean on_form_close(GtkWidget*, GdkEvent*, gpointer data) { return form_of(data)->FormClose(); }
void on_document_complete(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    form_of(data)->WebBrowser1DocumentComplete(event);
}
void on_button1_click(GtkButton*, gpointer data) { form_of(data)->Button1Click(); }
void on_button2_click(GtkButton*, gpointer data) { form_of(data)->Button2Click(); }

constexpr const char* kPreparing = "正在准备报告…";

}  // namespace

TForm2::TForm2(std::shared_ptr<const quorvel::audit::Auditor> auditor)
    : auditor_(std::move(auditor)), cancellable_(g_cancellable_new()) {
    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    g_type_ensure(WEBKIT_TYPE_SETTINGS);
    g_type_ensure(WEBKIT_TYPE_WEB_CONTEXT);
    g_type_ensure(WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
    builder_ = gtk_builder_new_from_resource((std::string(platform::kResourceRoot) + "Unit2.ui").c_str());
    gtk_builder_add_callback_symbols(builder_, "FormClose", G_CALLBACK(on_form_close), "WebBrowser1DocumentComplete",
                                     G_CALLBACK(on_document_complete), "Button1Click", G_CALLBACK(on_button1_click),
                                     "Button2Click", G_CALLBACK(on_button2_click), nullptr);
    Form2 = GTK_WINDOW(gtk_builder_get_object(builder_, "Form2"));
    gtk_window_set_icon_name(Form2, QUORVEL_APP_ID);
    WebBrowser1 = WEBKIT_WEB_VIEW(gtk_builder_get_object(builder_, "WebBrowser1"));
    Spinner1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Spinner1"));
    Label1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Label1"));
    Button1 = GTK_WIDGET(gtk_builder_get_object(builder_, "Button1"));
    Button2 = GTK_WIDGET(gtk_builder_get_object(builder_, "Button2"));
    report_view_ = std::make_unique<platform::ReportView>(WebBrowser1);
    // The cleaned text at the end of each keyword's block is laid out when
    // it scrolls into view, not before the report shows: a long text takes
    // the web engine longer than all the rest of the report. In print it is
    // laid out as everything else.
    g_autoptr(WebKitUserStyleSheet) lazy_text = webkit_user_style_sheet_new(
        ".text { content-visibility: auto; contain-intrinsic-size: auto 360px; }\n"
        "@media print { .text { content-visibility: visible; } }",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(WebBrowser1), lazy_text);
    gtk_builder_connect_signals(builder_, this);
}

TForm2::~TForm2() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    report_view_.reset();
    gtk_widget_destroy(GTK_WIDGET(Form2));
    g_clear_object(&builder_);
}

bool TForm2::Visible() const { return gtk_widget_get_visible(GTK_WIDGET(Form2)); }

void TForm2::ShowReport(GtkWindow* owner, std::shared_ptr<const ReportSubject> subject) {
    if (!Visible()) PlaceOver(owner);
    gtk_window_present(Form2);
    if (subject != subject_) Prepare(std::move(subject));
}

void TForm2::Refresh(std::shared_ptr<const ReportSubject> subject) {
    if (Visible() && subject != subject_) Prepare(std::move(subject));
}

void TForm2::Start() {
    if (started_) return;
    // The view's web engine starts with its first document: an empty one,
    // ahead of the first report or while it is being made. The window's
    // own resources on the display are made too, off the screen.
    started_ = true;
    loading_ = true;
    gtk_widget_realize(GTK_WIDGET(Form2));
    report_view_->show("<!DOCTYPE html><title></title>");
}

void TForm2::PlaceOver(GtkWindow* owner) {
    // Centred on the owner, and kept on the owner's monitor.
    int ox = 0, oy = 0, ow = 0, oh = 0, w = 0, h = 0;
    gtk_window_get_position(owner, &ox, &oy);
    gtk_window_get_size(owner, &ow, &oh);
    gtk_window_get_size(Form2, &w, &h);
    int x = ox + (ow - w) / 2;
    int y = oy + (oh - h) / 2;
    GdkWindow* where = gtk_widget_get_window(GTK_WIDGET(owner));
    if (GdkMonitor* monitor = where ? gdk_display_get_monitor_at_window(gdk_window_get_display(where), where) : nullptr) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        x = std::max(area.x, std::min(x, area.x + area.width - w));
        y = std::max(area.y, std::min(y, area.y + area.height - h));
    }
    gtk_window_move(Form2, x, y);
}

void TForm2::Prepare(std::shared_ptr<const ReportSubject> subject) {
    subject_ = std::move(subject);
    const unsigned serial = ++serial_;
    SetPreparing(true, kPreparing);
    Start();
    platform::run_in_background(
        cancellable_, [this, serial, subject = subject_, auditor = auditor_]() -> platform::Finish {
            std::string html;
            std::string error;
            try {
                html = render_window_report(*auditor, *subject);
            } catch (const std::bad_alloc&) {
                error = "out of memory";
            } catch (const std::exception& e) {
                error = e.what();
            }
            return [this, serial, html = std::move(html), error = std::move(error)]() mutable {
                Made(serial, std::move(html), std::move(error));
            };
        });
}

void TForm2::Made(unsigned serial, std::string html, std::string error) {
    if (serial != serial_) return;  // a newer report was asked for meanwhile
    if (!error.empty()) {
        const std::string why = "Cannot prepare the report: " + error;
        SetPreparing(false, why);
        platform::report_error(Form2, why);
        return;
    }
    html_ = std::move(html);
    made_serial_ = serial;
    if (loading_) {
        load_again_ = true;
        return;
    }
    loading_ = true;
    report_view_->show(html_);
}

void TForm2::WebBrowser1DocumentComplete(WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_FINISHED || !loading_) return;
    if (load_again_) {
        load_again_ = false;
        report_view_->show(html_);
        return;
    }
    loading_ = false;
    if (made_serial_ == serial_) SetPreparing(false, "");
}

void TForm2::SetPreparing(bool preparing, const std::string& status) {
    preparing_ = preparing;
    if (preparing) {
        gtk_spinner_start(GTK_SPINNER(Spinner1));
    } else {
        gtk_spinner_stop(GTK_SPINNER(Spinner1));
    }
    gtk_label_set_text(GTK_LABEL(Label1), status.c_str());
    // What is saved and printed is the report shown, once it is whole.
    gtk_widget_set_sensitive(Button1, !preparing && !html_.empty());
    gtk_widget_set_sensitive(Button2, !preparing && !html_.empty());
}

bool TForm2::FormClose() {
    gtk_widget_hide(GTK_WIDGET(Form2));
    return true;  // kept for the next press of the main window's report button
}

void TForm2::Button1Click() {
    platform::choose_file_to_save(
        Form2, "保存报告", "quorvel-report.html", {"HTML 文件", "*.html"}, cancellable_, [this](GFile* file) {
            std::string why;
            if (!platform::save_file(file, html_, why)) {
                g_autofree gchar* where = g_file_get_parse_name(file);
                platform::report_error(Form2, std::string("Cannot save the report to \"") + where + "\". " + why);
            }
        });
}

void TForm2::Button2Click() {
    WebKitPrintOperation* print = webkit_print_operation_new(WebBrowser1);
    // An error while printing is told in a box while the window is there.
    g_signal_connect_object(print, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer window) {
                                platform::report_error(GTK_WINDOW(window),
                                                       std::string("Cannot print the report: ") + error->message);
                            }),
                            Form2, GConnectFlags(0));
    // Printing goes on after the dialog; the operation goes when it is done,
    // or at once when the user cancelled it.
    g_signal_connect(print, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }),
                     nullptr);
    if (webkit_print_operation_run_dialog(print, Form2) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        g_object_unref(print);
    }
}
