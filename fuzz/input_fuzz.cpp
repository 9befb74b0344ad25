// libFuzzer target for reading pages: finding a page's encoding and decoding
// it. The first input byte picks an encoding from the table (and whether the
// user named it), the second the size of the buffer decoding goes through,
// and the rest is the page. Sniffing must never crash and must give a mark's
// encoding or the named one; decoding must give valid UTF-8 or point inside
// the input, whatever the buffer, and UTF-16 must come back to its bytes.
// Any broken property stops the run with a trap, after a line on stderr
// saying which property it was.
#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "decode.h"
#include "encoding.h"
#include "quorvel/density.h"
#include "sniff.h"

namespace {

using quorvel::input::Decoded;
using quorvel::input::Encoding;

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "input_fuzz: broken: %s\n", property);
        __builtin_trap();
    }
}

// UTF-8 text written as UTF-16 in the byte order of `e`.
std::string utf16_bytes(const std::string& utf8, const Encoding& e) {
    std::u16string units(utf8.size(), u'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &n, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    std::string bytes;
    const bool little = e.name == "UTF-16LE";
    for (int32_t i = 0; i < n; ++i) {
        const char16_t u = units[static_cast<std::size_t>(i)];
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto encodings = quorvel::input::all_encodings();
    const Encoding& e = encodings[(data[0] & 0x7F) % encodings.size()];
    const bool named = data[0] >= 128;
    const std::size_t buffer = 2 + data[1] % 16;
    const std::string page(reinterpret_cast<const char*>(data) + 2, size - 2);

    const quorvel::input::Sniffed s = quorvel::input::sniff_encoding(page, named ? &e : nullptr);
    require(s.encoding != nullptr, "sniffing gives an encoding");
    require(s.bom_length == 0 || s.bom_length == 2 || s.bom_length == 3, "a mark is 2 or 3 bytes");
    require(s.bom_length == 0 || page.size() >= s.bom_length, "a mark lies within the page");
    require(s.bom_length > 0 || !named || s.encoding == &e, "without a mark the named encoding wins");

    const Decoded whole = quorvel::input::decode(page, e);
    if (whole.ok) {
        require(quorvel::first_invalid_utf8(whole.text) == std::string::npos, "decoded text is valid UTF-8");
    } else {
        require(!whole.error.empty(), "a failure says why");
        require(whole.error_offset <= page.size(), "a failure points within the input");
    }
    const Decoded small = quorvel::input::decode(page, e, buffer);
    require(small.ok == whole.ok, "the buffer's size does not change success");
    require(small.text == whole.text, "the buffer's size does not change the text");
    require(small.error_offset == whole.error_offset, "the buffer's size does not change where decoding fails");
    require(small.error == whole.error, "the buffer's size does not change why decoding fails");
    if (e.utf16 && whole.ok) require(utf16_bytes(whole.text, e) == page, "UTF-16 comes back to its bytes");
    return 0;
}
