#include "report_window.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "background.h"
#include "file_chooser.h"
#include "message_box.h"
#include "resources.h"

namespace platform = quorvel::platform;

namespace {

constexpr const char* kPreparing = "正在准备报告…";

}  // namespace

struct ReportWindow::Signals {
    static ReportWindow* window_of(gpointer data) { return static_cast<ReportWindow*>(data); }
    static gboolean close_requested(GtkWidget*, GdkEvent*, gpointer data) {
        return window_of(data)->CloseRequested();
    }
    static void view_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        window_of(data)->ViewLoadChanged(event);
    }
    static void save_clicked(GtkButton*, gpointer data) { window_of(data)->SaveClicked(); }
    static void print_clicked(GtkButton*, gpointer data) { window_of(data)->PrintClicked(); }
};

ReportWindow::ReportWindow(std::shared_ptr<const quorvel::audit::Auditor> auditor)
    : auditor_(std::move(auditor)), cancellable_(g_cancellable_new()) {
    g_type_ensure(WEBKIT_TYPE_WEB_VIEW);
    g_type_ensure(WEBKIT_TYPE_SETTINGS);
    g_type_ensure(WEBKIT_TYPE_WEB_CONTEXT);
    g_type_ensure(WEBKIT_TYPE_WEBSITE_DATA_MANAGER);
    builder_ = gtk_builder_new_from_resource((std::string(platform::kResourceRoot) + "report_window.ui").c_str());
    gtk_builder_add_callback_symbols(builder_, "CloseRequested", G_CALLBACK(Signals::close_requested),
                                     "ViewLoadChanged", G_CALLBACK(Signals::view_load_changed), "SaveClicked",
                                     G_CALLBACK(Signals::save_clicked), "PrintClicked",
                                     G_CALLBACK(Signals::print_clicked), nullptr);
    window_ = GTK_WINDOW(gtk_builder_get_object(builder_, "report_window"));
    gtk_window_set_icon_name(window_, QUORVEL_APP_ID);
    view_ = WEBKIT_WEB_VIEW(gtk_builder_get_object(builder_, "view"));
    spinner_ = GTK_WIDGET(gtk_builder_get_object(builder_, "spinner"));
    status_ = GTK_WIDGET(gtk_builder_get_object(builder_, "status"));
    save_button_ = GTK_WIDGET(gtk_builder_get_object(builder_, "save_button"));
    print_button_ = GTK_WIDGET(gtk_builder_get_object(builder_, "print_button"));
    report_view_ = std::make_unique<platform::ReportView>(view_);
    // The cleaned text at the end of each keyword's block is laid out when
    // it scrolls into view, not before the report shows: a long text takes
    // the web engine longer than all the rest of the report. In print it is
    // laid out as everything else.
    g_autoptr(WebKitUserStyleSheet) lazy_text = webkit_user_style_sheet_new(
        ".text { content-visibility: auto; contain-intrinsic-size: auto 360px; }\n"
        "@media print { .text { content-visibility: visible; } }",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view_), lazy_text);
    gtk_builder_connect_signals(builder_, this);
}

ReportWindow::~ReportWindow() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    report_view_.reset();
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_clear_object(&builder_);
}

bool ReportWindow::Visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

void ReportWindow::ShowReport(GtkWindow* owner, std::shared_ptr<const ReportSubject> subject) {
    if (!Visible()) PlaceOver(owner);
    gtk_window_present(window_);
    if (subject != subject_) Prepare(std::move(subject));
}

void ReportWindow::Refresh(std::shared_ptr<const ReportSubject> subject) {
    if (Visible() && subject != subject_) Prepare(std::move(subject));
}

void ReportWindow::Start() {
    if (started_) return;
    // The view's web engine starts with its first document: an empty one,
    // ahead of the first report or while it is being made. The window's
    // own resources on the display are made too, off the screen.
    started_ = true;
    loading_ = true;
    gtk_widget_realize(GTK_WIDGET(window_));
    report_view_->show("<!DOCTYPE html><title></title>");
}

