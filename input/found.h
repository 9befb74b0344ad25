// What walking a folder or reading a sitemap finds.
#ifndef QUORVEL_INPUT_FOUND_H
#define QUORVEL_INPUT_FOUND_H

#include <string>

namespace quorvel::input {

// A page to check, by its path or its address; or, when `error` is set,
// something on the way that could not be read, named in the error.
struct Found {
    std::string page;
    std::string error;
};

}  // namespace quorvel::input

#endif
