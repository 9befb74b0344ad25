#include "report.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "quorvel/audit_json.h"

namespace quorvel::cli {
namespace {

std::string percent(double value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

void write_terms(std::ostream& out, const char* label, const std::vector<audit::Term>& terms) {
    out << "  " << label << ':';
    if (terms.empty()) out << " none";
    for (std::size_t i = 0; i < terms.size(); ++i) {
        out << (i == 0 ? " " : ", ") << terms[i].term << ' ' << terms[i].count << " ("
            << format_density(terms[i].density_tenths) << "%)";
    }
    out << '\n';
}

// The audit under the message, two spaces in: the band, the regions that
// have text (occurrences/characters, or characters alone for an empty
// keyword), whole words in the body, and the leading terms and phrases.
void write_audit(std::ostream& out, const audit::PageAudit& page, const audit::KeywordAudit& k) {
    out << "  band " << percent(page.band.low) << "–" << percent(page.band.high) << "%: "
        << (k.verdict ? audit::verdict_name(*k.verdict) : "not counted") << '\n';
    const bool empty = !k.regions[0].occurrences.has_value();
    out << "  regions (" << (empty ? "characters" : "occurrences/characters") << "):";
    bool any = false;
    for (std::size_t r = 0; r < audit::kRegionCount; ++r) {
        const audit::RegionCount& c = k.regions[r];
        if (c.characters == 0) continue;
        out << (any ? ", " : " ") << audit::region_name(static_cast<audit::Region>(r)) << ' ';
        if (!empty) out << *c.occurrences << '/';
        out << c.characters;
        any = true;
    }
    out << (any ? "\n" : " none\n");
    if (!empty) {
        out << "  whole words: " << k.whole_words << " of "
            << *k.regions[static_cast<std::size_t>(audit::Region::Body)].occurrences << " in the body\n";
    }
    write_terms(out, "top terms", page.top_terms);
    write_terms(out, "top phrases", page.top_phrases);
}

}  // namespace

namespace {

// The length of the character at `at` when it must not reach a terminal as
// it is, else 0: a control character (C0, DEL, or C1 in UTF-8, which a
// terminal may take for an escape sequence), or a bidirectional control
// such as U+202E, which turns what follows it around on the screen.
std::size_t control_length(std::string_view s, std::size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b < 0x20 || b == 0x7F) return 1;
    if (b < 0x80) return 0;
    std::size_t next = at;
    UChar32 c = 0;
    U8_NEXT(s.data(), next, s.size(), c);
    if (c < 0) return 0;  // not UTF-8: a byte that stands for itself
    return u_charType(c) == U_CONTROL_CHAR || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) ? next - at : 0;
}

// A byte of a control character as a $'…' quote writes it: a letter escape
// where there is one, else three octal digits.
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
    for (std::size_t i = 0; i < name.size() && !needed; ++i) needed = control_length(name, i) > 0;
    if (!needed) return std::string(name);
    // Within '…' every character but the quote stands for itself; control
    // characters go in $'…' runs between, byte by byte.
    std::string out = "'";
    bool in_escape = false;
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        if (const std::size_t n = control_length(name, i); n > 0) {
            if (!in_escape) out += "'$'";
            in_escape = true;
            for (std::size_t k = 0; k < n; ++k) append_escape(out, name[i + k]);
            i += n;
            continue;
        }
        if (c == '\'') {
            out += "'\\''";
        } else {
            if (in_escape) out += "''";
            out += c;
        }
        in_escape = false;
        ++i;
    }
    out += '\'';
    return out;
}

void write_plain(std::ostream& out, const Result& r, bool prefix_file, bool with_text) {
    if (prefix_file) out << shell_escaped(r.file) << ": ";
    out << r.outcome.message << '\n';
    if (r.fold_width || r.fold_chinese) {
        out << "  folding:" << (r.fold_width ? " full-width and half-width forms match" : "")
            << (r.fold_width && r.fold_chinese ? "," : "")
            << (r.fold_chinese ? " Traditional and Simplified Chinese match" : "") << '\n';
    }
    if (r.page && r.audit) write_audit(out, *r.page, *r.audit);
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
        j["density"] = audit::density_json(o.density_tenths);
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
    if (r.fold_width || r.fold_chinese) j["folding"] = audit::folding_json(r.fold_width, r.fold_chinese);
    if (r.page && r.audit) j["report"] = audit::report_json(*r.page, *r.audit);
    if (r.budget) {
        nlohmann::ordered_json& failed = j["budget"] = nlohmann::ordered_json::array();
        for (const Failure* f : *r.budget) failed.push_back(f->json);
    }
    // Streamed rather than dumped to a string, so a large text is not held a
    // third time.
    out << j << '\n';
}

}  // namespace quorvel::cli
