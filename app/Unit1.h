// The main window: the page view over a bar with the publisher's label, a
// Report button, an About button and an Exit button. Pages dropped onto the
// page view are loaded into the page's source area.
#ifndef QUORVEL_APP_UNIT1_H
#define QUORVEL_APP_UNIT1_H

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "drops.h"
#include "page_view.h"
#include "input.h"
#include "quorvel/auditor.h"
#include "report_window.h"
#include "report_html.h"

// The application's identity: its id (set in CMakeLists.txt) names the icon,
// the desktop entry and the window's class.
inline constexpr const char* kApplicationId = QUORVEL_APP_ID;
inline constexpr const char* kApplicationTitle = "Quorvel";

class TForm1 {
public:
    // Builds the window and its components from the window's stored
    // description. FormCreate runs as the window is first shown.
    TForm1();
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void Show();

    // Components, named as in the stored description.
    GtkWindow* Form1 = nullptr;
    WebKitWebView* WebBrowser1 = nullptr;
    GtkWidget* Panel1 = nullptr;
    GtkWidget* Label1 = nullptr;
    GtkWidget* Button1 = nullptr;
    GtkWidget* Button2 = nullptr;
    GtkWidget* ReportButton = nullptr;
    GtkWidget* LoadingSpinner = nullptr;

    // Handlers, wired by name in the stored description.
    void FormCreate();
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    void ReportButtonClick();
    void Label1Click();
    bool ApplicationEvents1Message(const GdkEventButton& event);
    bool Panel1Paint(cairo_t* cr);
    void WebBrowser1DocumentComplete(WebKitLoadEvent event);
    // Files and links dropped onto the page view, in the order of the drop.
    void WebBrowser1DragDrop(const std::vector<std::string>& uris);

    // The page view's keeper, for the page's requests to the program.
    quorvel::platform::PageView* PageView() const { return page_view_.get(); }
    // The report window, once "报告" has opened it.
    ::ReportWindow* ReportWindow() const { return report_window_.get(); }
    // Whether a dropped page is being read or fetched.
    bool Loading() const { return loading_; }

    // How dropped pages are read: links as quorvel-density fetches
    // addresses by default (its timeouts, its size limit), files within the
    // same size limit.
    quorvel::input::PageOptions DropOptions = DroppedPageOptions();
    static quorvel::input::PageOptions DroppedPageOptions();

private:
    using Reply = quorvel::platform::PageView::Reply;
    void Check(nlohmann::json message, const Reply& reply);
    void MessageBox(nlohmann::json message, const Reply& reply);
    // A page as the source area got it from a drop.
    struct DroppedPage {
        std::string source;  // as the source area holds it: line breaks as LF
        std::string name;    // the file's path, or the link's address
        std::string encoding;
    };
    void LoadDropped(const std::string& uri);
    void DroppedPageLoaded(unsigned serial, std::shared_ptr<DroppedPage> page, const std::string& error);

    GtkBuilder* builder_ = nullptr;
    std::unique_ptr<quorvel::platform::PageView> page_view_;
    std::unique_ptr<quorvel::platform::DropTarget> drop_target_;
    // One for the process: it loads its lexicon once, on a worker thread
    // after the page has loaded, so that the first report does not wait.
    std::shared_ptr<const quorvel::audit::Auditor> auditor_;
    bool auditor_prepared_ = false;
    // The last check that was not refused: what "报告" shows.
    std::shared_ptr<const ReportSubject> last_check_;
    std::unique_ptr<::ReportWindow> report_window_;
    // The page last put into the source area from a drop (its source as
    // the source area holds it, its name and encoding), for the report to
    // name when that is the source checked; and the number of the last
    // drop, whose page alone is put there.
    std::shared_ptr<const DroppedPage> dropped_;
    unsigned drop_serial_ = 0;
    bool loading_ = false;
    // Cancelled when the window goes, so that no work finishes into it.
    GCancellable* cancellable_ = nullptr;
};

#endif
