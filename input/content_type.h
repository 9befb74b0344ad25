// Reading the charset out of an HTTP Content-Type header, as browsers read
// it (the WHATWG rules for MIME types).
#ifndef QUORVEL_INPUT_CONTENT_TYPE_H
#define QUORVEL_INPUT_CONTENT_TYPE_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::input {

// A MIME type: "text/html; charset=gbk" is type "text", subtype "html" and
// the parameter ("charset", "gbk"). Type, subtype and parameter names are in
// lower case; values are as sent, quotes and escapes removed.
struct MimeType {
    std::string type;
    std::string subtype;
    std::vector<std::pair<std::string, std::string>> parameters;  // in order, each name once

    std::string essence() const { return type + "/" + subtype; }
    // The value of a parameter, by its name in lower case.
    std::optional<std::string> parameter(std::string_view name) const;
};

// Parses one MIME type; nothing when it is not one (no subtype, characters a
// type may not hold). Parameters that are malformed are left out, and of two
// with the same name the first counts.
std::optional<MimeType> parse_mime_type(std::string_view text);

// The MIME type that the Content-Type header lines of a response give, as a
// browser works it out from all of them (their values joined by commas, a
// later type winning, a charset carried over when a later line repeats the
// type without one); nothing when none of them holds a MIME type.
std::optional<MimeType> extract_mime_type(const std::vector<std::string>& header_values);

// The charset those header lines declare, if any: "gbk" for
// "text/html; charset=GBK" (the label as sent; encoding_for_label resolves it).
std::optional<std::string> content_type_charset(const std::vector<std::string>& header_values);

}  // namespace quorvel::input

#endif
