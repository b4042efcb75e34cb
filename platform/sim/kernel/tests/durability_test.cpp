// A program killed at any point leaves a machine that the next one attaches, in a state
// that holds together: sim_churn (tests/churn_main.cpp) is killed again and again on one
// machine, and after every kill the machine is attached and looked at.
#include "sim/kernel/registry_store.h"
#include "sim/kernel/tests/test_util.h"

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sim::testing {
namespace {
namespace fs = std::filesystem;

constexpr std::uint64_t kCluster = 4096;

std::uint64_t FreeBytes() {
    DWORD spc = 0, bps = 0, free = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &free, &total));
    return static_cast<std::uint64_t>(free) * spc * bps;
}

struct Folder {
    std::uint64_t charged = 0; // the clusters its files take
    std::size_t files = 0;
};

// Walks C:\CHURN: every short name is one entry's alone and opens it.
Folder LookAtFolder(const std::string& when) {
    Folder folder;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("C:\\CHURN\\*", &data);
    if (h == INVALID_HANDLE_VALUE)
        return folder;
    std::set<std::string> shorts;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::uint64_t size = data.nFileSizeLow;
        folder.charged += (size + kCluster - 1) / kCluster * kCluster;
        ++folder.files;
        const std::string shortName = data.cAlternateFileName;
        if (shortName.empty())
            continue;
        EXPECT_TRUE(shorts.insert(shortName).second) << shortName << " twice " << when;
        EXPECT_EQ(GetFileAttributesA(("C:\\CHURN\\" + shortName).c_str()),
                  GetFileAttributesA(("C:\\CHURN\\" + name).c_str()))
            << shortName << " " << when;
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return folder;
}

// Every line of the folder's meta file but a last one cut short has its five fields.
void LookAtMetaFile(const fs::path& file, const std::string& when) {
    const std::string text = fs::exists(file) ? ReadHostFile(file) : "";
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line << " " << when;
    }
}

// The registry reads whole, and every value the program set holds what it set.
std::size_t LookAtRegistry(const ScopedMachine& machine, const std::string& when) {
    registry::Store store;
    EXPECT_NO_THROW(store = registry::LoadMachine(machine.dir())) << when;
    const registry::Key* key = store.Find(*registry::ParseKeyPath("HKLM\\SOFTWARE\\Churn"));
    if (!key)
        return 0;
    for (const registry::Value& v : key->values) {
        const auto dash = v.name.rfind('-');
        EXPECT_EQ(registry::DwordValue(v.data), std::stoul(v.name.substr(dash + 1)))
            << v.name << " " << when;
    }
    return key->values.size();
}

TEST(Durability, KilledAtManyPointsTheMachineAttachesAndHoldsTogether) {
    ScopedMachine machine;
    const std::uint64_t initialFree = FreeBytes();
    Detach();
    std::mt19937 random(4);
    std::int64_t drift = 0; // charged space the files do not account for, after the last kill
    std::size_t values = 0;
    std::size_t mostFiles = 0;
    for (int round = 0; round < 40; ++round) {
        const std::string when = "after kill " + std::to_string(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string seed = std::to_string(round);
            ::execl(SIM_CHURN, SIM_CHURN, machine.dir().c_str(), seed.c_str(), nullptr);
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + random() % 60000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "sim_churn failed " << when;

        values = std::max(values, LookAtRegistry(machine, when));
        ASSERT_NO_THROW(Attach(machine.dir())) << when;
        const Folder folder = LookAtFolder(when);
        mostFiles = std::max(mostFiles, folder.files);
        LookAtMetaFile(machine.dir() / "drives/c/CHURN/.nt:meta", when);
        // A kill between a change and its free-space record leaves at most that one
        // change's clusters unaccounted for.
        const std::int64_t now = static_cast<std::int64_t>(initialFree - FreeBytes()) -
                                 static_cast<std::int64_t>(folder.charged);
        EXPECT_LE(std::abs(now - drift), static_cast<std::int64_t>(4 * kCluster))
            << when << ": " << now << " bytes unaccounted for, " << drift << " before";
        drift = now;
        char text[32];
        GetPrivateProfileStringA("Churn", "K0", "", text, sizeof text, "C:\\CHURN\\churn.ini");
        Detach();
        if (HasFailure())
            return;
    }
    EXPECT_GT(mostFiles, 10u) << "the program got far enough to be killed in its work";
    EXPECT_GT(values, 10u);
}

} // namespace
} // namespace sim::testing
