// Extracting archive members, as setup does for every file of a distribution.
//
// Two archives on the simulated machine, each with one 64 MiB member of text-like
// generated data: ZLIB.AR1 (method 4, zlib at the default level) and STORED.AR1
// (method 2). Four runs in one process:
//   ZLibMember    CArchiveFile::ExtractMember of the zlib member: inflate in 4096-byte
//                 buffers, reads cut at 4096-byte blocks, the checksum on both sides;
//   PlainInflate  zlib's inflate of the same stream with the same 4096-byte buffers,
//                 read(2) from the host file and write(2) to a host file;
//   StoredMember  ExtractMember of the stored member (16 KiB copies);
//   PlainCopy     read(2) / write(2) of the same bytes in 16 KiB pieces.
// Goals (see README.md): ZLibMember >= 0.90 x PlainInflate and StoredMember >= 0.90 x
// PlainCopy in throughput. Every run writes the same output file, C:\BENCH\OUT.BIN: each
// replaces the 64 MiB the run before it left, and the time the host's file system takes
// to let go of them is then the same whichever run comes next.
#include "engine/archive.h"
#include "engine/multifile.h"
#include "sim/sim.h"
#include "win32/win32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr std::size_t kSize = 64u << 20;

std::string Generated(std::size_t n) {
    std::string s(n, '\0');
    unsigned x = 12345;
    for (std::size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>("etaoin shrdlu\nETAOIN"[(x >> 16) % 20]);
    }
    return s;
}

std::string Archive(const std::string& data, const std::string& stored, DWORD method) {
    MultiFileEntryHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.szMagic, "mfen", 4);
    h.wVersion = 1;
    h.wHeaderLength = 346;
    std::strcpy(h.szSourceName, "MEMBER.BIN");
    h.dwUnpackedSize = static_cast<DWORD>(data.size());
    h.dwStoredSize = static_cast<DWORD>(stored.size());
    h.dwChecksum = MultiFileChecksum(0, data.data(), static_cast<UINT>(data.size()));
    h.dwMethod = method;
    h.wAttributes = 0x20;
    return std::string("mflh\0\0\0\0", 8) +
           std::string(reinterpret_cast<const char*>(&h), sizeof h) + stored;
}

struct Setup {
    fs::path machine;
    fs::path bench; // host folder of C:\BENCH
    std::size_t zlibStored = 0;

    Setup() {
        machine =
            fs::temp_directory_path() / ("wnsetup-archive-bench-" + std::to_string(::getpid()));
        sim::CreateOptions options;
        options.force = true;
        sim::CreateMachine(machine, options);
        bench = machine / "drives" / "c" / "BENCH";
        fs::create_directories(bench);
        const std::string data = Generated(kSize);
        uLongf n = compressBound(static_cast<uLong>(data.size()));
        std::string packed(n, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &n,
                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
        packed.resize(n);
        zlibStored = n;
        std::ofstream(bench / "ZLIB.AR1", std::ios::binary)
            << Archive(data, packed, MULTIFILE_METHOD_ZLIB);
        std::ofstream(bench / "STORED.AR1", std::ios::binary)
            << Archive(data, data, MULTIFILE_METHOD_STORED);
        std::ofstream(bench / "STREAM.Z", std::ios::binary) << packed;
        std::ofstream(bench / "PLAIN.BIN", std::ios::binary) << data;
        // Room for the outputs on the simulated drive.
        sim::Attach(machine);
    }
    ~Setup() {
        sim::Detach();
        std::error_code ec;
        fs::remove_all(machine, ec);
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void ExtractOne(benchmark::State& state, const char* archive) {
    TheSetup();
    for (auto _ : state) {
        CArchiveFile file;
        file.OpenArchive(archive);
        CArchiveMember member;
        if (!file.ReadNextEntry(member)) {
            state.SkipWithError("no entry");
            return;
        }
        member.SetDestPath("C:\\BENCH\\OUT.BIN");
        try {
            file.ExtractMember(member);
        } catch (CException* e) {
            e->Delete();
            state.SkipWithError("extraction failed");
            return;
        }
        if (member.m_nWriteCount != static_cast<int>(kSize))
            state.SkipWithError("short output");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_ZLibMember(benchmark::State& state) {
    ExtractOne(state, "C:\\BENCH\\ZLIB.AR1");
}

void BM_StoredMember(benchmark::State& state) {
    ExtractOne(state, "C:\\BENCH\\STORED.AR1");
}

void BM_PlainInflate(benchmark::State& state) {
    const Setup& setup = TheSetup();
    const std::string in = (setup.bench / "STREAM.Z").string();
    const std::string out = (setup.bench / "OUT.BIN").string();
    unsigned char input[4096], output[4096];
    for (auto _ : state) {
        const int fin = ::open(in.c_str(), O_RDONLY);
        const int fout = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        z_stream s;
        std::memset(&s, 0, sizeof s);
        inflateInit(&s);
        std::size_t total = 0;
        int r = Z_OK;
        while (r != Z_STREAM_END) {
            if (s.avail_in == 0) {
                const ssize_t n = ::read(fin, input, sizeof input);
                if (n <= 0)
                    break;
                s.next_in = input;
                s.avail_in = static_cast<uInt>(n);
            }
            s.next_out = output;
            s.avail_out = sizeof output;
            r = inflate(&s, Z_NO_FLUSH);
            if (r != Z_OK && r != Z_STREAM_END)
                break;
            const std::size_t produced = sizeof output - s.avail_out;
            if (::write(fout, output, produced) != static_cast<ssize_t>(produced))
                break;
            total += produced;
        }
        inflateEnd(&s);
        ::close(fin);
        ::close(fout);
        if (total != kSize)
            state.SkipWithError("inflate did not give the whole member");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_PlainCopy(benchmark::State& state) {
    const Setup& setup = TheSetup();
    const std::string in = (setup.bench / "PLAIN.BIN").string();
    const std::string out = (setup.bench / "OUT.BIN").string();
    std::vector<char> buffer(16384);
    for (auto _ : state) {
        const int fin = ::open(in.c_str(), O_RDONLY);
        const int fout = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t total = 0;
        ssize_t n;
        while ((n = ::read(fin, buffer.data(), buffer.size())) > 0) {
            if (::write(fout, buffer.data(), static_cast<std::size_t>(n)) != n)
                break;
            total += static_cast<std::size_t>(n);
        }
        ::close(fin);
        ::close(fout);
        if (total != kSize)
            state.SkipWithError("short copy");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ZLibMember)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_StoredMember)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
