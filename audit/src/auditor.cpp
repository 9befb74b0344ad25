// The audit of a page: the classic check, then the page read with an HTML
// parser for its regions and words, then each keyword found in the cleaned
// text, in the body and in the other text.
#include "quorvel/auditor.h"

#include <libxml/parser.h>

#include <mutex>
#include <utility>

#include "loader.h"
#include "page_text.h"
#include "quorvel/occurrences.h"
#include "segment.h"
#include "terms.h"
#include "variants.h"

namespace quorvel::audit {

struct Auditor::Data {
    DataFiles files;
    std::once_flag lexicon_loaded;
    std::unique_ptr<const Lexicon> lexicon;
    std::once_flag chinese_loaded;
    CharMap chinese;

    const Lexicon& load_lexicon() {
        // The segmenter looks Traditional characters up in their Simplified
        // forms too: the table comes first.
        const CharMap& variants = *load_chinese(true);
        std::call_once(lexicon_loaded, [this, &variants] { lexicon = audit::load_lexicon(files, variants); });
        return *lexicon;
    }

    const CharMap* load_chinese(bool wanted) {
        if (!wanted) return nullptr;
        std::call_once(chinese_loaded, [this] { chinese = load_chinese_variants(files.chinese_variants); });
        return &chinese;
    }
};

namespace {

Verdict verdict_for(std::uint64_t density_tenths, const Band& band) {
    const auto d = static_cast<double>(density_tenths);
    if (d < band.low * 10.0) return Verdict::Below;
    if (d > band.high * 10.0) return Verdict::Above;
    return Verdict::Within;
}

// Folds a text's variants where it lies; lengths in UTF-16 units stay.
void fold_in_place(std::string& text, const VariantFold& variants) {
    if (variants.any()) text = variants.apply(text);
}

// Counts a keyword's occurrences in the parts of the regions lying in one
// text, and hands each occurrence on to `also`. A region's parts are in
// order and apart, and occurrences come in order, so one pointer per region
// walks its parts once.
template <class Also>
void count_in_parts(const std::string& text, std::string_view keyword, std::uint64_t length, const PageText& page, bool body,
                    KeywordAudit& out, Also also) {
    std::array<std::size_t, kRegionCount> next{};
    find_occurrences(text, keyword, [&](std::uint64_t at) {
        for (std::size_t r = 0; r < kRegionCount; ++r) {
            if (in_body(static_cast<Region>(r)) != body) continue;
            const std::vector<Span>& parts = page.parts[r];
            std::size_t& i = next[r];
            while (i < parts.size() && parts[i].end < at + length) ++i;
            if (i < parts.size() && parts[i].begin <= at) ++*out.regions[r].occurrences;
        }
        also(at);
    });
}

// Takes the words of the title, the meta contents and the body (their texts
// not yet squeezed) into `terms`, and gives where the body's words start and
// end: for each UTF-16 offset of the squeezed body, whether a word starts or
// ends there.
std::vector<bool> take_words(const PageText& page, const VariantFold& variants, Segmenter& segmenter,
                             TermCounter& terms) {
    std::string scratch;
    const auto block_of = [&variants, &scratch](const std::string& text, std::size_t begin, std::size_t end) {
        const std::string_view block = std::string_view(text).substr(begin, end - begin);
        if (!variants.any()) return block;
        scratch.clear();
        variants.append(block, scratch);
        return std::string_view(scratch);
    };
    for (const Span& b : page.other_blocks) {
        const std::string_view block = block_of(page.other.text, b.begin, b.end);
        terms.add(block, segmenter.segment(block));
    }
    std::vector<bool> boundary(page.body.units + 1, false);
    std::size_t node_begin = 0;
    std::uint64_t unit = 0;
    for (const std::size_t node_end : page.body_nodes) {
        const std::string_view block = block_of(page.body.text, node_begin, node_end);
        const std::vector<Token>& tokens = segmenter.segment(block);
        terms.add(block, tokens);
        boundary[unit] = true;
        std::size_t at = 0;
        for (const Token& t : tokens) {
            unit += squeezed_units(block.substr(at, t.end - at));
            at = t.end;
            boundary[unit] = true;
        }
        unit += squeezed_units(block.substr(at));
        node_begin = node_end;
    }
    return boundary;
}

// One keyword in a page whose texts are squeezed and folded as `cleaned` is.
KeywordAudit audit_keyword(const std::string& given, const std::string& cleaned, std::uint64_t characters,
                           const PageText& page, const std::vector<bool>& boundary, const VariantFold& variants,
                           const Band& band) {
    KeywordAudit k;
    k.keyword = given;
    const std::string keyword = variants.apply(to_valid_utf8(given));
    k.outcome = quorvel::measure(cleaned, keyword);
    const bool empty = k.outcome.keyword_length == 0;
    if (k.outcome.counted()) k.verdict = verdict_for(k.outcome.density_tenths, band);
    for (std::size_t r = 0; r < kRegionCount; ++r) {
        for (const Span& p : page.parts[r]) k.regions[r].characters += p.end - p.begin;
        if (!empty) k.regions[r].occurrences = 0;
    }
    if (empty) return k;

    // A keyword too long for the cleaned text is found nowhere in it, but
    // may still be in a region.
    find_occurrences(cleaned, keyword, [&k, characters](std::uint64_t at) {
        if (k.positions.size() < kMaxPositions) k.positions.push_back(at);
        ++k.spread[at * kSlices / characters];
    });
    const std::uint64_t length = k.outcome.keyword_length;
    count_in_parts(page.body.text, keyword, length, page, true, k, [&](std::uint64_t at) {
        if (boundary[at] && boundary[at + length]) ++k.whole_words;
    });
    count_in_parts(page.other.text, keyword, length, page, false, k, [](std::uint64_t) {});
    return k;
}

}  // namespace

Auditor::Auditor(DataFiles files) : data_(std::make_unique<Data>()) {
    data_->files = std::move(files);
    // libxml2 sets itself up once, before any thread parses.
    xmlInitParser();
}

Auditor::~Auditor() = default;

void Auditor::prepare(const Options& options, bool for_audit) const {
    if (for_audit) data_->load_lexicon();
    data_->load_chinese(options.fold_chinese);
}

Outcome Auditor::measure(std::string_view cleaned, std::string_view keyword, const Options& options) const {
    const VariantFold variants(options.fold_width, data_->load_chinese(options.fold_chinese));
    if (!variants.any()) return quorvel::measure(cleaned, keyword);
    return quorvel::measure(variants.apply(to_valid_utf8(cleaned)), variants.apply(to_valid_utf8(keyword)));
}

PageAudit Auditor::audit(std::string source, const std::vector<std::string>& keywords, const Options& options) const {
    const Lexicon& lexicon = data_->load_lexicon();
    const VariantFold variants(options.fold_width, data_->load_chinese(options.fold_chinese));
    if (first_invalid_utf8(source) != std::string::npos) source = to_valid_utf8(source);

    PageText page = read_page(source);
    PageAudit out;
    out.cleaned = clean(std::move(source));
    // Variants are folded before anything is segmented or counted, so that
    // words are split and compared, and keywords found, in the folded forms.
    // The page's texts are folded a block at a time as their words are
    // taken (folding may change their lengths in bytes, which the blocks
    // are measured in), then whole once they are squeezed.
    std::string folded_cleaned;
    if (variants.any()) folded_cleaned = variants.apply(out.cleaned);
    const std::string& cleaned = variants.any() ? folded_cleaned : out.cleaned;
    out.characters = utf16_length(out.cleaned);
    out.fold_width = options.fold_width;
    out.fold_chinese = options.fold_chinese;
    out.band = options.band;

    Segmenter segmenter(lexicon);
    std::vector<std::string> stop_words;
    for (const std::string& w : options.stop_words) stop_words.push_back(variants.apply(to_valid_utf8(w)));
    TermCounter terms(lexicon, stop_words);
    const std::vector<bool> boundary = take_words(page, variants, segmenter, terms);
    out.top_terms = terms.top_terms(options.top, out.characters);
    out.top_phrases = terms.top_phrases(options.top, out.characters);
    for (Text* t : {&page.body, &page.other}) {
        squeeze(t->text);
        fold_in_place(t->text, variants);
    }

    for (const std::string& given : keywords) {
        out.keywords.push_back(audit_keyword(given, cleaned, out.characters, page, boundary, variants, options.band));
    }
    return out;
}

}  // namespace quorvel::audit
