#include "segment.h"

#include <unicode/locid.h>
#include <unicode/rbbi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstring>
#include <new>

namespace quorvel::audit {
namespace {

// The character at byte i of valid UTF-8 text, and where the next starts.
UChar32 char_at(std::string_view s, std::size_t& i) {
    UChar32 c;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    auto k = static_cast<std::int32_t>(i);
    U8_NEXT_UNSAFE(p, k, c);
    i = static_cast<std::size_t>(k);
    return c;
}

bool is_kana(UChar32 c) {
    if (c < 0x3040) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(c, &status);
    return s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_KATAKANA_OR_HIRAGANA;
}

bool holds_kana(std::string_view block) {
    for (std::size_t i = 0; i < block.size();) {
        if (static_cast<unsigned char>(block[i]) < 0x80) {
            ++i;
        } else if (is_kana(char_at(block, i))) {
            return true;
        }
    }
    return false;
}

bool friso_chinese(UChar32 c) { return c >= 0x80 && utf8_cjk_string(static_cast<uint_t>(c)) != 0; }

// What an ICU segment is, from its rule status and its text.
Kind kind_of(std::int32_t status, std::string_view text) {
    if (status >= UBRK_WORD_NUMBER && status < UBRK_WORD_NUMBER_LIMIT) return Kind::Number;
    if (status >= UBRK_WORD_LETTER && status < UBRK_WORD_IDEO_LIMIT) return Kind::Word;
    for (std::size_t i = 0; i < text.size();) {
        if (!u_isUWhiteSpace(char_at(text, i))) return Kind::Mark;
    }
    return Kind::Space;
}

}  // namespace

Segmenter::Segmenter(const Lexicon& lexicon) : lexicon_(lexicon), task_(friso_new_task()) {
    UErrorCode status = U_ZERO_ERROR;
    words_.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words_ || !task_) {
        if (task_) friso_free_task(task_);
        throw std::bad_alloc();
    }
}

Segmenter::~Segmenter() {
    friso_free_task(task_);
    utext_close(text_);
}

const std::vector<Token>& Segmenter::segment(std::string_view block) {
    tokens_.clear();
    const bool japanese = holds_kana(block);
    // Whether the character at byte `at` goes to friso; moves `at` past it.
    const auto to_friso = [&block, japanese](std::size_t& at) {
        const UChar32 c = char_at(block, at);
        return !japanese && friso_chinese(c);
    };
    std::size_t i = 0;
    while (i < block.size()) {
        const std::size_t begin = i;
        const bool chinese = to_friso(i);
        while (i < block.size()) {
            std::size_t next = i;
            if (to_friso(next) != chinese) break;
            i = next;
        }
        if (chinese) {
            chinese_run(block, begin, i);
        } else {
            other_run(block, begin, i);
        }
    }
    return tokens_;
}

void Segmenter::chinese_run(std::string_view block, std::size_t begin, std::size_t end) {
    run_.assign(block.substr(begin, end - begin));
    friso_set_text(task_, run_.data());
    friso_t friso = lexicon_.friso();
    friso_config_t config = lexicon_.config();
    std::size_t at = 0;
    while (at < run_.size()) {
        const friso_token_t t = config->next_token(friso, config, task_);
        if (!t) break;
        const std::size_t len = std::strlen(t->word);
        // Each word friso gives is the text where it stands; should it ever
        // give something else, the rest of the run is taken a character at
        // a time.
        if (len == 0 || run_.compare(at, len, t->word) != 0) break;
        tokens_.push_back({begin + at, begin + at + len, Kind::Word});
        at += len;
    }
    while (at < run_.size()) {
        const std::size_t from = at;
        char_at(run_, at);
        tokens_.push_back({begin + from, begin + at, Kind::Word});
    }
}

void Segmenter::other_run(std::string_view block, std::size_t begin, std::size_t end) {
    const std::string_view run = block.substr(begin, end - begin);
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUTF8(text_, run.data(), static_cast<std::int64_t>(run.size()), &status);
    words_->setText(text_, status);
    if (U_FAILURE(status)) {
        tokens_.push_back({begin, end, Kind::Mark});
        return;
    }
    std::int32_t from = words_->first();
    for (std::int32_t to = words_->next(); to != icu::BreakIterator::DONE; from = to, to = words_->next()) {
        const auto b = static_cast<std::size_t>(from);
        const auto e = static_cast<std::size_t>(to);
        tokens_.push_back({begin + b, begin + e, kind_of(words_->getRuleStatus(), run.substr(b, e - b))});
    }
}

}  // namespace quorvel::audit
