// The first pass of the check: removes what never counts as text.
#ifndef QUORVEL_ENGINE_NORMALIZE_H
#define QUORVEL_ENGINE_NORMALIZE_H

#include <string>

namespace quorvel {

// Removes, one after the other and matching case exactly, every space,
// "&nbsp;", "&gt;", "&lt;", tab, line feed, carriage return and double quote,
// working in place. Each removal is one left-to-right pass over what the one
// before it left, so "&nb sp;" loses its space and then goes as "&nbsp;",
// while "&nb\tsp;" keeps "&nbsp;" because tabs go only after the entities.
void normalize(std::string& text);

}  // namespace quorvel

#endif
