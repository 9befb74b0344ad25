/*
 * Holds the two fixed tables of kernel pointers, the portable one always and the AVX2 one only
 * when built with it, and picks between them. avx2() probes the processor once and gives null
 * where AVX2 cannot run; chosen() decides once per process, from QUORVEL_KERNELS and then that
 * probe; available() puts chosen() first and adds the other runnable sets after it.
 */
#include "kernels.h"

#include <cstdlib>
#include <string_view>

#include "count.h"
#include "blanks.h"
#include "fold.h"
#include "piece_list.h"
#include "simd.h"
#include "strip.h"
#include "utf8.h"

namespace quorvel::kernels {
namespace {

// The entries are set by position, so their order must follow the members of Kernels exactly.
constexpr Kernels kPortable = {
    "portable",
    utf8::portable::first_invalid,
    utf8::portable::utf16_length,
    fold::portable::fold_into,
    portable::remove_blanks_and_entities,
    portable::find_pair,
    tags::portable::feed_tags,
    count::portable::count_exact,
    count::portable::count_caseless,
    count::portable::scan_bytes,
    count::portable::holds_folding_onto_ascii,
};

#if QUORVEL_HAVE_AVX2
constexpr Kernels kAvx2 = {
    "avx2",
    utf8::avx2::first_invalid,
    utf8::avx2::utf16_length,
    fold::avx2::fold_into,
    avx2::remove_blanks_and_entities,
    avx2::find_pair,
    tags::avx2::feed_tags,
    count::avx2::count_exact,
    count::avx2::count_caseless,
    count::avx2::scan_bytes,
    count::avx2::holds_folding_onto_ascii,
};

// Whether the processor and the operating system support AVX2, with the BMI1
// and POPCNT instructions every AVX2 processor has.
bool processor_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
}
#endif

}  // namespace

const Kernels& portable() { return kPortable; }

const Kernels* avx2() {
#if QUORVEL_HAVE_AVX2
    // A function-local static, so the processor is probed only on the first call.
    static const bool supported = processor_has_avx2();
    return supported ? &kAvx2 : nullptr;
#else
    return nullptr;
#endif
}

std::vector<const Kernels*> available() {
    std::vector<const Kernels*> sets = {&chosen()};
    for (const Kernels* k : {avx2(), &portable()}) {
        // Skips a null AVX2 set and the set already at the front, so no set is listed twice; with
        // QUORVEL_KERNELS=portable on an AVX2 processor the list is {portable, avx2}.
        if (k != nullptr && k != sets.front()) sets.push_back(k);
    }
    return sets;
}

const Kernels& chosen() {
    static const Kernels& set = []() -> const Kernels& {
        const char* forced = std::getenv("QUORVEL_KERNELS");
        // Only the exact value "portable" forces the portable set; any other value falls through
        // to the fastest set.
        if (forced != nullptr && std::string_view(forced) == "portable") return portable();
        const Kernels* fastest = avx2();
        return fastest != nullptr ? *fastest : portable();
    }();
    return set;
}

}  // namespace quorvel::kernels
