// The main window: the page view over a bar with the publisher's label, a
// Report button, an About button and an Exit button.
#ifndef QUORVEL_APP_UNIT1_H
#define QUORVEL_APP_UNIT1_H

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "Unit2.h"
#include "page_view.h"
#include "quorvel/auditor.h"
#include "window_report.h"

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
    GtkWidget* Button3 = nullptr;

    // Handlers, wired by name in the stored description.
    void FormCreate();
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Label1Click();
    bool ApplicationEvents1Message(const GdkEventButton& event);
    bool Panel1Paint(cairo_t* cr);
    void WebBrowser1DocumentComplete(WebKitLoadEvent event);

    // The page view's keeper, for the page's requests to the program.
    quorvel::platform::PageView* PageView() const { return page_view_.get(); }
    // The report window, once "报告" has opened it.
    TForm2* ReportForm() const { return form2_.get(); }

private:
    using Reply = quorvel::platform::PageView::Reply;
    void Check(nlohmann::json message, const Reply& reply);
    void MessageBox(nlohmann::json message, const Reply& reply);

    GtkBuilder* builder_ = nullptr;
    std::unique_ptr<quorvel::platform::PageView> page_view_;
    // One for the process: it loads its lexicon once, on a worker thread
    // after the page has loaded, so that the first report does not wait.
    std::shared_ptr<const quorvel::audit::Auditor> auditor_;
    bool auditor_prepared_ = false;
    // The last check that was not refused: what "报告" shows.
    std::shared_ptr<const ReportSubject> last_check_;
    std::unique_ptr<TForm2> form2_;
};

#endif
