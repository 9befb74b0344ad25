/*
 * Parses audit settings from the command line: a LOW:HIGH percent band, a plain count, and a
 * stop-word file read into a list of words. Every parser rejects the whole value on any stray
 * character rather than keeping a valid prefix.
 */
#include "audit_options.h"

#include <charconv>
#include <cmath>

#include "options.h"
#include "quorvel/density.h"

namespace quorvel::cli {
namespace {

std::optional<double> parse_percent(std::string_view s) {
    double value = 0;
    // Accepts plain decimal notation only, finite and not negative, with nothing after it: 2.5
    // passes, 1e2 stops at e and fails, and -1 fails.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<audit::Band> parse_band(std::string_view value, std::string& why) {
    // Splits at the first colon, so 2:8:9 fails because 8:9 is not a number. Equal ends such as
    // 3:3 are accepted. why is written only on failure.
    const std::size_t colon = value.find(':');
    const auto low = colon == std::string_view::npos ? std::nullopt : parse_percent(value.substr(0, colon));
    const auto high = colon == std::string_view::npos ? std::nullopt : parse_percent(value.substr(colon + 1));
    if (!low || !high) {
        why = "expected LOW:HIGH in percent, such as 2:8";
        return std::nullopt;
    }
    if (*low > *high) {
        why = "LOW is above HIGH";
        return std::nullopt;
    }
    return audit::Band{*low, *high};
}

std::optional<std::size_t> parse_count(std::string_view value) {
    std::size_t n = 0;
    // Unsigned decimal only: an empty value, a sign, spaces or a value beyond size_t's range give
    // nullopt.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return n;
}

// Appends to words without clearing it, one word per line, keeping duplicates and dropping blank
// lines. error is set only when false is returned.
bool read_stop_words(const std::string& path, std::vector<std::string>& words, std::string& error) {
    std::string bytes;
    std::string reason;
    if (!read_option_file(path, bytes, reason)) {
        error = "cannot read stop-word file '" + path + "': " + reason;
        return false;
    }
    if (const std::size_t bad = first_invalid_utf8(bytes); bad != std::string::npos) {
        error = "stop-word file '" + path + "' is not UTF-8 (byte " + std::to_string(bad) + ")";
        return false;
    }
    std::string_view rest(bytes);
    // A leading UTF-8 byte order mark is skipped so it does not join the first word.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        // A final line without a newline takes the rest. A trailing newline leaves rest empty, so
        // no extra empty line is read.
        rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
        while (!line.empty() && space(line.front())) line.remove_prefix(1);
        while (!line.empty() && space(line.back())) line.remove_suffix(1);
        // The trimming above also drops CR, so CRLF files give the same words as LF files.
        if (!line.empty()) words.emplace_back(line);
    }
    return true;
}

}  // namespace quorvel::cli
