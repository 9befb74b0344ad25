// The functions of quorvel/density.h with the set of kernels given, for the
// tests and the fuzz target that compare the sets. The public functions use
// kernels::chosen().
#ifndef QUORVEL_ENGINE_WITH_KERNELS_H
#define QUORVEL_ENGINE_WITH_KERNELS_H

#include <string>
#include <string_view>

#include "kernels.h"
#include "quorvel/density.h"

namespace quorvel {

std::string clean(const Kernels& kernels, std::string source);
Outcome measure(const Kernels& kernels, std::string_view cleaned, std::string_view keyword);
Check check(const Kernels& kernels, std::string source, std::string_view keyword);

}  // namespace quorvel

#endif