void ReportWindow::PlaceOver(GtkWindow* owner) {
    // Centred on the owner, and kept on the owner's monitor.
    int ox = 0, oy = 0, ow = 0, oh = 0, w = 0, h = 0;
    gtk_window_get_position(owner, &ox, &oy);
    gtk_window_get_size(owner, &ow, &oh);
    gtk_window_get_size(window_, &w, &h);
    int x = ox + (ow - w) / 2;
    int y = oy + (oh - h) / 2;
    GdkWindow* where = gtk_widget_get_window(GTK_WIDGET(owner));
    if (GdkMonitor* monitor = where ? gdk_display_get_monitor_at_window(gdk_window_get_display(where), where) : nullptr) {
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        x = std::max(area.x, std::min(x, area.x + area.width - w));
        y = std::max(area.y, std::min(y, area.y + area.height - h));
    }
    gtk_window_move(window_, x, y);
}

void ReportWindow::Prepare(std::shared_ptr<const ReportSubject> subject) {
    subject_ = std::move(subject);
    const unsigned serial = ++serial_;
    SetPreparing(true, kPreparing);
    Start();
    platform::run_in_background(
        cancellable_, [this, serial, subject = subject_, auditor = auditor_]() -> platform::Finish {
            std::string html;
            std::string error;
            try {
                html = render_report_html(*auditor, *subject);
            } catch (const std::bad_alloc&) {
                error = "out of memory";
            } catch (const std::exception& e) {
                error = e.what();
            }
            return [this, serial, html = std::move(html), error = std::move(error)]() mutable {
                ReportMade(serial, std::move(html), std::move(error));
            };
        });
}

void ReportWindow::ReportMade(unsigned serial, std::string html, std::string error) {
    if (serial != serial_) return;  // a newer report was asked for meanwhile
    if (!error.empty()) {
        const std::string why = "Cannot prepare the report: " + error;
        SetPreparing(false, why);
        platform::report_error(window_, why);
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

void ReportWindow::ViewLoadChanged(WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_FINISHED || !loading_) return;
    if (load_again_) {
        load_again_ = false;
        report_view_->show(html_);
        return;
    }
    loading_ = false;
    if (made_serial_ == serial_) SetPreparing(false, "");
}

void ReportWindow::SetPreparing(bool preparing, const std::string& status) {
    preparing_ = preparing;
    if (preparing) {
        gtk_spinner_start(GTK_SPINNER(spinner_));
    } else {
        gtk_spinner_stop(GTK_SPINNER(spinner_));
    }
    gtk_label_set_text(GTK_LABEL(status_), status.c_str());
    // What is saved and printed is the report shown, once it is whole.
    gtk_widget_set_sensitive(save_button_, !preparing && !html_.empty());
    gtk_widget_set_sensitive(print_button_, !preparing && !html_.empty());
}

bool ReportWindow::CloseRequested() {
    gtk_widget_hide(GTK_WIDGET(window_));
    return true;  // kept for the next press of the main window's report button
}

void ReportWindow::SaveClicked() {
    platform::choose_file_to_save(
        window_, "保存报告", "quorvel-report.html", {"HTML 文件", "*.html"}, cancellable_, [this](GFile* file) {
            std::string why;
            if (!platform::save_file(file, html_, why)) {
                g_autofree gchar* where = g_file_get_parse_name(file);
                platform::report_error(window_, std::string("Cannot save the report to \"") + where + "\". " + why);
            }
        });
}

void ReportWindow::PrintClicked() {
    WebKitPrintOperation* print = webkit_print_operation_new(view_);
    // An error while printing is told in a box while the window is there.
    g_signal_connect_object(print, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer window) {
                                platform::report_error(GTK_WINDOW(window),
                                                       std::string("Cannot print the report: ") + error->message);
                            }),
                            window_, GConnectFlags(0));
    // Printing goes on after the dialog; the operation goes when it is done,
    // or at once when the user cancelled it.
    g_signal_connect(print, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }),
                     nullptr);
    if (webkit_print_operation_run_dialog(print, window_) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        g_object_unref(print);
    }
}
