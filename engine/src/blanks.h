// The first pass of the check: removes the blanks and entities that never
// count as text.
#ifndef QUORVEL_ENGINE_BLANKS_H
#define QUORVEL_ENGINE_BLANKS_H

#include <string>

#include "kernels.h"

namespace quorvel {

// Reads every byte that is not part of a well-formed UTF-8 sequence as U+FFFD
// (EF BF BD), then removes, one after the other and matching case exactly,
// every space, "&nbsp;", "&gt;", "&lt;", tab, line feed, carriage return and
// double quote, working in place (from the first invalid byte on, in a new
// buffer). Each removal is one left-to-right pass over what the one before it
// left, so "&nb sp;" loses its space and then goes as "&nbsp;", while
// "&nb\tsp;" keeps "&nbsp;" because tabs go only after the entities.
//
// These are the kernels behind Kernels::remove_blanks_and_entities; the
// UTF-8 check uses the kernels it is given.
namespace portable {
void remove_blanks_and_entities(std::string& text, const Kernels& kernels);
}
namespace avx2 {
void remove_blanks_and_entities(std::string& text, const Kernels& kernels);
}

}  // namespace quorvel

#endif
