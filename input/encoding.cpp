// The table of encodings and their labels.
#include "encoding.h"

#include <string>

#include "ascii.h"

namespace quorvel::input {
namespace {

// ISO-8859-16's upper half. ICU's data as Debian builds it lacks this
// encoding, so it is decoded from this table.
constexpr char16_t kIso8859_16[128] = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087, 0x0088, 0x0089, 0x008A, 0x008B, 0x008C,
    0x008D, 0x008E, 0x008F, 0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097, 0x0098, 0x0099,
    0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160,
    0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142,
    0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// Lookups walk this table front to back and stop at the first entry whose labels hold the label.
// Each entry sets the field its decoder needs: icu for Decoder::Icu, high for Decoder::Table. GBK,
// gb18030 and Shift_JIS set lone_0x80, Big5 sets big5_pairs, and the two UTF-16 entries set utf16.
// Labels must be lower case and separated by single spaces, because has_label compares words
// exactly and only the label looked up is lowercased. GBK and gb18030 share one converter, as do
// ISO-8859-8 and ISO-8859-8-I.
constexpr Encoding kEncodings[] = {
    {.name = "UTF-8", .decoder = Decoder::Utf8,
     .labels = "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {.name = "IBM866", .decoder = Decoder::Icu, .icu = "ibm-866_P100-1995",
     .labels = "866 cp866 csibm866 ibm866"},
    {.name = "ISO-8859-2", .decoder = Decoder::Icu, .icu = "ibm-912_P100-1995",
     .labels = "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {.name = "ISO-8859-3", .decoder = Decoder::Icu, .icu = "ibm-913_P100-2000",
     .labels = "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {.name = "ISO-8859-4", .decoder = Decoder::Icu, .icu = "ibm-914_P100-1995",
     .labels = "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {.name = "ISO-8859-5", .decoder = Decoder::Icu, .icu = "ibm-915_P100-1995",
     .labels = "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {.name = "ISO-8859-6", .decoder = Decoder::Icu, .icu = "ibm-1089_P100-1995",
     .labels = "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
               "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {.name = "ISO-8859-7", .decoder = Decoder::Icu, .icu = "ibm-9005_X110-2007",
     .labels = "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
               "iso_8859-7:1987 sun_eu_greek"},
    {.name = "ISO-8859-8", .decoder = Decoder::Icu, .icu = "ibm-5012_P100-1999",
     .labels = "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
               "iso_8859-8 iso_8859-8:1988 visual"},
    {.name = "ISO-8859-8-I", .decoder = Decoder::Icu, .icu = "ibm-5012_P100-1999",
     .labels = "csiso88598i iso-8859-8-i logical"},
    {.name = "ISO-8859-10", .decoder = Decoder::Icu, .icu = "iso-8859_10-1998",
     .labels = "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {.name = "ISO-8859-13", .decoder = Decoder::Icu, .icu = "ibm-921_P100-1995",
     .labels = "iso-8859-13 iso8859-13 iso885913"},
    {.name = "ISO-8859-14", .decoder = Decoder::Icu, .icu = "iso-8859_14-1998",
     .labels = "iso-8859-14 iso8859-14 iso885914"},
    {.name = "ISO-8859-15", .decoder = Decoder::Icu, .icu = "ibm-923_P100-1998",
     .labels = "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {.name = "ISO-8859-16", .decoder = Decoder::Table, .high = kIso8859_16,
     .labels = "iso-8859-16"},
    {.name = "KOI8-R", .decoder = Decoder::Icu, .icu = "ibm-878_P100-1996",
     .labels = "cskoi8r koi koi8 koi8-r koi8_r"},
    {.name = "KOI8-U", .decoder = Decoder::Icu, .icu = "ibm-1168_P100-2002",
     .labels = "koi8-ru koi8-u"},
    {.name = "macintosh", .decoder = Decoder::Icu, .icu = "macos-0_2-10.2",
     .labels = "csmacintosh mac macintosh x-mac-roman"},
    {.name = "windows-874", .decoder = Decoder::Icu, .icu = "windows-874-2000",
     .labels = "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {.name = "windows-1250", .decoder = Decoder::Icu, .icu = "ibm-5346_P100-1998",
     .labels = "cp1250 windows-1250 x-cp1250"},
    {.name = "windows-1251", .decoder = Decoder::Icu, .icu = "ibm-5347_P100-1998",
     .labels = "cp1251 windows-1251 x-cp1251"},
    {.name = "windows-1252", .decoder = Decoder::Icu, .icu = "ibm-5348_P100-1997",
     .labels = "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 "
               "iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {.name = "windows-1253", .decoder = Decoder::Icu, .icu = "ibm-5349_P100-1998",
     .labels = "cp1253 windows-1253 x-cp1253"},
    {.name = "windows-1254", .decoder = Decoder::Icu, .icu = "ibm-5350_P100-1998",
     .labels = "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
               "windows-1254 x-cp1254"},
    {.name = "windows-1255", .decoder = Decoder::Icu, .icu = "ibm-9447_P100-2002",
     .labels = "cp1255 windows-1255 x-cp1255"},
    {.name = "windows-1256", .decoder = Decoder::Icu, .icu = "ibm-9448_X100-2005",
     .labels = "cp1256 windows-1256 x-cp1256"},
    {.name = "windows-1257", .decoder = Decoder::Icu, .icu = "ibm-9449_P100-2002",
     .labels = "cp1257 windows-1257 x-cp1257"},
    {.name = "windows-1258", .decoder = Decoder::Icu, .icu = "ibm-5354_P100-1998",
     .labels = "cp1258 windows-1258 x-cp1258"},
    {.name = "x-mac-cyrillic", .decoder = Decoder::Icu, .icu = "macos-7_3-10.2",
     .labels = "x-mac-cyrillic x-mac-ukrainian"},
    {.name = "GBK", .decoder = Decoder::Icu, .icu = "gb18030",
     .labels = "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk", .lone_0x80 = 0x20AC},
    {.name = "gb18030", .decoder = Decoder::Icu, .icu = "gb18030",
     .labels = "gb18030", .lone_0x80 = 0x20AC},
    {.name = "Big5", .decoder = Decoder::Icu, .icu = "ibm-1375_P100-2008",
     .labels = "big5 big5-hkscs cn-big5 csbig5 x-x-big5", .big5_pairs = true},
    {.name = "EUC-JP", .decoder = Decoder::Icu, .icu = "euc-jp-2007",
     .labels = "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {.name = "ISO-2022-JP", .decoder = Decoder::Icu, .icu = "ISO_2022,locale=ja,version=0",
     .labels = "csiso2022jp iso-2022-jp"},
    {.name = "Shift_JIS", .decoder = Decoder::Icu, .icu = "ibm-943_P15A-2003",
     .labels = "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis", .lone_0x80 = 0x0080},
    {.name = "EUC-KR", .decoder = Decoder::Icu, .icu = "windows-949-2000",
     .labels = "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 "
               "windows-949"},
    {.name = "replacement", .decoder = Decoder::None,
     .labels = "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {.name = "UTF-16BE", .decoder = Decoder::Icu, .icu = "UTF-16BE",
     .labels = "unicodefffe utf-16be", .utf16 = true},
    {.name = "UTF-16LE", .decoder = Decoder::Icu, .icu = "UTF-16LE",
     .labels = "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le", .utf16 = true},
    {.name = "x-user-defined", .decoder = Decoder::UserDefined,
     .labels = "x-user-defined"},
};

// Runs at compile time for the references below: a throw is not allowed in a constant expression,
// so a name the table lacks stops the build rather than failing at run time. The comparison is
// exact, so the name must match the table's spelling and case, "windows-1252" and not
// "Windows-1252".
constexpr const Encoding& entry(std::string_view name) {
    for (const Encoding& e : kEncodings) {
        if (e.name == name) return e;
    }
    throw "no such encoding";  // at compile time: the table lacks it
}

// References into kEncodings, bound at compile time; the accessors at the end hand these out, so
// they point at the same entries that encoding_for_label returns.
constexpr const Encoding& kUtf8 = entry("UTF-8");
constexpr const Encoding& kUtf16le = entry("UTF-16LE");
constexpr const Encoding& kUtf16be = entry("UTF-16BE");
constexpr const Encoding& kWindows1252 = entry("windows-1252");

// Whether `labels`, separated by spaces, holds `label`.
bool has_label(std::string_view labels, std::string_view label) {
    // Compares one whole word at a time: substr(0, npos) takes the last word entire. Whole words
    // matter because "iso-8859-1" must not match "iso-8859-10" in ISO-8859-10's labels, which come
    // before windows-1252's.
    while (!labels.empty()) {
        const std::size_t end = labels.find(' ');
        if (labels.substr(0, end) == label) return true;
        // After the last word the loop must stop: remove_prefix(npos + 1) would wrap to
        // remove_prefix(0) and loop forever.
        if (end == std::string_view::npos) break;
        labels.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

// Trims HTML white space, then lowercases ASCII letters only; other bytes are compared as they
// are, so a label with non-ASCII bytes never matches, since every label in the table is ASCII.
// Example: "  GB2312 " becomes "gb2312", found in GBK's labels, and "utf-16" finds UTF-16LE.
const Encoding* encoding_for_label(std::string_view label) {
    label = ascii::trim(label);
    std::string lower(label);
    for (char& c : lower) c = ascii::lower(c);
    for (const Encoding& e : kEncodings) {
        if (has_label(e.labels, lower)) return &e;
    }
    return nullptr;
}

// The codeset is trimmed and lowercased first so that "US-ASCII" or "ANSI_X3.4-1968" is caught by
// the comparisons below.
const Encoding& locale_encoding(std::string_view codeset) {
    std::string name(ascii::trim(codeset));
    for (char& c : name) c = ascii::lower(c);
    // These three names are caught before the lookup because the table files them under
    // windows-1252, which would otherwise be returned.
    if (name == "ansi_x3.4-1968" || name == "ascii" || name == "us-ascii") return kUtf8;
    const Encoding* e = encoding_for_label(name);
    // A codeset the table lacks, or one that names replacement, falls back to UTF-8, so the entry
    // returned never has Decoder::None. Example: "iso-2022-kr" finds replacement and gives UTF-8;
    // "koi8-r" gives KOI8-R.
    return e && e->decoder != Decoder::None ? *e : kUtf8;
}

// The span covers the whole table, in the order encoding_for_label searches it.
std::span<const Encoding> all_encodings() { return kEncodings; }

// Each returns an entry bound at compile time; none searches the table when called.
const Encoding& utf8_encoding() { return kUtf8; }
const Encoding& utf16le_encoding() { return kUtf16le; }
const Encoding& utf16be_encoding() { return kUtf16be; }
const Encoding& windows1252_encoding() { return kWindows1252; }

}  // namespace quorvel::input
