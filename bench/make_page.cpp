// Writes a generated page of about BYTES bytes to standard output, for timing
// and measuring the command line on big inputs:  make_page BYTES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "page_generator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_page BYTES\n");
        return 2;
    }
    const std::string page = quorvel::bench::realistic_page(std::strtoull(argv[1], nullptr, 10));
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() ? 0 : 1;
}
