// The encodings web pages are written in, as the WHATWG Encoding Standard
// lists them, with the labels that name them. Code refers to an encoding by
// its entry in this one table, never by comparing names.
#ifndef QUORVEL_INPUT_ENCODING_H
#define QUORVEL_INPUT_ENCODING_H

#include <span>
#include <string_view>

namespace quorvel::input {

// How an encoding's bytes become text.
enum class Decoder : unsigned char {
    Utf8,         // checked, then kept as they are
    Icu,          // an ICU converter
    Table,        // one byte a character: ASCII stands for itself, the upper half from a table
    UserDefined,  // x-user-defined: ASCII stands for itself, 0x80 to 0xFF for U+F780 to U+F7FF
    None,         // "replacement": labels of encodings that must not be decoded
};

struct Encoding {
    std::string_view name;  // as the Encoding Standard names it: "UTF-8", "GBK", "Big5"
    Decoder decoder;
    const char* icu = nullptr;        // the converter, for Decoder::Icu
    const char16_t* high = nullptr;   // for Decoder::Table: what bytes 0x80 to 0xFF stand for
    std::string_view labels;    // the labels that name it, in lower case, separated by spaces
    // UTF-16BE or UTF-16LE: a byte-order mark selects it; a page that
    // declares it is read as UTF-8.
    bool utf16 = false;
    // What a lone byte 0x80, which the converter lacks, stands for: the euro
    // sign in the GB encodings, U+0080 in Shift_JIS. 0 where it is an error.
    char16_t lone_0x80 = 0;
    // Big5's four byte pairs that stand for a letter and a combining mark
    // (Ê̄ Ê̌ ê̄ ê̌), which the converter gives as private-use characters.
    bool big5_pairs = false;
};

// The encoding that a label names ("gb2312" names GBK, "latin1" names
// windows-1252), ignoring case and surrounding white space; nullptr for a
// label no encoding has.
const Encoding* encoding_for_label(std::string_view label);

// The encoding of text in a locale whose character set is `codeset`, as
// nl_langinfo(CODESET) names it. ASCII, the C locale's, is taken for UTF-8:
// that locale says nothing of the terminal, and UTF-8 is what is likely
// there. So is a character set the table lacks.
const Encoding& locale_encoding(std::string_view codeset);

// Every encoding in the table.
std::span<const Encoding> all_encodings();

// The encodings that reading a page names itself.
const Encoding& utf8_encoding();
const Encoding& utf16le_encoding();
const Encoding& utf16be_encoding();
const Encoding& windows1252_encoding();

}  // namespace quorvel::input

#endif
