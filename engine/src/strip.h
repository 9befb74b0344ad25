// From the normalised source to the cleaned text: meta contents in front,
// then script blocks, server blocks and tags removed.
#ifndef QUORVEL_ENGINE_STRIP_H
#define QUORVEL_ENGINE_STRIP_H

#include <string>

namespace quorvel {

// `normalized` is the source after normalize(). The cleaned text is built in
// its buffer, behind the point being read, and returned in it.
std::string strip(std::string normalized);

}  // namespace quorvel

#endif
