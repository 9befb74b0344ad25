// libFuzzer target for the dictionary of Chinese words, which the audit
// reads from a file a user may swap: the input up to its first NUL byte is a
// word list, the rest a text. The list must load or fail with LoadError,
// never crash; a list that loads must split the text (its bytes made valid
// UTF-8) into pieces that tile it, each a whole number of characters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "loader.h"
#include "quorvel/auditor.h"
#include "quorvel/density.h"
#include "segment.h"

namespace {

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "dictionary_fuzz: broken: %s\n", property);
        __builtin_trap();
    }
}

bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view list = input.substr(0, nul);
    const std::string text = quorvel::to_valid_utf8(nul == std::string_view::npos ? "" : input.substr(nul + 1));

    std::optional<quorvel::audit::Lexicon> lexicon;
    try {
        // A few Traditional characters with their Simplified forms, so that
        // runs holding them are also looked up folded.
        lexicon.emplace(quorvel::audit::WordDictionary::parse(list, "fuzz"), quorvel::audit::Lexicon::WordSet{},
                        quorvel::audit::CharMap{{U'軟', U'软'}, {U'體', U'体'}, {U'這', U'这'}, {U'個', U'个'}});
    } catch (const quorvel::audit::LoadError&) {
        return 0;
    }
    require(lexicon->words().words() > 0, "a list that loads holds a word");
    quorvel::audit::Segmenter segmenter(*lexicon);
    std::size_t at = 0;
    for (const quorvel::audit::Token& t : segmenter.segment(text)) {
        require(t.begin == at && t.end > t.begin && t.end <= text.size(), "the pieces tile the text");
        require(starts_character(text[t.begin]), "a piece starts a character");
        at = t.end;
    }
    require(at == text.size(), "the pieces cover the text");
    return 0;
}
