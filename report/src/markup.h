// Writing markup: the one way any text that is not the renderer's own goes
// into the document.
#ifndef QUORVEL_REPORT_MARKUP_H
#define QUORVEL_REPORT_MARKUP_H

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::report {

// Appends `text` as character data, safe in element content and in a
// double- or single-quoted attribute value: "&", "<", ">", '"' and "'" become
// character references; bytes that are not UTF-8 become U+FFFD, each; control
// characters other than tab and line feed become their pictures (U+2400 …,
// U+2421 for DEL), so nothing invisible or that a parser drops hides in the
// text; U+FFFE and U+FFFF become U+FFFD. Every other character is kept, so a
// character still counts one UTF-16 unit wherever it counted one before
// (positions in the text stay true).
void append_text(std::string& out, std::string_view text);

// Appends a whole number in decimal.
void append_number(std::string& out, std::uint64_t n);

}  // namespace quorvel::report

#endif
