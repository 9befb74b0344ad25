#include "encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "quorvel/density.h"

namespace quorvel::input {
namespace {

constexpr std::size_t kPrescanBytes = 1024;

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_folded(std::string_view s, std::size_t at, std::string_view lower_word) {
    if (s.size() - at < lower_word.size()) return false;
    for (std::size_t k = 0; k < lower_word.size(); ++k) {
        if (lower(s[at + k]) != lower_word[k]) return false;
    }
    return true;
}

// The charset named in a Content-Type value, such as "text/html; charset=gbk".
std::optional<std::string_view> charset_from_content(std::string_view v) {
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
            if (c == '=' && !name.empty()) {
                ++pos_;
                return read_value(value);
            }
            if (is_space(c)) break;
            if (c == '/' || c == '>') return true;
            name += lower(c);
            ++pos_;
        }
        while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] != '=') return true;
        ++pos_;
        return read_value(value);
    }

private:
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
std::optional<std::string_view> meta_encoding(std::string_view s, std::size_t& pos) {
    AttributeReader attrs(s, pos);
    std::vector<std::string> seen;
    std::string name;
    std::string value;
    bool got_pragma = false;
    std::optional<bool> need_pragma;
    std::optional<std::string_view> charset;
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
    if (!need_pragma || (*need_pragma && !got_pragma) || !charset) return std::nullopt;
    if (*charset == "UTF-16BE" || *charset == "UTF-16LE") return "UTF-8";
    if (*charset == "x-user-defined") return "windows-1252";
    return charset;
}

std::optional<std::string_view> prescan(std::string_view s) {
    s = s.substr(0, kPrescanBytes);
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (s.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = s.find("-->", pos + 2);
            if (end == std::string_view::npos) return std::nullopt;
            pos = end + 3;
            continue;
        }
        if (starts_with_folded(s, pos, "<meta") && pos + 5 < s.size() &&
            (is_space(s[pos + 5]) || s[pos + 5] == '/')) {
            pos += 5;
            if (const auto enc = meta_encoding(s, pos)) return enc;
            continue;
        }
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
        if (s[pos] == '<' && pos + 1 < s.size() && (s[pos + 1] == '!' || s[pos + 1] == '/' || s[pos + 1] == '?')) {
            const std::size_t end = s.find('>', pos + 2);
            if (end == std::string_view::npos) return std::nullopt;
            pos = end + 1;
            continue;
        }
        ++pos;
    }
    return std::nullopt;
}

// The ICU converter for an encoding name; empty for those decoded by hand.
const char* icu_name(std::string_view encoding) {
    struct Pair {
        std::string_view encoding;
        const char* icu;
    };
    static constexpr Pair kPairs[] = {
        {"IBM866", "ibm-866_P100-1995"},          {"ISO-8859-2", "ibm-912_P100-1995"},
        {"ISO-8859-3", "ibm-913_P100-2000"},      {"ISO-8859-4", "ibm-914_P100-1995"},
        {"ISO-8859-5", "ibm-915_P100-1995"},      {"ISO-8859-6", "ibm-1089_P100-1995"},
        {"ISO-8859-7", "ibm-9005_X110-2007"},     {"ISO-8859-8", "ibm-5012_P100-1999"},
        {"ISO-8859-8-I", "ibm-5012_P100-1999"},   {"ISO-8859-10", "iso-8859_10-1998"},
        {"ISO-8859-13", "ibm-921_P100-1995"},     {"ISO-8859-14", "iso-8859_14-1998"},
        {"ISO-8859-15", "ibm-923_P100-1998"},     {"ISO-8859-16", "iso-8859_16-2001"},
        {"KOI8-R", "ibm-878_P100-1996"},          {"KOI8-U", "ibm-1168_P100-2002"},
        {"macintosh", "macos-0_2-10.2"},          {"windows-874", "windows-874-2000"},
        {"windows-1250", "ibm-5346_P100-1998"},   {"windows-1251", "ibm-5347_P100-1998"},
        {"windows-1252", "ibm-5348_P100-1997"},   {"windows-1253", "ibm-5349_P100-1998"},
        {"windows-1254", "ibm-5350_P100-1998"},   {"windows-1255", "ibm-9447_P100-2002"},
        {"windows-1256", "ibm-9448_X100-2005"},   {"windows-1257", "ibm-9449_P100-2002"},
        {"windows-1258", "ibm-5354_P100-1998"},   {"x-mac-cyrillic", "macos-7_3-10.2"},
        {"GBK", "gb18030"},                       {"gb18030", "gb18030"},
        {"Big5", "ibm-1375_P100-2008"},           {"EUC-JP", "euc-jp-2007"},
        {"ISO-2022-JP", "ISO_2022,locale=ja,version=0"}, {"Shift_JIS", "ibm-943_P15A-2003"},
        {"EUC-KR", "windows-949-2000"},           {"UTF-16BE", "UTF-16BE"},
        {"UTF-16LE", "UTF-16LE"},
    };
    for (const Pair& p : kPairs) {
        if (p.encoding == encoding) return p.icu;
    }
    return "";
}

