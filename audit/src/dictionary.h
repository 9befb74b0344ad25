// A dictionary of Chinese words with how often each is written: the unigram
// model the segmenter finds the most probable split of a run of Han
// characters with. Built once per process from a plain-text word list (one
// word a line, then its count, then anything else: the layout of jieba's
// dict.txt), then read-only: threads share it.
#ifndef QUORVEL_AUDIT_DICTIONARY_H
#define QUORVEL_AUDIT_DICTIONARY_H

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::audit {

// The words form a trie over code points. A node is a prefix of some word;
// its children are found in one open-addressed table keyed by the node and
// the next character, and the root's BMP children in a direct array, so that
// walking a prefix costs one probe into flat memory per character and no
// node-based structure is ever built.
class WordDictionary {
public:
    using Node = std::uint32_t;
    static constexpr Node kRoot = 0;
    static constexpr Node kNoNode = 0xFFFFFFFF;
    static constexpr float kNotAWord = -std::numeric_limits<float>::infinity();

    // The longest word a list may hold, in characters (jieba's longest has
    // 16).
    static constexpr std::size_t kMaxWordLength = 64;

    // Parses a word list; `name` is what errors call it. Lines are "word
    // count [anything]", separated by spaces; blank lines are skipped; a
    // word counted 0 is no word. Only words made of Han characters enter the
    // trie (the segmenter sees no others), but every count makes up the
    // total. Throws LoadError naming the file and line for a line without a
    // whole count or with a Han word longer than kMaxWordLength, and for a
    // list that holds no Han words.
    static WordDictionary parse(std::string_view text, const std::string& name);

    // The node reached from `from` by the character c, or kNoNode.
    Node next(Node from, char32_t c) const {
        if (from == kRoot && c < kRootDirect) return root_[c];
        if (!has_children(from)) return kNoNode;
        const std::uint64_t key = slot_key(from, c);
        for (std::size_t i = hash(key) & mask_;; i = (i + 1) & mask_) {
            const std::uint64_t s = slots_[i];
            if (s == 0) return kNoNode;
            if ((s >> kChildBits) == key) return static_cast<Node>(s & kChildMask);
        }
    }

    // ln(count / total) of the word a node spells, or kNotAWord.
    float log_probability(Node n) const { return nodes_[n].log_probability; }
    bool has_children(Node n) const { return nodes_[n].children; }

    // What a Han character the list does not hold scores as a word of one
    // character: as if written once.
    float unknown_log_probability() const { return unknown_; }

    std::size_t words() const { return words_; }

private:
    static constexpr char32_t kRootDirect = 0x10000;
    // A slot packs the parent node (22 bits), the character (21 bits) and
    // the child node (21 bits); 0 is an empty slot (no child is the root).
    static constexpr unsigned kChildBits = 21;
    static constexpr std::uint64_t kChildMask = (std::uint64_t{1} << kChildBits) - 1;
    static constexpr std::uint64_t kMaxNodes = kChildMask;

    struct NodeData {
        float log_probability = kNotAWord;
        std::uint32_t children = 0;
    };

    static std::uint64_t slot_key(Node parent, char32_t c) { return std::uint64_t{parent} << 21 | c; }
    static std::size_t hash(std::uint64_t key) {
        key *= 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(key ^ (key >> 29));
    }
    Node child_or_add(Node parent, char32_t c);

    std::vector<Node> root_;
    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::vector<NodeData> nodes_;
    float unknown_ = 0;
    std::size_t words_ = 0;
};

// Whether a character is of the Han script: the characters the dictionary
// splits.
bool is_han(char32_t c);

}  // namespace quorvel::audit

#endif
