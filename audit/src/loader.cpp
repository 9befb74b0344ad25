#include "loader.h"

#include <Lexicon.hpp>
#include <MarisaDict.hpp>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "quorvel/auditor.h"

namespace quorvel::audit {
namespace {

// Forward maximum matching over friso's lexicon. friso's complex mode
// (MMSEG) splits some ambiguous runs better (研究/生命 where this gives
// 研究生/命) but reads about 3 MB of Chinese a second here against 25 in this
// mode, and an audit has to read a large page in well under a second.
constexpr friso_mode_t kSegmentMode = __FRISO_SIMPLE_MODE__;

std::string file_error(const std::string& what, const std::string& path, int error) {
    return "cannot load " + what + " " + path + ": " + std::strerror(error);
}

// The only character of UTF-8 text, or a negative value when it holds not
// exactly one.
UChar32 single_char(const std::string& s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    UChar32 c = -1;
    if (n > 0) U8_NEXT(p, i, n, c);
    return i == n ? c : -1;
}

}  // namespace

Lexicon::~Lexicon() {
    friso_free_config(config_);
    friso_free(friso_);
}

bool Lexicon::is_stop_word(const char* word) const {
    return friso_dic_match(friso_->dic, __LEX_STOPWORDS__, const_cast<fstring>(word)) != 0;
}

std::unique_ptr<const Lexicon> load_lexicon(const std::string& folder) {
    std::string dir = folder;
    if (dir.empty() || dir.back() != '/') dir += '/';
    // friso reports a missing file only on standard output: look first.
    const std::string ini = dir + "friso.lex.ini";
    if (std::FILE* f = std::fopen(ini.c_str(), "rb")) {
        std::fclose(f);
    } else {
        throw LoadError(file_error("friso's lexicon", ini, errno));
    }

    friso_t friso = friso_new();
    friso_config_t config = friso_new_config();
    friso->charset = FRISO_UTF8;
    friso->dic = friso_dic_new();
    friso_init_config(config);
    friso_set_mode(config, kSegmentMode);
    config->add_syn = 0;    // no synonyms among the words
    config->clr_stw = 0;    // stop words stay: they are words of the text
    config->keep_urec = 0;
    config->en_sseg = 0;
    auto lexicon = std::make_unique<Lexicon>(friso, config);
    friso_dic_load_from_ifile(friso, config, dir.data(), config->max_len * 3);
    if (friso_spec_dic_size(friso->dic, __LEX_CJK_WORDS__) == 0 ||
        friso_spec_dic_size(friso->dic, __LEX_STOPWORDS__) == 0) {
        throw LoadError("cannot load friso's lexicon " + ini + ": it holds no words or no stop words");
    }
    return lexicon;
}

CharMap load_chinese_variants(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw LoadError(file_error("OpenCC's table", file, errno));
    opencc::MarisaDictPtr dict;
    try {
        dict = opencc::MarisaDict::NewFromFile(f);
    } catch (const std::exception& e) {
        std::fclose(f);
        throw LoadError("cannot load OpenCC's table " + file + ": " + e.what());
    }
    std::fclose(f);

    CharMap map;
    const opencc::LexiconPtr entries = dict->GetLexicon();
    for (std::size_t i = 0; i < entries->Length(); ++i) {
        const opencc::DictEntry* e = entries->At(i);
        const UChar32 from = single_char(e->Key());
        const UChar32 to = single_char(e->GetDefault());
        if (from < 0 || to < 0 || from == to || U16_LENGTH(from) != U16_LENGTH(to)) continue;
        map.emplace(static_cast<char32_t>(from), static_cast<char32_t>(to));
    }
    if (map.empty()) throw LoadError("cannot load OpenCC's table " + file + ": it holds no characters");
    return map;
}

}  // namespace quorvel::audit
