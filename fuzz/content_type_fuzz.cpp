// libFuzzer target for the charset of a Content-Type header: the input is
// header lines, one a line. Parsing must never crash; a MIME type that
// parses must be made of what a MIME type may hold, and written out again
// as the WHATWG rules write one, it must parse back to itself; a charset
// found is one of the values parsed. Any broken property stops the run with
// a trap, after a line on stderr saying which property it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "content_type.h"

namespace {

using quorvel::input::MimeType;

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "content_type_fuzz: broken: %s\n", property);
        __builtin_trap();
    }
}

bool is_token(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    for (const char t : std::string("!#$%&'*+-.^_`|~")) {
        if (c == t) return true;
    }
    return false;
}

bool lower_token(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!is_token(c) || (c >= 'A' && c <= 'Z')) return false;
    }
    return true;
}

// A MIME type written out: values that are not all token characters in
// quotes, with their quotes and backslashes escaped.
std::string serialize(const MimeType& m) {
    std::string s = m.essence();
    for (const auto& [name, value] : m.parameters) {
        s += ";" + name + "=";
        bool token = !value.empty();
        for (const char c : value) token = token && is_token(c);
        if (token) {
            s += value;
            continue;
        }
        s += '"';
        for (const char c : value) {
            if (c == '"' || c == '\\') s += '\\';
            s += c;
        }
        s += '"';
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const std::string& line : lines) {
        const auto mime = quorvel::input::parse_mime_type(line);
        if (!mime) continue;
        require(lower_token(mime->type) && lower_token(mime->subtype), "type and subtype are lower-case tokens");
        for (const auto& [name, value] : mime->parameters) {
            require(lower_token(name), "parameter names are lower-case tokens");
            for (const char c : value) {
                const auto b = static_cast<unsigned char>(c);
                require(b == '\t' || (b >= 0x20 && b != 0x7F), "values hold what a quoted string may");
            }
        }
        const auto again = quorvel::input::parse_mime_type(serialize(*mime));
        require(again.has_value(), "a MIME type written out parses");
        require(again->essence() == mime->essence() && again->parameters == mime->parameters,
                "a MIME type written out parses back to itself");
    }
    const auto charset = quorvel::input::content_type_charset(lines);
    const auto mime = quorvel::input::extract_mime_type(lines);
    require(!charset || (mime && mime->parameter("charset") == charset), "the charset is the type's own");
    return 0;
}
