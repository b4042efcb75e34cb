// The cost of one file, registry and profile operation on the simulated machine as the
// folder, key or section it works in grows: N = 100, 1,000, 10,000 and 100,000 entries
// already there, made through the same calls before the timing starts. The host's own
// file calls on a host folder of N files are the anchor, in the same run.
//
//   CreateWriteClose/Long   CreateFileA (CREATE_NEW) + WriteFile of 64 bytes + CloseHandle
//                           of a new long name (one that needs a short name); the file is
//                           deleted again outside the timing, so N stays
//   CreateWriteClose/Short  the same with 8.3 names
//   HostCreateWriteClose    open(O_CREAT|O_EXCL) + write + close in a host folder of N
//   FindExact/Stored        FindFirstFileA + FindClose of one long name as stored
//   FindExact/OtherCase     the same written in upper case (found through the index)
//   HostStat                stat of one name in the host folder of N
//   RegSetValue             RegSetValueExA overwriting one of the N values of one key
//                           (the lazy writes of registry.reg included)
//   RegEnumKey              RegEnumKeyExA of the next index of a key of N subkeys
//   ProfileWrite            WritePrivateProfileStringA of one key of a section of N
//   ProfileRead             GetPrivateProfileStringA of one key of a section of N
#include "sim/sim.h"
#include "win32/win32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

struct Bench {
    fs::path machine;
    std::map<std::string, bool> ready;

    Bench() {
        machine =
            fs::temp_directory_path() / ("wnsetup-machine-bench-" + std::to_string(::getpid()));
        sim::CreateOptions options;
        options.force = true;
        sim::CreateMachine(machine, options);
        sim::Attach(machine);
    }
    ~Bench() {
        sim::Detach();
        std::error_code ec;
        fs::remove_all(machine, ec);
    }
    // Runs `make` once per name.
    template <typename Make>
    void Once(const std::string& name, Make make) {
        if (!ready[name]) {
            make();
            ready[name] = true;
        }
    }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

std::string LongName(long i) {
    return "Document Number " + std::to_string(i) + ".text";
}

std::string ShortName(long i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07ld.DAT", i);
    return name;
}

bool MakeFile(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    static const char bytes[64] = "sixty-four bytes of a small file";
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes, sizeof bytes, &written, nullptr);
    return CloseHandle(h) && ok;
}

// A folder of N files of the given names, made through the simulated calls.
std::string Folder(const char* kind, long n, std::string (*name)(long)) {
    const std::string folder = std::string("C:\\") + kind + std::to_string(n);
    TheBench().Once(folder, [&] {
        CreateDirectoryA(folder.c_str(), nullptr);
        for (long i = 0; i < n; ++i)
            MakeFile(folder + "\\" + name(i));
    });
    return folder;
}

void CreateWriteClose(benchmark::State& state, std::string (*name)(long), const char* kind) {
    const long n = state.range(0);
    const std::string folder = Folder(kind, n, name);
    long next = n;
    for (auto _ : state) {
        const std::string path = folder + "\\" + name(next++);
        if (!MakeFile(path))
            state.SkipWithError("CreateFileA failed");
        state.PauseTiming();
        DeleteFileA(path.c_str());
        state.ResumeTiming();
    }
}

void CreateWriteCloseLong(benchmark::State& state) {
    CreateWriteClose(state, LongName, "L");
}
void CreateWriteCloseShort(benchmark::State& state) {
    CreateWriteClose(state, ShortName, "S");
}

std::string HostFolder(long n) {
    const fs::path dir = TheBench().machine / ("host" + std::to_string(n));
    TheBench().Once(dir.string(), [&] {
        fs::create_directories(dir);
        for (long i = 0; i < n; ++i) {
            const int fd = ::open((dir / LongName(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                if (::write(fd, "x", 1) != 1)
                    break;
                ::close(fd);
            }
        }
    });
    return dir.string();
}

void HostCreateWriteClose(benchmark::State& state) {
    const long n = state.range(0);
    const std::string dir = HostFolder(n);
    long next = n;
    static const char bytes[64] = "sixty-four bytes of a small file";
    for (auto _ : state) {
        const std::string path = dir + "/" + LongName(next++);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes, sizeof bytes) != sizeof bytes)
            state.SkipWithError("open failed");
        ::close(fd);
        state.PauseTiming();
        ::unlink(path.c_str());
        state.ResumeTiming();
    }
}