Decoded failure(std::size_t offset, std::string why) {
    Decoded d;
    d.error_offset = offset;
    d.error = std::move(why);
    return d;
}

// Bytes 0x80 to 0xFF stand for U+F780 to U+F7FF; ASCII stands for itself.
Decoded decode_user_defined(std::string_view bytes) {
    Decoded d;
    d.ok = true;
    d.text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            d.text.push_back(c);
        } else {
            const char32_t cp = 0xF780 + (b - 0x80);
            d.text.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            d.text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            d.text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return d;
}

// Stops at the first byte sequence that does not decode, except the lone
// byte 0x80, which pages in the GB encodings use for the euro sign.
void stop_but_euro(const void* context, UConverterToUnicodeArgs* args, const char* bytes,
                   int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    const bool gb = context != nullptr;
    if (gb && reason == UCNV_ILLEGAL && length == 1 && static_cast<unsigned char>(bytes[0]) == 0x80) {
        static const UChar kEuro = 0x20AC;
        *status = U_ZERO_ERROR;
        ucnv_cbToUWriteUChars(args, &kEuro, 1, 0, status);
    }
    // Otherwise *status keeps the converter's error, which stops it.
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

Decoded decode_with_icu(std::string_view bytes, std::string_view encoding) {
    const char* name = icu_name(encoding);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(name, &status));
    if (U_FAILURE(status) || !cnv) {
        return failure(0, "the encoding " + std::string(encoding) + " is not available");
    }
    // Any non-null context marks a GB encoding for the callback.
    const void* gb = encoding == "GBK" || encoding == "gb18030" ? name : nullptr;
    ucnv_setToUCallBack(cnv.get(), stop_but_euro, gb, nullptr, nullptr, &status);

    Decoded d;
    // UTF-8 needs at most three bytes for each UTF-16 unit, and a decoder
    // gives at most one unit per byte; the untouched part of the reserve
    // costs no memory.
    d.text.reserve(bytes.size() * 3 + 16);
    std::vector<UChar> units(1 << 16);
    const char* src = bytes.data();
    const char* const end = src + bytes.size();
    for (;;) {
        UChar* target = units.data();
        status = U_ZERO_ERROR;
        ucnv_toUnicode(cnv.get(), &target, units.data() + units.size(), &src, end, nullptr, true, &status);
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
            char bad[32];
            int8_t bad_len = sizeof bad;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(cnv.get(), bad, &bad_len, &ignored);
            const auto consumed = static_cast<std::size_t>(src - bytes.data());
            return failure(consumed - static_cast<std::size_t>(bad_len),
                           status == U_TRUNCATED_CHAR_FOUND ? "incomplete character at the end"
                                                            : "bytes that are not " + std::string(encoding));
        }
        const auto produced = static_cast<int32_t>(target - units.data());
        if (produced > 0) {
            const std::size_t at = d.text.size();
            d.text.resize(at + static_cast<std::size_t>(produced) * 3);
            int32_t written = 0;
            UErrorCode conv = U_ZERO_ERROR;
            u_strToUTF8(d.text.data() + at, produced * 3, &written, units.data(), produced, &conv);
            d.text.resize(at + static_cast<std::size_t>(written));
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
    }
    d.ok = true;
    return d;
}

}  // namespace

Sniffed sniff_encoding(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {"UTF-8", 3};
    if (bytes.substr(0, 2) == "\xFE\xFF") return {"UTF-16BE", 2};
    if (bytes.substr(0, 2) == "\xFF\xFE") return {"UTF-16LE", 2};
    if (const auto enc = prescan(bytes)) return {*enc, 0};
    return {"UTF-8", 0};
}

Decoded decode(std::string bytes, std::string_view encoding) {
    if (encoding == "UTF-8") {
        const std::size_t bad = first_invalid_utf8(bytes);
        if (bad != std::string::npos) return failure(bad, "bytes that are not UTF-8");
        Decoded d;
        d.ok = true;
        d.text = std::move(bytes);
        return d;
    }
    if (encoding == "replacement") {
        return failure(0, "the encoding it declares cannot be decoded");
    }
    Decoded d = encoding == "x-user-defined" ? decode_user_defined(bytes) : decode_with_icu(bytes, encoding);
    return d;
}

}  // namespace quorvel::input
