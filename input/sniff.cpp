/*
 * Chooses the encoding a page's bytes are read in: a byte-order mark first, then an encoding the
 * caller names, then one from the transport, and otherwise a browser-style prescan of the first
 * bytes for a meta declaration. The prescan moves one position through the bytes; it skips
 * comments and other markup and uses AttributeReader, which advances the caller's position, to
 * step over each tag's attributes. meta_encoding reads one meta tag's attributes, and
 * charset_from_content pulls the label out of a content value.
 */
#include "sniff.h"

#include <optional>
#include <string>
#include <vector>

#include "ascii.h"

namespace quorvel::input {
namespace {

using ascii::is_letter;
using ascii::is_space;
using ascii::lower;
using ascii::starts_with_folded;

// A meta declaration that starts past this many bytes is never seen, since the prescan cuts the
// input here first.
constexpr std::size_t kPrescanBytes = 1024;

// The charset named in a Content-Type value, such as "text/html; charset=gbk".
std::optional<std::string_view> charset_from_content(std::string_view v) {
    // Finds "charset" in any case and keeps searching past it until one is followed, after
    // optional spaces, by '='. For "text/html; charset = gbk" the match is at 11, '=' at 19, and
    // the unquoted value runs to the end: "gbk".
    std::size_t pos = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        for (std::size_t k = pos; k + 7 <= v.size(); ++k) {
            if (starts_with_folded(v, k, "charset")) {
                found = k;
                break;
            }
        }
        if (found == std::string_view::npos) return std::nullopt;
        pos = found + 7;
        while (pos < v.size() && is_space(v[pos])) ++pos;
        if (pos < v.size() && v[pos] == '=') break;
    }
    ++pos;
    while (pos < v.size() && is_space(v[pos])) ++pos;
    if (pos >= v.size()) return std::nullopt;
    // A quoted value is what lies between matching quotes; an unclosed quote gives no charset at
    // all.
    if (v[pos] == '"' || v[pos] == '\'') {
        const std::size_t close = v.find(v[pos], pos + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return v.substr(pos + 1, close - pos - 1);
    }
    std::size_t end = pos;
    while (end < v.size() && !is_space(v[end]) && v[end] != ';') ++end;
    return v.substr(pos, end - pos);
}

// Reads the attributes of a tag the way a browser's encoding prescan does.
class AttributeReader {
public:
    // pos is the caller's own index, so after each next() the caller continues just past what was
    // read.
    AttributeReader(std::string_view s, std::size_t& pos) : s_(s), pos_(pos) {}

    // Reads the next attribute; false when the tag (or the input) ends.
    bool next(std::string& name, std::string& value) {
        name.clear();
        value.clear();
        while (pos_ < s_.size() && (is_space(s_[pos_]) || s_[pos_] == '/')) ++pos_;
        if (pos_ >= s_.size() || s_[pos_] == '>') return false;
        for (;;) {
            if (pos_ >= s_.size()) return false;
            const char c = s_[pos_];
            // An '=' ends the name only once the name has a character; a leading '=' becomes part
            // of the name.
            if (c == '=' && !name.empty()) {
                ++pos_;
                return read_value(value);
            }
            if (is_space(c)) break;
            // A name ended by '/' or '>' has an empty value; that character is left for the next
            // call.
            if (c == '/' || c == '>') return true;
            name += lower(c);
            ++pos_;
        }
        while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
        if (pos_ >= s_.size()) return false;
        // A name followed by spaces and no '=' has no value, and the next call starts a new
        // attribute there.
        if (s_[pos_] != '=') return true;
        ++pos_;
        return read_value(value);
    }

private:
    // Values are lowercased. An unquoted value stops at a space or '>', leaving '>' unread so the
    // next call ends the tag; false means the input ran out mid-value.
    bool read_value(std::string& value) {
        while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
        if (pos_ >= s_.size()) return false;
        const char q = s_[pos_];
        if (q == '"' || q == '\'') {
            for (++pos_; pos_ < s_.size(); ++pos_) {
                if (s_[pos_] == q) {
                    ++pos_;
                    return true;
                }
                value += lower(s_[pos_]);
            }
            return false;
        }
        if (q == '>') return true;
        for (; pos_ < s_.size(); ++pos_) {
            if (is_space(s_[pos_]) || s_[pos_] == '>') return true;
            value += lower(s_[pos_]);
        }
        return false;
    }

