// Bytes gzip'd in memory, as a server or a sitemap file on disk holds them.
#ifndef QUORVEL_TESTS_GZIP_H
#define QUORVEL_TESTS_GZIP_H

#include <zlib.h>

#include <string>

namespace quorvel::test {

inline std::string gzipped(const std::string& data, int level = Z_BEST_COMPRESSION) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace quorvel::test

#endif
