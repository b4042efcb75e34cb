// A walk over a whole drive, as setup does when it looks for every copy of a file.
//
// The tree: C:\TREE with 20 folders of 1,000 folders of 10 files each (200,000 files in
// 20,020 folders), half of the files with long names that need short names. Three walks of
// it in one run:
//   SimulatedWalk  FindFirstFileA / FindNextFileA recursion on the simulated machine,
//                  which reports for every entry its name, short name, attributes, size
//                  and times;
//   PlainWalk      opendir / readdir recursion over the same host folders, with one
//                  fstatat per entry for the size and time, the least that gives the
//                  same information;
//   FindIname      find -iname of one name over the same host folders.
// The goal is SimulatedWalk / PlainWalk <= 1.5 (see README.md).
#include "sim/sim.h"
#include "win32/win32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

constexpr int kTop = 20;
constexpr int kSub = 1000;
constexpr int kFiles = 10;

struct Tree {
    fs::path machine;
    fs::path hostRoot;

    Tree() {
        machine = fs::temp_directory_path() / ("wnsetup-walk-bench-" + std::to_string(::getpid()));
        sim::CreateOptions options;
        options.force = true;
        sim::CreateMachine(machine, options);
        hostRoot = machine / "drives" / "c" / "TREE";
        char name[64];
        for (int t = 0; t < kTop; ++t) {
            std::snprintf(name, sizeof name, "Group %02d", t);
            const fs::path top = hostRoot / name;
            for (int s = 0; s < kSub; ++s) {
                std::snprintf(name, sizeof name, "S%04d", s);
                const fs::path sub = top / name;
                fs::create_directories(sub);
                for (int f = 0; f < kFiles; ++f) {
                    if (f % 2)
                        std::snprintf(name, sizeof name, "Document Number %d.text", f);
                    else
                        std::snprintf(name, sizeof name, "F%d.DAT", f);
                    // Empty files: the walk's cost does not depend on file sizes.
                    const int fd = ::open((sub / name).c_str(), O_WRONLY | O_CREAT, 0644);
                    if (fd >= 0)
                        ::close(fd);
                }
            }
        }
        sim::Attach(machine);
    }
    ~Tree() {
        sim::Detach();
        std::error_code ec;
        fs::remove_all(machine, ec);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

struct Totals {
    long files = 0;
    long folders = 0;
    unsigned long long bytes = 0;
};

void SimWalk(const std::string& folder, Totals& totals) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
                continue;
            ++totals.folders;
            SimWalk(folder + "\\" + data.cFileName, totals);
        } else {
            ++totals.files;
            totals.bytes += data.nFileSizeLow;
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

void PlainWalk(const std::string& folder, Totals& totals) {
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ++totals.folders;
            PlainWalk(folder + "/" + e->d_name, totals);
        } else {
            ++totals.files;
            totals.bytes += static_cast<unsigned long long>(st.st_size);
        }
    }
    ::closedir(d);
}

void Report(benchmark::State& state, const Totals& t) {
    state.counters["files"] = static_cast<double>(t.files);
    state.counters["folders"] = static_cast<double>(t.folders);
    if (t.files != kTop * kSub * kFiles || t.folders != kTop + kTop * kSub)
        state.SkipWithError("the walk did not see the whole tree");
}

void BM_SimulatedWalk(benchmark::State& state) {
    TheTree();
    Totals t;
    for (auto _ : state) {
        t = Totals{};
        SimWalk("C:\\TREE", t);
        benchmark::DoNotOptimize(t);
    }
    Report(state, t);
}

void BM_PlainWalk(benchmark::State& state) {
    const Tree& tree = TheTree();
    Totals t;
    for (auto _ : state) {
        t = Totals{};
        PlainWalk(tree.hostRoot.string(), t);
        benchmark::DoNotOptimize(t);
    }
    Report(state, t);
}

// find(1) looking for one name in any letter case over the same host folders, as a
// person would look for every copy of a file.
void BM_FindIname(benchmark::State& state) {
    const Tree& tree = TheTree();
    const std::string command = "find '" + tree.hostRoot.string() + "' -iname WNASPI32.DLL";
    for (auto _ : state) {
        FILE* out = ::popen(command.c_str(), "r");
        if (!out || ::pclose(out) != 0)
            state.SkipWithError("find failed");
    }
}

BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FindIname)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SimulatedWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