    std::string_view s_;
    std::size_t& pos_;
};

// The encoding declared by a meta element starting at pos (just past
// "<meta"), if it declares one.
const Encoding* meta_encoding(std::string_view s, std::size_t& pos) {
    AttributeReader attrs(s, pos);
    // Only the first attribute of each name counts; repeats are ignored.
    std::vector<std::string> seen;
    std::string name;
    std::string value;
    bool got_pragma = false;
    std::optional<bool> need_pragma;
    const Encoding* charset = nullptr;
    while (attrs.next(name, value)) {
        bool dup = false;
        for (const auto& n : seen) dup = dup || n == name;
        if (dup) continue;
        seen.push_back(name);
        if (name == "http-equiv") {
            got_pragma = got_pragma || value == "content-type";
        } else if (name == "content" && !charset) {
            if (const auto cs = charset_from_content(value)) {
                charset = encoding_for_label(*cs);
                need_pragma = true;
            }
        } else if (name == "charset") {
            charset = encoding_for_label(value);
            need_pragma = false;
        }
    }
    // A charset taken from content counts only with http-equiv="content-type" in the same tag; an
    // unknown label or no declaration gives nothing.
    if (!need_pragma || (*need_pragma && !got_pragma) || !charset) return nullptr;
    // A UTF-16 declared in the page is read as UTF-8, and a user-defined one as windows-1252.
    if (charset->utf16) return &utf8_encoding();
    if (charset->decoder == Decoder::UserDefined) return &windows1252_encoding();
    return charset;
}

const Encoding* prescan(std::string_view s) {
    s = s.substr(0, kPrescanBytes);
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Searching from pos + 2 lets "<!-->" close itself; an unclosed comment ends the prescan
        // with nothing found.
        if (s.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = s.find("-->", pos + 2);
            if (end == std::string_view::npos) return nullptr;
            pos = end + 3;
            continue;
        }
        if (starts_with_folded(s, pos, "<meta") && pos + 5 < s.size() &&
            (is_space(s[pos + 5]) || s[pos + 5] == '/')) {
            pos += 5;
            // When this meta declares nothing, scanning resumes where its attributes stopped.
            if (const auto enc = meta_encoding(s, pos)) return enc;
            continue;
        }
        // Other tags have their name skipped and attributes read and dropped, so a '>' inside a
        // quoted value does not end the tag; the ++pos steps over the closing '>'.
        if (s[pos] == '<' && pos + 1 < s.size() &&
            (is_letter(s[pos + 1]) || (s[pos + 1] == '/' && pos + 2 < s.size() && is_letter(s[pos + 2])))) {
            while (pos < s.size() && !is_space(s[pos]) && s[pos] != '>') ++pos;
            AttributeReader attrs(s, pos);
            std::string name;
            std::string value;
            while (attrs.next(name, value)) {
            }
            ++pos;
            continue;
        }
        // "<!", "<?", and "</" not followed by a letter are skipped to the next '>'.
        if (s[pos] == '<' && pos + 1 < s.size() && (s[pos + 1] == '!' || s[pos + 1] == '/' || s[pos + 1] == '?')) {
            const std::size_t end = s.find('>', pos + 2);
            if (end == std::string_view::npos) return nullptr;
            pos = end + 1;
            continue;
        }
        ++pos;
    }
    return nullptr;
}

}  // namespace

Sniffed sniff_encoding(std::string_view bytes, const Encoding* named, const Encoding* transport) {
    // The mark's length, 3 for UTF-8 and 2 for UTF-16, is returned so the caller skips it.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {&utf8_encoding(), 3};
    if (bytes.substr(0, 2) == "\xFE\xFF") return {&utf16be_encoding(), 2};
    if (bytes.substr(0, 2) == "\xFF\xFE") return {&utf16le_encoding(), 2};
    if (named) return {named, 0};
    // Unlike a page's own declaration, the header is taken as it is: a
    // UTF-16 it names is read as UTF-16.
    if (transport) return {transport, 0};
    // The prescan runs only when no encoding was named and the transport gave none.
    if (const Encoding* declared = prescan(bytes)) return {declared, 0};
    return {&utf8_encoding(), 0};
}

}  // namespace quorvel::input
