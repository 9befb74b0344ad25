// libFuzzer target for reading sitemaps: any bytes, as a sitemap file or a
// fetched body would hold them. Parsing must never crash; what it finds must
// be the same whether the bytes come plain or gzip'd, a list of locations
// comes with success only, and an error is one line. Any broken property stops the run with
// a trap, after a line on stderr saying which property it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ascii.h"
#include "gzip.h"
#include "sitemap.h"

namespace {

void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "sitemap_fuzz: broken: %s\n", property);
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const quorvel::input::Sitemap map = quorvel::input::parse_sitemap(bytes, 1);
    require(map.ok == map.error.empty(), "an error exactly when it fails");
    require(map.ok || map.locations.empty(), "no locations from a failure");
    require(map.error.find('\n') == std::string::npos, "an error is one line");
    for (const std::string& loc : map.locations) {
        const bool trimmed = loc.empty() || (!quorvel::input::ascii::is_space(loc.front()) &&
                                             !quorvel::input::ascii::is_space(loc.back()));
        require(trimmed, "locations are trimmed");
    }
    // Plain bytes read the same once gzip'd (the limit is on the plain size).
    if (size < 2 || data[0] != 0x1F || data[1] != 0x8B) {
        const quorvel::input::Sitemap zipped = quorvel::input::parse_sitemap(quorvel::test::gzipped(bytes, Z_BEST_SPEED), 1);
        require(zipped.ok == map.ok, "gzip does not change success");
        require(zipped.index == map.index, "gzip does not change the kind");
        require(zipped.locations == map.locations, "gzip does not change the locations");
        require(zipped.error == map.error, "gzip does not change the error");
    }
    return 0;
}
