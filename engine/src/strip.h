// From the source without its blanks and entities to the cleaned text: meta
// contents in front, then script blocks, server blocks and tags removed.
#ifndef QUORVEL_ENGINE_STRIP_H
#define QUORVEL_ENGINE_STRIP_H

#include <string>
#include <string_view>

#include "kernels.h"

namespace quorvel {

// `text` is the source after remove_blanks_and_entities(). The cleaned text is
// built in its buffer, behind the point being read, and returned in it.
std::string strip(std::string text, const Kernels& kernels);

namespace tags {

// The server and tag stages, fed the text the script stage keeps in runs,
// and where they put what they keep.
class Scanner;
class Output;

// The kernels behind Kernels::feed_tags: one run through the scanner.
namespace portable {
void feed_tags(Scanner& scanner, std::string_view run, Output& out);
}
namespace avx2 {
void feed_tags(Scanner& scanner, std::string_view run, Output& out);
}

}  // namespace tags

}  // namespace quorvel

#endif
