// The engine's kernels: the scans that go through a whole text, each in a
// portable version and, on x86-64, in a version with 32-byte AVX2 vectors.
//
// A check takes one set of kernels at its entry (chosen() below, the same for
// the life of the process) and hands it down to every stage, which calls its
// scans through it; no stage asks again which set to use. Setting the
// environment variable QUORVEL_KERNELS=portable makes chosen() give the
// portable set on any processor, so that one build can test both.
#ifndef QUORVEL_ENGINE_KERNELS_H
#define QUORVEL_ENGINE_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

namespace count {
class ExactSearcher;
class CaselessSearcher;
class ByteSet;
struct ByteScan;
class FoldingOntoAscii;
}  // namespace count

namespace tags {
class Scanner;
class Output;
}  // namespace tags

// One set of kernels. Each stage's header says what its kernels do; every
// set gives the same results.
struct Kernels {
    // "avx2" or "portable".
    const char* name;

    // utf8.h
    std::size_t (*first_invalid_utf8)(std::string_view bytes);
    std::uint64_t (*utf16_length)(std::string_view valid);
    // fold.h
    std::size_t (*fold_into)(std::string_view valid, char* out);
    // blanks.h
    void (*remove_blanks_and_entities)(std::string& text, const Kernels& kernels);
    // piece_list.h
    std::size_t (*find_pair)(std::string_view p, std::size_t from, char first, char second);
    // strip.h
    void (*feed_tags)(tags::Scanner& scanner, std::string_view run, tags::Output& out);
    // count.h
    std::uint64_t (*count_exact)(const count::ExactSearcher& searcher, const char* p, std::size_t n);
    std::uint64_t (*count_caseless)(const count::CaselessSearcher& searcher, const char* p, std::size_t n);
    count::ByteScan (*scan_bytes)(const count::ByteSet& set, std::string_view text);
    bool (*holds_folding_onto_ascii)(const count::FoldingOntoAscii& folding, std::string_view text);
};

namespace kernels {

// The portable set, which every processor runs.
const Kernels& portable();

// The AVX2 set, or null when the engine was built without it or the
// processor (or the operating system) does not support AVX2.
const Kernels* avx2();

// Every set this process can run, the one chosen() gives first.
std::vector<const Kernels*> available();

// The set checks use: the portable one when QUORVEL_KERNELS is "portable",
// else the fastest one the processor runs. Worked out once.
const Kernels& chosen();

}  // namespace kernels
}  // namespace quorvel

#endif
