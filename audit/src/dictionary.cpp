#include "dictionary.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <bit>
#include <cmath>

#include "quorvel/auditor.h"

namespace quorvel::audit {

bool is_han(char32_t c) {
    // The common blocks first: the script lookup is the slow path.
    if (c >= 0x4E00 && c <= 0x9FFF) return true;
    if (c < 0x2E80) return false;
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN;
}

namespace {

struct Entry {
    std::string_view word;
    std::uint64_t count;
};

// The code points of a word when it is valid UTF-8 made only of Han
// characters; empty otherwise.
void han_code_points(std::string_view word, std::vector<char32_t>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const std::uint8_t*>(word.data());
    const auto n = static_cast<std::int32_t>(word.size());
    for (std::int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0 || !is_han(static_cast<char32_t>(c))) {
            out.clear();
            return;
        }
        out.push_back(static_cast<char32_t>(c));
    }
}

}  // namespace

WordDictionary::Node WordDictionary::child_or_add(Node parent, char32_t c) {
    if (parent == kRoot && c < kRootDirect) {
        if (root_[c] == kNoNode) {
            root_[c] = static_cast<Node>(nodes_.size());
            nodes_.emplace_back();
        }
        return root_[c];
    }
    const std::uint64_t key = slot_key(parent, c);
    std::size_t i = hash(key) & mask_;
    for (; slots_[i] != 0; i = (i + 1) & mask_) {
        if ((slots_[i] >> kChildBits) == key) return static_cast<Node>(slots_[i] & kChildMask);
    }
    const auto child = static_cast<Node>(nodes_.size());
    nodes_.emplace_back();
    slots_[i] = key << kChildBits | child;
    ++nodes_[parent].children;
    return child;
}

WordDictionary WordDictionary::parse(std::string_view text, const std::string& name) {
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    // At most this many nodes: each word adds no more than its characters
    // past those it shares with the word before (which are there already),
    // so that a list in order, as jieba's is, is measured exactly.
    std::size_t nodes = 1;
    std::size_t line_number = 0;
    std::vector<char32_t> cps;
    std::vector<char32_t> before;
    while (!text.empty()) {
        ++line_number;
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;

        const auto bad = [&name, line_number](const std::string& why) {
            return LoadError("cannot load the dictionary " + name + ": line " + std::to_string(line_number) + " " +
                             why);
        };
        const std::size_t space = line.find(' ');
        if (space == 0 || space == std::string_view::npos) throw bad("is not a word and its count");
        const std::string_view word = line.substr(0, space);
        std::size_t at = space;
        while (at < line.size() && line[at] == ' ') ++at;
        std::uint64_t count = 0;
        std::size_t digits = 0;
        for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
            // Fifteen digits: far more than any corpus counts, and totals
            // stay exact in a double.
            if (digits == 15) throw bad("has a count too large");
            count = count * 10 + static_cast<std::uint64_t>(line[at] - '0');
        }
        if (digits == 0 || (at < line.size() && line[at] != ' ')) throw bad("has no whole count after its word");
        if (count == 0) continue;  // a word never written is no word
        total += count;
        han_code_points(word, cps);
        if (cps.empty()) continue;
        // A split tries every word that starts at each character: a bound
        // on their length keeps it linear in the text.
        if (cps.size() > kMaxWordLength) {
            throw bad("has a word longer than " + std::to_string(kMaxWordLength) + " characters");
        }
        std::size_t shared = 0;
        while (shared < cps.size() && shared < before.size() && cps[shared] == before[shared]) ++shared;
        nodes += cps.size() - shared;
        cps.swap(before);
        entries.push_back({word, count});
    }
    if (entries.empty()) throw LoadError("cannot load the dictionary " + name + ": it holds no Chinese words");
    if (nodes >= kMaxNodes) throw LoadError("cannot load the dictionary " + name + ": it is too large");

    WordDictionary d;
    d.root_.assign(kRootDirect, kNoNode);
    // The table is never more than two thirds full.
    d.slots_.assign(std::bit_ceil(nodes + nodes / 2 + 2), 0);
    d.mask_ = d.slots_.size() - 1;
    d.nodes_.reserve(nodes);
    d.nodes_.emplace_back();  // the root
    const double log_total = std::log(static_cast<double>(total));
    for (const Entry& e : entries) {
        han_code_points(e.word, cps);
        Node n = kRoot;
        for (const char32_t c : cps) n = d.child_or_add(n, c);
        // A word listed twice: its last count holds.
        if (d.nodes_[n].log_probability == kNotAWord) ++d.words_;
        d.nodes_[n].log_probability = static_cast<float>(std::log(static_cast<double>(e.count)) - log_total);
    }
    d.unknown_ = static_cast<float>(-log_total);
    return d;
}

}  // namespace quorvel::audit
