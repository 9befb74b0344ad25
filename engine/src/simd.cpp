/*
 * Reports whether AVX2, BMI and POPCNT are all present, probing the processor once and caching the
 * answer.
 */
#include "simd.h"

namespace quorvel::simd {

bool has_avx2() {
#if QUORVEL_HAVE_AVX2
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
    }();
    return supported;
#else
    return false;
#endif
}

}  // namespace quorvel::simd
