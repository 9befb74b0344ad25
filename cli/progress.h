// The progress line: on a terminal, while many inputs are checked, one line
// on standard error with the inputs done, the speed and the time left.
#ifndef QUORVEL_CLI_PROGRESS_H
#define QUORVEL_CLI_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

namespace quorvel::cli {

// Inputs from which the line is shown.
inline constexpr std::size_t kProgressFrom = 5;

// The line's text: "12/340 pages, 56.7 pages/s, 6 s left". Before the first
// input is done there is neither speed nor time left.
std::string progress_text(std::size_t done, std::size_t total, std::chrono::duration<double> elapsed);

class Progress {
public:
    // Shown when `enabled` (standard error is a terminal and --quiet was not
    // given) and there are at least kProgressFrom inputs.
    Progress(std::size_t total, bool enabled);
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
    bool enabled_;
    bool results_on_terminal_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
};

}  // namespace quorvel::cli

#endif
