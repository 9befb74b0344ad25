/*
 * Draws the progress line on standard error. progress_text builds its text from the pages done,
 * the listing's counts and the time elapsed, and Progress::draw decides whether to show it, erase
 * it or skip a redraw. advance() counts one input and draws; tick() only draws. Each draw asks the
 * callback for a fresh Listing, since inputs and sitemaps keep being found during the run.
 */
#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

namespace quorvel::cli {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(100);

// Loops over partial writes and gives up on an error or a zero-byte write, so a failing standard
// error only loses the line.
void write_stderr(const std::string& s) {
    std::size_t at = 0;
    while (at < s.size()) {
        const ssize_t n = ::write(STDERR_FILENO, s.data() + at, s.size() - at);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

// Rounds up: 125.2 s becomes 126, "2 min 6 s"; 3700 s gives "1 h 1 min".
std::string duration_text(double seconds) {
    const auto s = static_cast<long long>(std::ceil(seconds));
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

}  // namespace

std::string progress_text(std::size_t done, const Listing& listing, std::chrono::duration<double> elapsed) {
    const std::size_t total = listing.inputs;
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " pages";
    if (listing.sitemaps > 0) {
        text += ", " + std::to_string(listing.sitemaps_read) + "/" + std::to_string(listing.sitemaps) + " sitemaps";
    }
    const double seconds = elapsed.count();
    if (done == 0 || seconds <= 0) return text;
    const double rate = static_cast<double>(done) / seconds;
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.1f", rate);
    text += std::string(", ") + speed + " pages/s";
    // With 40 pages done in 10 s (4.0 pages/s) and 100 in all, the remaining 60 give "15 s left".
    if (listing.complete && done < total) {
        text += ", " + duration_text(static_cast<double>(total - done) / rate) + " left";
    }
    return text;
}

Progress::Progress(std::function<Listing()> listing, bool enabled)
    : listing_(std::move(listing)), enabled_(enabled), results_on_terminal_(::isatty(STDOUT_FILENO) == 1) {}

Progress::~Progress() { hide(); }

void Progress::advance() {
    ++done_;
    draw();
}

void Progress::tick() { draw(); }

void Progress::hide() {
    if (!shown_) return;
    write_stderr("\r\033[K");
    shown_ = false;
}

void Progress::before_results() {
    if (results_on_terminal_) hide();
}

void Progress::draw() {
    if (!enabled_) return;
    const Listing listing = listing_();
    // Erased once everything found is done, or while fewer than kProgressFrom inputs and no
    // sitemaps are known.
    if ((listing.complete && done_ >= listing.inputs) ||
        (listing.inputs < kProgressFrom && listing.sitemaps == 0)) {
        hide();
        return;
    }
    const Clock::time_point now = Clock::now();
    // A line on the screen is redrawn at most ten times a second; one that
    // was taken off for output comes back at once.
    if (shown_ && now - drawn_ < kRedraw) return;
    // What the results wrote so far goes first, so that the line stays last.
    std::cout.flush();
    write_stderr("\r\033[K" + progress_text(done_, listing, now - start_));
    shown_ = true;
    drawn_ = now;
}

}  // namespace quorvel::cli
