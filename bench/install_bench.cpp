// Installing a 200 MiB distribution from archives, against unpacking the same files with
// tar, in one run of each.
//
// The distribution: 200 files of 1 MiB of text-like generated data in four groups, each
// group one archive (zlib at the default level) laid over diskette folders of 64 MiB by
// the diskette-set library, with the setup information file that describes it. The same
// files are packed once with `tar czf`. Three runs:
//   WnsetupInstall  `wnsetup /T:4 /B` over the diskette folders, as a person runs it: the
//                   whole program, every file through the copy engine into place, with
//                   its install record;
//   EngineInstall   the copy engine alone in this process: the setup information read,
//                   every item's Install, as the copying page calls it;
//   TarXzf          `tar xzf` of the same files into a folder on the same host drive.
// Goal (README.md): WnsetupInstall takes at most 1.3 times as long as TarXzf. Output
// folders are emptied between runs, outside the measured time.
#include "diskset.h"
#include "engine/installitem.h"
#include "setupinfo/setupinfo.h"
#include "sim/sim.h"
#include "win32/win32.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 4;
constexpr int kFilesPerGroup = 50;
constexpr std::size_t kFileSize = 1u << 20;
// What each run installs or unpacks.
constexpr int64_t kDistributionBytes =
    int64_t{kGroups} * kFilesPerGroup * static_cast<int64_t>(kFileSize);

std::string Generated(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (std::size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>("etaoin shrdlu\nETAOIN"[(x >> 16) % 20]);
    }
    return s;
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

struct Setup {
    fs::path machine;
    fs::path work; // host folder beside the machine: the tar file and its output

    Setup() {
        machine =
            fs::temp_directory_path() / ("wnsetup-install-bench-" + std::to_string(::getpid()));
        work = machine.string() + "-tar";
        sim::CreateOptions options;
        options.force = true;
        sim::CreateMachine(machine, options);
        fs::create_directories(work / "files");

        std::vector<mkdist::DiskSetGroup> groups;
        for (int g = 0; g < kGroups; g++) {
            mkdist::DiskSetGroup group;
            group.key = "group" + std::to_string(g);
            group.name = "Group " + std::to_string(g);
            mkdist::DiskSetArchive archive;
            archive.name = "PART" + std::to_string(g) + ".AR1";
            for (int f = 0; f < kFilesPerGroup; f++) {
                const std::string name = "F" + std::to_string(g) + "_" + std::to_string(f) + ".TXT";
                std::string data = Generated(kFileSize, static_cast<unsigned>(g * 1000 + f + 1));
                // The same bytes for tar.
                std::FILE* out = std::fopen((work / "files" / name).c_str(), "wb");
                std::fwrite(data.data(), 1, data.size(), out);
                std::fclose(out);
                archive.files.emplace_back(name, std::move(data), static_cast<short>(g));
            }
            group.archives.push_back(std::move(archive));
            groups.push_back(std::move(group));
        }
        mkdist::DiskSetOptions options2;
        options2.diskBytes = 64u << 20;
        const mkdist::DiskSet set = mkdist::PackDiskSet(groups, options2);
        const fs::path dist = machine / "drives" / "c" / "DIST";
        mkdist::WriteDiskSet(set, dist);
        std::string ini = "[destinations]\r\n";
        for (int g = 0; g < kGroups; g++)
            ini += std::to_string(g) + "=Part|" + std::to_string(g) + "|C:\\OUT\\P" +
                   std::to_string(g) + "\\\r\n";
        ini += set.Sections();
        std::FILE* out = std::fopen((dist / "DISK01" / "SETUP.INI").c_str(), "wb");
        std::fwrite(ini.data(), 1, ini.size(), out);
        std::fclose(out);

        const std::string tar =
            "tar czf " + Quoted(work / "files.tar.gz") + " -C " + Quoted(work / "files") + " .";
        if (std::system(tar.c_str()) != 0)
            std::fprintf(stderr, "install_bench: %s failed\n", tar.c_str());
        fs::remove_all(work / "files");
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(machine, ec);
        fs::remove_all(work, ec);
    }

    void ClearOutput() {
        std::error_code ec;
        fs::remove_all(machine / "drives" / "c" / "OUT", ec);
        fs::remove_all(work / "out", ec);
        fs::remove(machine / "drives" / "c" / "WINNT" / "myapp.log", ec);
    }
    bool Installed() const {
        std::error_code ec;
        return fs::file_size(machine / "drives" / "c" / "OUT" / "P3" / "F3_49.TXT", ec) ==
               kFileSize;
    }
};

Setup& TheSetup() {
    static Setup s;
    return s;
}

// The diskettes' folders side by side, as setup's own prompt finds them.
class BenchSite : public CInstallSite {
public:
    explicit BenchSite(CDestinationMap* pDestinations) : m_pDestinations(pDestinations) {}
    BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) override {
        char folder[64];
        std::snprintf(folder, sizeof folder, "C:\\DIST\\DISK%02d\\", nDiskette);
        if (GetFileAttributesA((std::string(folder) + lpszFileName).c_str()) ==
            INVALID_FILE_ATTRIBUTES)
            return FALSE;
        m_source = folder;
        return TRUE;
    }
    CPathName GetSourcePath() override { return CPathName(m_source.c_str()); }
    void OnItemProgress(CInstallItem*) override {}
    BOOL GetDestinationFolder(int nId, CPathName& folder) override {
        const CString strPath = m_pDestinations->GetDestinationPath(nId);
        folder.SetPath(strPath);
        return !strPath.IsEmpty();
    }
    CString GetGroupKey(const CGroup* pGroup) override { return pGroup->m_strKey; }
    CPathName* GetLogPath() override { return &m_log; }

private:
    CDestinationMap* m_pDestinations;
    std::string m_source = "C:\\DIST\\DISK01\\";
    CPathName m_log{"C:\\WINNT\\myapp.log"};
};

