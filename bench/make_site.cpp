// Writes a generated site for timing the command line on many pages:
//   make_site FOLDER PAGES [MIN_KB MAX_KB]
// PAGES pages of MIN_KB to MAX_KB kilobytes (default 20 to 200), their sizes
// spread evenly, in folders of 100 (FOLDER/s000/page-00000.html, …). The
// same arguments always give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "page_generator.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: make_site FOLDER PAGES [MIN_KB MAX_KB]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const unsigned long pages = std::strtoul(argv[2], nullptr, 10);
    const unsigned long min_kb = argc == 5 ? std::strtoul(argv[3], nullptr, 10) : 20;
    const unsigned long max_kb = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 200;
    if (min_kb == 0 || max_kb < min_kb) {
        std::fprintf(stderr, "make_site: MIN_KB must be at least 1 and at most MAX_KB\n");
        return 2;
    }
    std::mt19937_64 sizes(pages);
    std::uint64_t total = 0;
    for (unsigned long i = 0; i < pages; ++i) {
        char folder[32];
        char name[32];
        std::snprintf(folder, sizeof folder, "s%03lu", i / 100);
        std::snprintf(name, sizeof name, "page-%05lu.html", i);
        std::filesystem::create_directories(root / folder);
        const std::size_t bytes = (min_kb + sizes() % (max_kb - min_kb + 1)) * 1000;
        const std::string page = quorvel::bench::realistic_page(bytes, i + 1);
        std::ofstream out(root / folder / name, std::ios::binary);
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        if (!out) {
            std::fprintf(stderr, "make_site: cannot write %s/%s\n", folder, name);
            return 1;
        }
        total += page.size();
    }
    std::printf("%lu pages, %llu bytes\n", pages, static_cast<unsigned long long>(total));
    return 0;
}
