// The archive checksum's forms over 1 MiB of random bytes, against memcpy of the same
// bytes as the anchor: the bytewise definition, the table form, the AVX2 shuffle form and
// (where the processor has AVX-512 and GFNI) the 64-lane form, which MultiFileChecksum
// picks.
#include "engine/multifile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

const std::vector<unsigned char>& Data() {
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(1 << 20);
        std::mt19937 random(1);
        for (auto& b : d)
            b = static_cast<unsigned char>(random());
        return d;
    }();
    return data;
}

template <DWORD (*Sum)(DWORD, const void*, UINT)>
void Checksum(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(Sum(0, d.data(), static_cast<UINT>(d.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}

void Memcpy(benchmark::State& state) {
    const auto& d = Data();
    std::vector<unsigned char> out(d.size());
    for (auto _ : state) {
        std::memcpy(out.data(), d.data(), d.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.size()));
}

BENCHMARK(Memcpy);
BENCHMARK(Checksum<MultiFileChecksumBytewise>)->Name("Bytewise");
BENCHMARK(Checksum<MultiFileChecksumTables>)->Name("Tables");
BENCHMARK(Checksum<MultiFileChecksumNibbleLanes>)->Name("ShuffleLanes");
BENCHMARK(Checksum<MultiFileChecksum>)->Name("Picked");

} // namespace

BENCHMARK_MAIN();
