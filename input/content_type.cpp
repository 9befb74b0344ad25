/*
 * Parses HTTP Content-Type header values into MimeType records and reads their charset.
 * extract_mime_type joins every header line with commas, split_header_value cuts that text at
 * commas outside quoted strings, and parse_mime_type reads each piece into a type, a subtype and a
 * parameter list. content_type_charset is the charset parameter of the type that extract_mime_type
 * picks. Type, subtype and parameter names are lowercased as they are read.
 */
#include "content_type.h"

#include <algorithm>

#include "ascii.h"

namespace quorvel::input {
namespace {

// HTTP's white space: space, tab, line feed, carriage return.
bool is_http_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters of an HTTP token.
bool is_token(char c) {
    if ((c >= '0' && c <= '9') || ascii::is_letter(c)) return true;
    for (const char t : std::string_view("!#$%&'*+-.^_`|~")) {
        if (c == t) return true;
    }
    return false;
}

bool all_token(std::string_view s) {
    for (const char c : s) {
        if (!is_token(c)) return false;
    }
    // An empty string is not a token, so "/html" and "text/" both fail in parse_mime_type.
    return !s.empty();
}

// The characters a quoted string may hold: tab, and every byte from space up
// but DEL.
bool is_quoted_char(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count too; a control byte other than tab makes parse_mime_type drop the
    // whole parameter.
    return b == '\t' || (b >= 0x20 && b != 0x7F);
}

std::string_view trim_http(std::string_view s) {
    while (!s.empty() && is_http_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_http_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii::lower(c);
    return out;
}

// Reads a quoted string starting at the quote at `pos`, up to and past its
// closing quote (or the end); gives the value with escapes removed.
std::string quoted_string(std::string_view s, std::size_t& pos) {
    std::string value;
    // Skips the opening quote; pos ends one past the closing quote, or at s.size() when there is
    // none.
    ++pos;
    while (pos < s.size()) {
        const char c = s[pos++];
        if (c == '"') break;
        if (c == '\\') {
            if (pos >= s.size()) {
                value += '\\';
                break;
            }
            value += s[pos++];
            continue;
        }
        value += c;
    }
    return value;
}

// Splits a header value on the commas that stand outside quoted strings, each
// piece trimmed of HTTP white space.
std::vector<std::string> split_header_value(std::string_view s) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t pos = 0; pos < s.size();) {
        const char c = s[pos];
        if (c == '"') {
            // The quoted string is kept as sent, quotes included.
            const std::size_t start = pos;
            // Only the move of pos matters here: it lands past the closing quote, so a comma
            // inside quotes never splits a piece.
            quoted_string(s, pos);
            piece.append(s.substr(start, pos - start));
            continue;
        }
        ++pos;
        if (c == ',') {
            pieces.emplace_back(trim_http(piece));
            piece.clear();
            continue;
        }
        piece += c;
    }
    // The last piece is always pushed, so an empty input or a trailing comma gives an empty piece,
    // which parse_mime_type rejects for lack of a slash.
    pieces.emplace_back(trim_http(piece));
    return pieces;
}

}  // namespace

std::optional<std::string> MimeType::parameter(std::string_view name) const {
    for (const auto& [n, v] : parameters) {
        if (n == name) return v;
    }
    return std::nullopt;
}

std::optional<MimeType> parse_mime_type(std::string_view text) {
    const std::string_view s = trim_http(text);
    const std::size_t slash = s.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view type = s.substr(0, slash);
    std::size_t pos = slash + 1;
    // find gives npos when no ';' follows, and min turns that into the end of s.
    const std::size_t semicolon = std::min(s.find(';', pos), s.size());
    std::string_view subtype = s.substr(pos, semicolon - pos);
    while (!subtype.empty() && is_http_space(subtype.back())) subtype.remove_suffix(1);
    if (!all_token(type) || !all_token(subtype)) return std::nullopt;
    MimeType mime{lower(type), lower(subtype), {}};
    pos = semicolon;
    while (pos < s.size()) {
        ++pos;  // past the ';'
        while (pos < s.size() && is_http_space(s[pos])) ++pos;
        std::size_t end = pos;
        while (end < s.size() && s[end] != ';' && s[end] != '=') ++end;
        const std::string name = lower(s.substr(pos, end - pos));
        pos = end;
        // A name with no '=' before the end of s or before a ';' is skipped.
        if (pos >= s.size()) break;
        if (s[pos] == ';') continue;
        ++pos;  // past the '='
        if (pos >= s.size()) break;
        std::string value;
        if (s[pos] == '"') {
            value = quoted_string(s, pos);
            while (pos < s.size() && s[pos] != ';') ++pos;
        } else {
            end = std::min(s.find(';', pos), s.size());
            value = std::string(trim_http(s.substr(pos, end - pos)));
            pos = end;
            // An unquoted value that trims to nothing drops the parameter, while an empty quoted
            // string "" is kept.
            if (value.empty()) continue;
        }
        bool valid = all_token(name);
        for (const char c : value) valid = valid && is_quoted_char(c);
        // Of two parameters with the same name the first wins; a later one is dropped even when
        // valid.
        if (valid && !mime.parameter(name)) mime.parameters.emplace_back(name, std::move(value));
    }
    return mime;
}

std::optional<MimeType> extract_mime_type(const std::vector<std::string>& header_values) {
    if (header_values.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& v : header_values) {
        // Joining with ", " lets one split_header_value pass read the lists of all lines as if a
        // single header held them.
        if (!joined.empty()) joined += ", ";
        joined += trim_http(v);
    }
    std::optional<MimeType> mime;
    std::optional<std::string> charset;
    std::string essence;
    for (const std::string& value : split_header_value(joined)) {
        std::optional<MimeType> candidate = parse_mime_type(value);
        if (!candidate || candidate->essence() == "*/*") continue;
        mime = std::move(candidate);
        // A new essence replaces the remembered charset with this piece's own, or with none; the
        // same essence again without a charset inherits it. Example: "text/html; charset=gbk,
        // text/html" ends as text/html with charset gbk.
        if (mime->essence() != essence) {
            charset = mime->parameter("charset");
            essence = mime->essence();
        } else if (!mime->parameter("charset") && charset) {
            mime->parameters.emplace_back("charset", *charset);
        }
    }
    return mime;
}

std::optional<std::string> content_type_charset(const std::vector<std::string>& header_values) {
    const std::optional<MimeType> mime = extract_mime_type(header_values);
    if (!mime) return std::nullopt;
    // Nothing both when no line holds a MIME type and when the chosen type has no charset.
    return mime->parameter("charset");
}

}  // namespace quorvel::input
