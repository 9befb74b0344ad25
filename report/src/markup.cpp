/*
 * Writes text and numbers into markup. append_text first repairs invalid UTF-8 through the density
 * helpers, then append_valid copies the text in runs, writing a replacement only where a byte
 * needs one; append_number writes digits through std::to_chars into a stack buffer.
 */
#include "markup.h"

#include <charconv>

#include "quorvel/density.h"

namespace quorvel::report {

namespace {

// Text known to be valid UTF-8.
void append_valid(std::string& out, std::string_view text) {
    // Unchanged bytes are not copied one by one: flush appends the pending run from run up to i,
    // and each replacement moves run past the bytes it replaced.
    std::size_t run = 0;  // start of the bytes not yet written
    const auto flush = [&](std::size_t i) { out.append(text.substr(run, i - run)); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const char* replacement = nullptr;
        char picture[3];
        switch (b) {
            case '&': replacement = "&amp;"; break;
            case '<': replacement = "&lt;"; break;
            case '>': replacement = "&gt;"; break;
            case '"': replacement = "&quot;"; break;
            case '\'': replacement = "&#39;"; break;
            case '\t':
            // Tab and line feed stay part of the pending run.
            case '\n': continue;
            case 0x7F: replacement = "\xE2\x90\xA1"; break;  // U+2421 SYMBOL FOR DELETE
            case 0xEF:
                // U+FFFE and U+FFFF (EF BF BE, EF BF BF): not characters.
                if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                    static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
                    flush(i);
                    out.append("\xEF\xBF\xBD");
                    // With the loop's ++i this steps past all three bytes; run then starts at the
                    // byte after them.
                    i += 2;
                    run = i + 1;
                }
                continue;
            default:
                // Bytes at or above 0x80 are parts of multibyte characters and stay in the run, so
                // only C0 controls reach the picture below.
                if (b >= 0x20) continue;
                // U+2400 + b: E2 90 80+b.
                picture[0] = '\xE2';
                picture[1] = '\x90';
                // For example, b = 0x0D gives E2 90 8D, which is U+240D.
                picture[2] = static_cast<char>(0x80 + b);
                flush(i);
                out.append(picture, 3);
                run = i + 1;
                continue;
        }
        flush(i);
        out.append(replacement);
        run = i + 1;
    }
    // Writes the tail after the last replacement; text with nothing to replace goes out in this
    // single append.
    flush(text.size());
}

}  // namespace

void append_text(std::string& out, std::string_view text) {
    if (first_invalid_utf8(text) == std::string_view::npos) {
        append_valid(out, text);
    } else {
        append_valid(out, to_valid_utf8(text));
    }
}

void append_number(std::string& out, std::uint64_t n) {
    char buf[24];
    // 24 bytes hold the 20 digits of the largest std::uint64_t, so to_chars always has room here.
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

}  // namespace quorvel::report
