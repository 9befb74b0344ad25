// Tests of page reading: encoding labels, finding a page's encoding, and
// decoding it to UTF-8.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode.h"
#include "encoding.h"
#include "sniff.h"

using quorvel::input::all_encodings;
using quorvel::input::decode;
using quorvel::input::Decoder;
using quorvel::input::Encoding;
using quorvel::input::encoding_for_label;
using quorvel::input::sniff_encoding;

namespace {

TEST(EncodingLabels, ResolveAsWebPagesUseThem) {
    const struct {
        const char* label;
        const char* encoding;  // nullptr: no such encoding
    } cases[] = {
        {"gb2312", "GBK"},         {"GBK", "GBK"},          {" GB_2312-80\t", "GBK"}, {"x-gbk", "GBK"},
        {"gb18030", "gb18030"},    {"big5", "Big5"},        {"Big5-HKSCS", "Big5"},   {"latin1", "windows-1252"},
        {"iso-8859-1", "windows-1252"}, {"us-ascii", "windows-1252"}, {"utf8", "UTF-8"}, {"UTF-8", "UTF-8"},
        {"shift_jis", "Shift_JIS"}, {"utf-16", "UTF-16LE"}, {"hz-gb-2312", "replacement"},
        {"gb 2312", nullptr},      {"", nullptr},           {"utf-8x", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = encoding_for_label(c.label);
        if (c.encoding == nullptr) {
            EXPECT_EQ(got, nullptr) << c.label;
        } else {
            ASSERT_NE(got, nullptr) << c.label;
            EXPECT_EQ(got->name, c.encoding) << c.label;
        }
    }
}

// Each label names exactly one encoding, and each converter the table names
// is one this ICU has.
TEST(EncodingLabels, EveryLabelNamesItsOwnEntryAndEveryConverterOpens) {
    for (const Encoding& e : all_encodings()) {
        std::string_view labels = e.labels;
        while (!labels.empty()) {
            const std::string_view label = labels.substr(0, labels.find(' '));
            EXPECT_EQ(encoding_for_label(label), &e) << label << " in " << e.name;
            labels.remove_prefix(std::min(labels.size(), label.size() + 1));
        }
        if (e.decoder != Decoder::Icu) continue;
        const std::string ascii = e.utf16 ? (e.name == "UTF-16LE" ? std::string("o\0k\0", 4) : std::string("\0o\0k", 4))
                                          : std::string("ok");
        const auto d = decode(ascii, e);
        EXPECT_TRUE(d.ok) << e.name << ": " << d.error;
        EXPECT_EQ(d.text, "ok") << e.name;
    }
}

TEST(EncodingSniffing, ByteOrderMarkThenNamedThenDeclarationThenUtf8) {
    const std::string padding(1100, 'x');
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
        std::size_t bom;
        const char* named = nullptr;  // the label the user named, if any
    } cases[] = {
        {"no declaration", "<html><p>hi</p>", "UTF-8", 0},
        {"meta charset", "<html><head><meta charset=\"gb2312\">", "GBK", 0},
        {"meta charset unquoted, upper case", "<META CHARSET=Big5>", "Big5", 0},
        {"http-equiv content type", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "GBK",
         0},
        {"content before http-equiv", "<meta content='text/html;charset=windows-1251' http-equiv='content-type'>",
         "windows-1251", 0},
        {"content type without http-equiv is not a declaration", "<meta content=\"text/html; charset=gbk\">", "UTF-8",
         0},
        {"declaration inside a comment is skipped", "<!-- <meta charset=gbk> --><p>", "UTF-8", 0},
        {"declaration past the first 1024 bytes is not read", padding + "<meta charset=gbk>", "UTF-8", 0},
        {"unknown label falls back", "<meta charset=klingon>", "UTF-8", 0},
        {"a declared UTF-16 is read as UTF-8", "<meta charset=utf-16>", "UTF-8", 0},
        {"UTF-8 mark", "\xEF\xBB\xBF<meta charset=gbk>", "UTF-8", 3},
        {"UTF-16LE mark", std::string("\xFF\xFE<\0", 4), "UTF-16LE", 2},
        {"UTF-16BE mark", std::string("\xFE\xFF\0<", 4), "UTF-16BE", 2},
        {"a named encoding wins over a declaration", "<meta charset=gbk>", "Big5", 0, "big5"},
        {"a named encoding wins over UTF-8", "<p>", "windows-1252", 0, "latin1"},
        {"a UTF-16LE mark wins over a named encoding", std::string("\xFF\xFE<\0", 4), "UTF-16LE", 2, "latin1"},
        {"a UTF-8 mark wins over a named encoding", "\xEF\xBB\xBF<p>", "UTF-8", 3, "gbk"},
        {"a named encoding that is the mark's own", "\xFE\xFF\0<", "UTF-16BE", 2, "utf-16be"},
    };
    for (const auto& c : cases) {
        const auto s = sniff_encoding(c.bytes, c.named ? encoding_for_label(c.named) : nullptr);
        EXPECT_EQ(s.encoding->name, c.encoding) << c.name;
        EXPECT_EQ(s.bom_length, c.bom) << c.name;
    }
}

TEST(EncodingDecoding, DecodesOrPointsAtTheFirstBadByte) {
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
        const char* text;     // nullptr: must fail
        std::size_t offset;   // of the failure
    } cases[] = {
        {"GBK", "\xD6\xD0\xCE\xC4 seo", "GBK", "中文 seo", 0},
        {"GBK euro sign", "\x80", "GBK", "€", 0},
        {"gb18030 four-byte sequence", "\x81\x30\x81\x30", "gb18030", "\xC2\x80", 0},
        {"Big5", "\xA4\xA4\xA4\xE5", "Big5", "中文", 0},
        {"windows-1252 upper half", "caf\xE9 \x80", "windows-1252", "café €", 0},
        {"UTF-16LE", std::string("a\0\x2D\x4E", 4), "UTF-16LE", "a中", 0},
        {"UTF-8 passes through", "中文", "UTF-8", "中文", 0},
        {"ISO-8859-16, from the program's own table", "\xA4\xAA\xDE \x80", "iso-8859-16", "€ȘȚ \xC2\x80", 0},
        {"x-user-defined", "a\x80\xFF", "x-user-defined", "a\xEF\x9E\x80\xEF\x9F\xBF", 0},
        {"Shift_JIS lone 0x80 and half-width katakana", "a\x80\xB1", "Shift_JIS", "a\xC2\x80ｱ", 0},
        {"Big5 pairs of a letter and a mark", "\x88\x62\x88\x64|\x88\xA3\x88\xA5", "Big5", "Ê̄Ê̌|ê̄ê̌", 0},
        {"Shift_JIS 0xA0 is no character", "ab\xA0", "Shift_JIS", nullptr, 2},
        {"bad UTF-8", "ab\xE4\xB8x", "UTF-8", nullptr, 2},
        {"bad GBK lead", "ab\xD6\xD0\xFF", "GBK", nullptr, 4},
        {"GBK cut short", "ab\xD6", "GBK", nullptr, 2},
        {"Big5 bad trail", "\xA4\xA4\xA4\x05", "Big5", nullptr, 2},
        {"replacement cannot be decoded", "abc", "replacement", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto d = decode(c.bytes, *encoding_for_label(c.encoding));
        if (c.text == nullptr) {
            EXPECT_FALSE(d.ok) << c.name;
            EXPECT_EQ(d.error_offset, c.offset) << c.name;
            EXPECT_FALSE(d.error.empty()) << c.name;
        } else {
            EXPECT_TRUE(d.ok) << c.name << ": " << d.error;
            EXPECT_EQ(d.text, c.text) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// Large pages across the decoder's buffer boundaries

// A piece of a page: its bytes in the encoding under test, the UTF-8 text
// they stand for, and their length in UTF-16 units.
struct Piece {
    std::string bytes;
    std::string utf8;
    std::size_t units = 0;
};

std::u16string utf16_of(std::string_view utf8) {
    std::u16string u(utf8.size(), u'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(u.data(), static_cast<int32_t>(u.size()), &n, utf8.data(), static_cast<int32_t>(utf8.size()),
                  &status);
    u.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
    return u;
}

// `utf8` written with the encoding's own converter, when every character has
// a mapping there and back.
std::optional<Piece> written(const Encoding& e, std::string_view utf8) {
    const std::u16string text = utf16_of(utf8);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(e.icu, &status);
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::string bytes(text.size() * 8 + 16, '\0');
    const int32_t n = ucnv_fromUChars(cnv, bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    ucnv_close(cnv);
    if (U_FAILURE(status)) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    return Piece{bytes, std::string(utf8), text.size()};
}

// The characters that test an encoding's boundaries: the first character
// outside the Basic Multilingual Plane it has, the first other non-ASCII
// character it has, the lone byte 0x80 where it stands for a character, and
// Big5's pair of a letter and a mark.
std::vector<Piece> special_pieces(const Encoding& e) {
    std::vector<Piece> pieces;
    for (const auto& candidates : {std::vector<const char*>{"😀", "𠀀", "\U00027267"},
                                   std::vector<const char*>{"中", "é", "Ж", "Ω", "ا", "א", "ก", "Ą"}}) {
        for (const char* c : candidates) {
            if (auto p = written(e, c)) {
                pieces.push_back(*p);
                break;
            }
        }
    }
    if (e.big5_pairs) pieces.push_back({"\x88\x62", "Ê̄", 2});
    if (e.lone_0x80 != 0) {
        std::string utf8;
        const char16_t unit = e.lone_0x80;
        int32_t n = 0;
        UErrorCode status = U_ZERO_ERROR;
        char buf[4];
        u_strToUTF8(buf, sizeof buf, &n, reinterpret_cast<const UChar*>(&unit), 1, &status);
        pieces.push_back({"\x80", std::string(buf, static_cast<std::size_t>(n)), 1});
    }
    return pieces;
}

// Pages of a little over three buffers of text, all "a" but for `special`
// placed at `offset` units from each of the first three buffer boundaries,
// decoded and compared with the same text as UTF-8. ICU's converters fill
// the buffer up to its end, so a character of two units at offset -1 is cut
// in two there.
TEST(EncodingDecoding, LargePagesKeepEveryCharacterAtEveryBufferBoundary) {
    constexpr std::size_t N = quorvel::input::kDecodeBufferUnits;
    std::size_t tested = 0;
    for (const Encoding& e : all_encodings()) {
        if (e.decoder != Decoder::Icu) continue;
        const std::vector<Piece> specials = special_pieces(e);
        EXPECT_FALSE(specials.empty()) << e.name;
        for (const Piece& special : specials) {
            for (const int offset : {-3, -2, -1, 0, 1, 2}) {
                std::string bytes;
                std::string expected;
                std::size_t units = 0;
                const auto add = [&](const Piece& p) {
                    bytes += p.bytes;
                    expected += p.utf8;
                    units += p.units;
                };
                for (std::size_t k = 1; k <= 3; ++k) {
                    const std::size_t at = k * N + static_cast<std::size_t>(static_cast<long>(offset));
                    add(*written(e, std::string(at - units, 'a')));
                    add(special);
                }
                add(*written(e, std::string(N / 2, 'b')));
                const auto d = decode(bytes, e);
                // Compared whole, so that a failure does not print a few
                // hundred kilobytes.
                EXPECT_TRUE(d.ok && d.text == expected)
                    << e.name << ", " << special.utf8 << " at offset " << offset << ": " << d.error << ", "
                    << d.text.size() << " bytes of text for " << expected.size();
                ++tested;
            }
        }
    }
    EXPECT_GT(tested, 0u);
}

}  // namespace
