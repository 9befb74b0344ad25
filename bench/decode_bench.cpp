// Benchmarks of decoding a page to UTF-8: the realistic page of 8 MiB,
// written in each of the encodings below, decoded as the command line decodes
// a file, beside a memcpy of the same bytes.
//
// Rows:
//   memcpy/<encoding>   memcpy of the encoded page into a buffer already
//                       mapped: the least any pass over those bytes costs.
//   decode/<encoding>   the page's bytes decoded to UTF-8. The copy each call
//                       consumes is made outside the timed region.
// Throughput is encoded bytes per second. Characters an encoding lacks are
// written as "?", so every input decodes without an error.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "decode.h"
#include "encoding.h"
#include "page_generator.h"

namespace {

constexpr std::size_t kBytes = std::size_t{8} << 20;

// A label the decoder knows, and the ICU converter that writes the page in
// that encoding.
struct Target {
    const char* label;
    const char* writer;
};

constexpr Target kTargets[] = {
    {"utf-8", "UTF-8"},           {"gbk", "gb18030"},         {"gb18030", "gb18030"},
    {"big5", "big5"},             {"shift_jis", "ibm-943_P15A-2003"}, {"euc-kr", "windows-949"},
    {"utf-16le", "UTF-16LE"},     {"utf-16be", "UTF-16BE"},   {"windows-1252", "windows-1252"},
};

std::string encode(const std::string& utf8, const char* writer) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(text.data(), units, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(writer, &status);
    ucnv_setSubstChars(cnv, "?", 1, &status);
    std::string out(static_cast<std::size_t>(units) * 4 + 16, '\0');
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), text.data(), units, &status);
    ucnv_close(cnv);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
    return out;
}

const std::string& page_in(const Target& t) {
    static std::map<const Target*, std::string> built;
    auto it = built.find(&t);
    if (it == built.end()) it = built.emplace(&t, encode(quorvel::bench::realistic_page(kBytes), t.writer)).first;
    return it->second;
}

void set_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void bm_memcpy(benchmark::State& state, const Target* t) {
    const std::string& in = page_in(*t);
    std::string dst(in.size(), '\0');
    for (auto _ : state) {
        std::memcpy(dst.data(), in.data(), in.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, in.size());
}

void bm_decode(benchmark::State& state, const Target* t) {
    const std::string& in = page_in(*t);
    const quorvel::input::Encoding* encoding = quorvel::input::encoding_for_label(t->label);
    if (in.empty() || !encoding) {
        state.SkipWithError("no input in this encoding");
        return;
    }
    std::string bytes;
    quorvel::input::Decoded decoded;
    for (auto _ : state) {
        state.PauseTiming();
        decoded = {};
        bytes = in;
        state.ResumeTiming();
        decoded = quorvel::input::decode(std::move(bytes), *encoding);
        benchmark::DoNotOptimize(decoded.text.data());
    }
    if (!decoded.ok) {
        state.SkipWithError(("the page does not decode: " + decoded.error).c_str());
        return;
    }
    set_bytes(state, in.size());
    state.counters["utf8_ratio"] = static_cast<double>(decoded.text.size()) / static_cast<double>(in.size());
}

}  // namespace

int main(int argc, char** argv) {
    for (const Target& t : kTargets) {
        benchmark::RegisterBenchmark((std::string("memcpy/") + t.label).c_str(), bm_memcpy, &t)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("decode/") + t.label).c_str(), bm_decode, &t)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
