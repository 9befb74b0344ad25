// The main window: the page view over a bar with the publisher's label, an
// About button and an Exit button.
#ifndef QUORVEL_APP_UNIT1_H
#define QUORVEL_APP_UNIT1_H

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "page_view.h"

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

    // Handlers, wired by name in the stored description.
    void FormCreate();
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    void Label1Click();
    bool ApplicationEvents1Message(const GdkEventButton& event);
    bool Panel1Paint(cairo_t* cr);

    // The page view's keeper, for the page's requests to the program.
    quorvel::platform::PageView* PageView() const { return page_view_.get(); }

private:
    using Reply = quorvel::platform::PageView::Reply;
    void Check(const nlohmann::json& message, const Reply& reply);
    void MessageBox(const nlohmann::json& message, const Reply& reply);

    GtkBuilder* builder_ = nullptr;
    std::unique_ptr<quorvel::platform::PageView> page_view_;
};

#endif
