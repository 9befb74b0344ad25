/*
 * Reads the audit's data files into memory and builds the shared Lexicon from them.
 * installed_data_file finds a file beside the installed program, or else in the source tree.
 * load_lexicon parses the word dictionary and reads both word lists, requiring each to be
 * non-empty. It merges the two lists into one stop-word set. load_chinese_variants reads OpenCC's
 * marisa table and keeps only one-character mappings; its result is passed to load_lexicon. Every
 * failure is reported as a LoadError that names the file.
 */
#include "loader.h"

#include <Lexicon.hpp>
#include <MarisaDict.hpp>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace quorvel::audit {
namespace {

std::string file_error(const std::string& what, const std::string& path, int error) {
    return "cannot load " + what + " " + path + ": " + std::strerror(error);
}

// The whole of a file, or LoadError.
std::string read_file(const std::string& what, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw LoadError(file_error(what, path, errno));
    std::string text;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // errno is read straight after ferror, before fclose can change it.
    const int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (error != 0) throw LoadError(file_error(what, path, error));
    return text;
}

// The only character of UTF-8 text, or a negative value when it holds not
// exactly one.
UChar32 single_char(const std::string& s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    UChar32 c = -1;
    // U8_NEXT advances i past one character and sets c negative when the bytes are ill-formed. For
    // "ab", i stops at 1, not at 2, so the result is -1. For empty text, c stays -1.
    if (n > 0) U8_NEXT(p, i, n, c);
    return i == n ? c : -1;
}

}  // namespace

std::string installed_data_file(std::string_view name) {
    // Beside the program: <prefix>/bin/program reads <prefix>/share/quorvel,
    // wherever the prefix was installed or staged.
    std::error_code error;
    // read_symlink on /proc/self/exe gives the running program's path. If it fails, installed
    // stays empty and the source tree is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        error ? std::filesystem::path() : exe.parent_path().parent_path() / "share" / "quorvel" / name;
    if (!installed.empty() && std::filesystem::exists(installed, error)) return installed.string();
    // A program run from its build tree reads the source tree's copy.
    const std::filesystem::path source = std::filesystem::path(QUORVEL_SOURCE_DATA_DIR) / name;
    // When neither copy exists, the installed path is returned, so that the error from reading it
    // names where the file belongs.
    if (installed.empty() || std::filesystem::exists(source, error)) return source.string();
    return installed.string();
}

void add_listed_words(std::string_view text, Lexicon::WordSet& out) {
    // Newline is not in this set, since lines are split on it first.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Only a '#' in the first column marks a comment line. After leading spaces, '#' begins a
        // word.
        if (!line.empty() && line.front() == '#') continue;
        while (!line.empty()) {
            while (!line.empty() && space(line.front())) line.remove_prefix(1);
            std::size_t n = 0;
            while (n < line.size() && !space(line[n])) ++n;
            // The set drops words listed more than once.
            if (n > 0) out.emplace(line.substr(0, n));
            line.remove_prefix(n);
        }
    }
}

Lexicon::Lexicon(WordDictionary words, WordSet stop_words, const CharMap& simplified)
    : words_(std::move(words)), stop_words_(std::move(stop_words)), simplified_(0x10000) {
    // An identity table over the whole BMP: every character folds to itself unless a pair below
    // overrides it. Pairs with either side at or above U+10000 are skipped.
    for (std::size_t c = 0; c < simplified_.size(); ++c) simplified_[c] = static_cast<char16_t>(c);
    for (const auto& [from, to] : simplified) {
        if (from < simplified_.size() && to < simplified_.size()) simplified_[from] = static_cast<char16_t>(to);
    }
}

std::unique_ptr<const Lexicon> load_lexicon(const DataFiles& files, const CharMap& simplified) {
    WordDictionary words = WordDictionary::parse(read_file("the dictionary", files.dictionary), files.dictionary);
    Lexicon::WordSet stop_words;
    add_listed_words(read_file("the stop words", files.stop_words), stop_words);
    if (stop_words.empty()) throw LoadError("cannot load the stop words " + files.stop_words + ": it holds no words");
    Lexicon::WordSet function_words;
    add_listed_words(read_file("the function words", files.function_words), function_words);
    if (function_words.empty()) {
        throw LoadError("cannot load the function words " + files.function_words + ": it holds no words");
    }
    // merge moves the function words into stop_words. A word already there stays behind in
    // function_words, which is then discarded.
    stop_words.merge(function_words);
    return std::make_unique<const Lexicon>(std::move(words), std::move(stop_words), simplified);
}

CharMap load_chinese_variants(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw LoadError(file_error("OpenCC's table", file, errno));
    opencc::MarisaDictPtr dict;
    // NewFromFile's exceptions become a LoadError, and the file is closed on both paths.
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
        // Skipped entries are multi-character keys or values, ill-formed text, identities, and
        // pairs whose UTF-16 lengths differ. For example, a BMP character whose default is a
        // supplementary character is skipped, so folding never changes a character's UTF-16
        // length.
        if (from < 0 || to < 0 || from == to || U16_LENGTH(from) != U16_LENGTH(to)) continue;
        // If a key comes up again, emplace keeps its first pair.
        map.emplace(static_cast<char32_t>(from), static_cast<char32_t>(to));
    }
    // A table from which no pair survives the filter is refused, just like an empty word list.
    if (map.empty()) throw LoadError("cannot load OpenCC's table " + file + ": it holds no characters");
    return map;
}

}  // namespace quorvel::audit