void FindExact(benchmark::State& state, bool upper) {
    const long n = state.range(0);
    const std::string folder = Folder("L", n, LongName);
    long i = 0;
    for (auto _ : state) {
        std::string path = folder + "\\" + LongName((i++ * 7919) % n);
        if (upper)
            for (char& c : path)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(path.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            state.SkipWithError("FindFirstFileA failed");
        FindClose(h);
    }
}

void FindExactStored(benchmark::State& state) {
    FindExact(state, false);
}
void FindExactOtherCase(benchmark::State& state) {
    FindExact(state, true);
}

void HostStat(benchmark::State& state) {
    const long n = state.range(0);
    const std::string dir = HostFolder(n);
    long i = 0;
    for (auto _ : state) {
        struct stat st;
        if (::stat((dir + "/" + LongName((i++ * 7919) % n)).c_str(), &st) != 0)
            state.SkipWithError("stat failed");
    }
}

HKEY Key(const char* kind, long n, bool subkeys) {
    const std::string path = std::string("SOFTWARE\\Bench\\") + kind + std::to_string(n);
    TheBench(); // the machine attached
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    TheBench().Once(path, [&] {
        for (long i = 0; i < n; ++i) {
            const std::string name = "Entry " + std::to_string(i);
            if (subkeys) {
                HKEY sub = nullptr;
                RegCreateKeyExA(key, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &sub, nullptr);
                RegCloseKey(sub);
            } else {
                const DWORD v = static_cast<DWORD>(i);
                RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                               4);
            }
        }
        RegFlushKey(key);
    });
    return key;
}

void RegSetValue(benchmark::State& state) {
    const long n = state.range(0);
    HKEY key = Key("V", n, false);
    long i = 0;
    for (auto _ : state) {
        const DWORD v = static_cast<DWORD>(i);
        const std::string name = "Entry " + std::to_string((i++ * 7919) % n);
        if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) !=
            ERROR_SUCCESS)
            state.SkipWithError("RegSetValueExA failed");
    }
    RegCloseKey(key);
}

void RegEnumKey(benchmark::State& state) {
    const long n = state.range(0);
    HKEY key = Key("K", n, true);
    DWORD i = 0;
    for (auto _ : state) {
        char name[64];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            state.SkipWithError("RegEnumKeyExA failed");
        i = (i + 1) % static_cast<DWORD>(n);
    }
    RegCloseKey(key);
}

std::string Profile(long n) {
    const std::string file = "C:\\P" + std::to_string(n) + ".INI";
    TheBench().Once(file, [&] {
        // Written whole once: the section of N keys, and one after it.
        std::string text = "[Before]\r\nA=1\r\n[Section]\r\n";
        for (long i = 0; i < n; ++i)
            text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
        text += "[After]\r\nZ=26\r\n";
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(h);
    });
    return file;
}

void ProfileWrite(benchmark::State& state) {
    const long n = state.range(0);
    const std::string file = Profile(n);
    long i = 0;
    for (auto _ : state) {
        const long k = (i * 7919) % n;
        const std::string value = "value " + std::to_string(i++ % 2 ? k : k + 1);
        if (!WritePrivateProfileStringA("Section", ("Key" + std::to_string(k)).c_str(),
                                        value.c_str(), file.c_str()))
            state.SkipWithError("WritePrivateProfileStringA failed");
    }
}

void ProfileRead(benchmark::State& state) {
    const long n = state.range(0);
    const std::string file = Profile(n);
    long i = 0;
    for (auto _ : state) {
        char value[64];
        GetPrivateProfileStringA("Section", ("Key" + std::to_string((i++ * 7919) % n)).c_str(), "",
                                 value, sizeof value, file.c_str());
        benchmark::DoNotOptimize(value);
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (long n : {100L, 1000L, 10000L, 100000L})
        b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(CreateWriteCloseLong)->Name("CreateWriteClose/Long")->Apply(Sizes);
BENCHMARK(CreateWriteCloseShort)->Name("CreateWriteClose/Short")->Apply(Sizes);
BENCHMARK(HostCreateWriteClose)->Apply(Sizes);
BENCHMARK(FindExactStored)->Name("FindExact/Stored")->Apply(Sizes);
BENCHMARK(FindExactOtherCase)->Name("FindExact/OtherCase")->Apply(Sizes);
BENCHMARK(HostStat)->Apply(Sizes);
BENCHMARK(RegSetValue)->Apply(Sizes);
BENCHMARK(RegEnumKey)->Apply(Sizes);
BENCHMARK(ProfileWrite)->Apply(Sizes);
BENCHMARK(ProfileRead)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