void BM_WnsetupInstall(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        state.PauseTiming();
        s.ClearOutput();
        state.ResumeTiming();
        const std::string command = std::string(WNSETUP_BIN_DIR) + "/wnsetup --machine " +
                                    Quoted(s.machine) +
                                    " --module 'C:\\DIST\\DISK01\\SETUP.EXE' -- '/T:4 /B'";
        const int status = std::system(command.c_str());
        state.PauseTiming();
        if (status != 0) {
            state.SkipWithError("wnsetup failed");
            break;
        }
        if (!s.Installed()) {
            state.SkipWithError("wnsetup installed no item (no copying step in this build)");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDistributionBytes);
}

void BM_EngineInstall(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        state.PauseTiming();
        s.ClearOutput();
        sim::Attach(s.machine);
        state.ResumeTiming();
        {
            CDestinationMap destinations;
            CGroupMap groups;
            CProgramItemMap programItems;
            CInstallItemList items;
            CDisketteArray diskettes;
            BenchSite site(&destinations);
            ReadSetupInformation({&destinations, &groups, &programItems, &items, &diskettes, &site},
                                 CPathName("C:\\DIST\\DISK01\\SETUP.INI"));
            for (POSITION pos = items.GetHeadPosition(); pos != NULL;)
                static_cast<CInstallItem*>(items.GetNext(pos))->Install(NULL);
        }
        state.PauseTiming();
        sim::Detach();
        if (!s.Installed()) {
            state.SkipWithError("the engine did not install every file");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDistributionBytes);
}

void BM_TarXzf(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        state.PauseTiming();
        s.ClearOutput();
        fs::create_directories(s.work / "out");
        state.ResumeTiming();
        const std::string command =
            "tar xzf " + Quoted(s.work / "files.tar.gz") + " -C " + Quoted(s.work / "out");
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tar failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDistributionBytes);
}

BENCHMARK(BM_TarXzf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EngineInstall)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WnsetupInstall)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
