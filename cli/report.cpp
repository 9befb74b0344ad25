#include "report.h"

#include <nlohmann/json.hpp>

namespace quorvel::cli {

namespace {

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A control character as a $'…' quote writes it: a letter escape where there
// is one, else three octal digits.
void append_escape(std::string& out, char c) {
    static constexpr char kLetters[] = "abtnvfr";  // 7 to 13
    const auto b = static_cast<unsigned char>(c);
    out += '\\';
    if (b >= 7 && b <= 13) {
        out += kLetters[b - 7];
    } else {
        out += static_cast<char>('0' + (b >> 6));
        out += static_cast<char>('0' + ((b >> 3) & 7));
        out += static_cast<char>('0' + (b & 7));
    }
}

}  // namespace

std::string shell_escaped(std::string_view name) {
    bool needed = false;
    for (const char c : name) needed = needed || is_control(c);
    if (!needed) return std::string(name);
    // Within '…' every character but the quote stands for itself; control
    // characters go in $'…' runs between.
    std::string out = "'";
    bool in_escape = false;
    for (const char c : name) {
        if (is_control(c)) {
            if (!in_escape) out += "'$'";
            in_escape = true;
            append_escape(out, c);
            continue;
        }
        if (c == '\'') {
            out += "'\\''";
        } else {
            if (in_escape) out += "''";
            out += c;
        }
        in_escape = false;
    }
    out += '\'';
    return out;
}

void write_plain(std::ostream& out, const Result& r, bool prefix_file, bool with_text) {
    if (prefix_file) out << shell_escaped(r.file) << ": ";
    out << r.outcome.message << '\n';
    if (with_text && !r.outcome.refused) {
        out.write(r.text.data(), static_cast<std::streamsize>(r.text.size()));
        out << '\n';
    }
}

void write_json(std::ostream& out, const Result& r) {
    const Outcome& o = r.outcome;
    nlohmann::ordered_json j;
    // File names are bytes and may not be UTF-8: such bytes are written as
    // U+FFFD, so every string in the object is valid UTF-8.
    j["file"] = to_valid_utf8(r.file);
    j["keyword"] = to_valid_utf8(r.keyword);
    j["refused"] = o.refused;
    j["characters"] = o.characters;
    if (o.counted()) {
        j["occurrences"] = o.occurrences;
        // Written as the box writes it: whole numbers without a decimal part.
        if (o.density_tenths % 10 == 0) {
            j["density"] = o.density_tenths / 10;
        } else {
            j["density"] = static_cast<double>(o.density_tenths) / 10.0;
        }
    } else {
        j["occurrences"] = nullptr;
        j["density"] = nullptr;
    }
    j["message"] = o.message;
    j["caption"] = o.caption;
    if (o.refused) {
        j["text"] = nullptr;
    } else {
        j["text"] = r.text;
    }
    // Streamed rather than dumped to a string, so a large text is not held a
    // third time.
    out << j << '\n';
}

}  // namespace quorvel::cli
