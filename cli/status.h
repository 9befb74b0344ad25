// The exit statuses of quorvel-density and how the statuses of many inputs
// make one.
#ifndef QUORVEL_CLI_STATUS_H
#define QUORVEL_CLI_STATUS_H

namespace quorvel::cli {

inline constexpr int kComputed = 0;      // every result computed
inline constexpr int kRefused = 1;       // a keyword longer than a page's text
inline constexpr int kTrouble = 2;       // a usage error, or an input that could not be read or decoded
inline constexpr int kBudgetFailed = 3;  // a page failed an assertion of --budget

// The status of a run is the worst of its inputs': trouble, then a failed
// budget, then a refusal, then success.
constexpr int worse(int a, int b) {
    constexpr auto rank = [](int s) { return s == kTrouble ? 3 : s == kBudgetFailed ? 2 : s == kRefused ? 1 : 0; };
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace quorvel::cli

#endif
