#include "report.h"

#include <nlohmann/json.hpp>

namespace quorvel::cli {

void write_plain(std::ostream& out, const Result& r, bool prefix_file, bool with_text) {
    if (prefix_file) out << r.file << ": ";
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
