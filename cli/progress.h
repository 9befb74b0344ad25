// The progress line: on a terminal, while many inputs are checked, one line
// on standard error with the inputs done, the sitemaps read, the speed and
// the time left.
#ifndef QUORVEL_CLI_PROGRESS_H
#define QUORVEL_CLI_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "sources.h"

namespace quorvel::cli {

// Inputs from which the line is shown.
inline constexpr std::size_t kProgressFrom = 5;

// The line's text: "12/340 pages, 56.7 pages/s, 6 s left", with ", 3/50
// sitemaps" after the pages when there are sitemaps. The pages are those
// found so far; before the first is done there is no speed, and while
// inputs are still being found no time left.
std::string progress_text(std::size_t done, const Listing& listing, std::chrono::duration<double> elapsed);

class Progress {
public:
    // Shown when `enabled` (standard error is a terminal and --quiet was not
    // given) and `listing` has found at least kProgressFrom inputs or any
    // sitemap.
    Progress(std::function<Listing()> listing, bool enabled);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more input done; the line is drawn again at most ten times a
    // second.
    void advance();
    // Draws the line again if it is due, for the time left to move on while
    // nothing is done.
    void tick();
    // Takes the line off the screen, so that a line written next on
    // standard error starts clean. It comes back at the next advance() or
    // tick().
    void hide();
    // The same before results are written on standard output, when that is
    // a terminal too.
    void before_results();

private:
    void draw();

    using Clock = std::chrono::steady_clock;
    std::function<Listing()> listing_;
    bool enabled_;
    bool results_on_terminal_;
    std::size_t done_ = 0;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
};

}  // namespace quorvel::cli

#endif
