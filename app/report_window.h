// The report window: the HTML report of the main window's last check, with
// buttons to save it and to print it.
#ifndef QUORVEL_APP_REPORT_WINDOW_H
#define QUORVEL_APP_REPORT_WINDOW_H

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "quorvel/auditor.h"
#include "report_view.h"
#include "report_html.h"

class ReportWindow {
public:
    // Builds the window from its stored description. It is shown by
    // ShowReport() and hidden, not destroyed, when the user closes it.
    explicit ReportWindow(std::shared_ptr<const quorvel::audit::Auditor> auditor);
    ~ReportWindow();
    ReportWindow(const ReportWindow&) = delete;
    ReportWindow& operator=(const ReportWindow&) = delete;

    // Shows the window, centred on `owner` when it was not on the screen,
    // and raises it. Then, unless it shows the report of `subject` already,
    // it makes that report on a worker thread, saying so meanwhile, and shows
    // it when it is ready.
    void ShowReport(GtkWindow* owner, std::shared_ptr<const ReportSubject> subject);

    // Makes the report of `subject` in place of the one shown, without
    // raising the window. Only a window on the screen is refreshed.
    void Refresh(std::shared_ptr<const ReportSubject> subject);

    // Starts the view's web engine on an empty document, with the window
    // off the screen, so that the first report does not wait for it.
    // ShowReport() starts it when this has not.
    void Start();

    // Whether the window is on the screen.
    bool Visible() const;
    // Whether a report is being made or loaded into the view.
    bool Preparing() const { return preparing_; }
    // The report shown (the HTML document), once it is ready; empty before.
    const std::string& Html() const { return html_; }

    // The window's parts, for the tests that look at them and press them;
    // the program itself goes through the methods above.
    struct ForTests {
        static GtkWindow* window(const ReportWindow& w) { return w.window_; }
        static WebKitWebView* view(const ReportWindow& w) { return w.view_; }
        static GtkWidget* status(const ReportWindow& w) { return w.status_; }
        static GtkWidget* save_button(const ReportWindow& w) { return w.save_button_; }
        static GtkWidget* print_button(const ReportWindow& w) { return w.print_button_; }
    };

private:
    // Handlers of the signals the stored description wires by name; the
    // functions it is given (in Signals) hand over to them.
    struct Signals;
    bool CloseRequested();
    void ViewLoadChanged(WebKitLoadEvent event);
    void SaveClicked();
    void PrintClicked();

    void Prepare(std::shared_ptr<const ReportSubject> subject);
    void ReportMade(unsigned serial, std::string html, std::string error);
    void SetPreparing(bool preparing, const std::string& status);
    void PlaceOver(GtkWindow* owner);

    GtkBuilder* builder_ = nullptr;
    // The window's parts, named as in the stored description: the view of
    // the report, and under it a spinner and a status line while a report is
    // being made, and the Save and Print buttons.
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* spinner_ = nullptr;
    GtkWidget* status_ = nullptr;
    GtkWidget* save_button_ = nullptr;
    GtkWidget* print_button_ = nullptr;
    std::unique_ptr<quorvel::platform::ReportView> report_view_;
    std::shared_ptr<const quorvel::audit::Auditor> auditor_;
    // The subject of the report asked for last, and the number of that
    // request: a report made for an earlier one is dropped.
    std::shared_ptr<const ReportSubject> subject_;
    unsigned serial_ = 0;
    bool preparing_ = false;
    // The last report made, and the request it answers.
    std::string html_;
    unsigned made_serial_ = 0;
    // The view is loading a report; another was made meanwhile and is loaded
    // next. One load at a time, so that each load's end is its own.
    bool loading_ = false;
    bool load_again_ = false;
    bool started_ = false;  // the view has been given a document
    // Cancelled when the window goes, so that no work finishes into it.
    GCancellable* cancellable_ = nullptr;
};

#endif
