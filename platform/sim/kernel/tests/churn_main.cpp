// A small program built against the simulated machine that changes it without end: files
// created, written, renamed, given attributes and deleted in one folder, registry values
// set (and now and then flushed), profile keys written. The durability test kills it at
// random points and checks what it leaves.
//
//     sim_churn MACHINE SEED
#include "sim/sim.h"
#include "win32/win32.h"

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sim_churn MACHINE SEED\n");
        return 2;
    }
    try {
        sim::Attach(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sim_churn: %s\n", e.what());
        return 1;
    }
    std::mt19937 random(static_cast<unsigned>(std::stoul(argv[2])));
    CreateDirectoryA("C:\\CHURN", nullptr);
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Churn", 0, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::string run = std::to_string(::getpid());
    std::vector<std::string> mine;
    const std::string bytes(3 * 4096 + 100, 'c');
    for (unsigned i = 0;; ++i) {
        const std::string name =
            "C:\\CHURN\\Long Churn File " + run + "-" + std::to_string(i) + ".data";
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(h, bytes.data(), static_cast<DWORD>(random() % bytes.size()), &written,
                      nullptr);
            CloseHandle(h);
            mine.push_back(name);
        }
        if (i % 4 == 1)
            SetFileAttributesA(mine[random() % mine.size()].c_str(), FILE_ATTRIBUTE_HIDDEN);
        if (i % 3 == 2 && !mine.empty()) {
            const std::size_t k = random() % mine.size();
            SetFileAttributesA(mine[k].c_str(), FILE_ATTRIBUTE_NORMAL);
            if (DeleteFileA(mine[k].c_str()))
                mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (i % 5 == 4 && !mine.empty()) {
            const std::size_t k = random() % mine.size();
            const std::string to = "C:\\CHURN\\Renamed " + run + "-" + std::to_string(i) + ".data";
            if (MoveFileA(mine[k].c_str(), to.c_str()))
                mine[k] = to;
        }
        const DWORD value = i;
        RegSetValueExA(key, ("V" + run + "-" + std::to_string(i)).c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value), sizeof value);
        if (i % 4 == 0)
            RegFlushKey(key);
        WritePrivateProfileStringA("Churn", ("K" + std::to_string(i % 50)).c_str(),
                                   std::to_string(i).c_str(), "C:\\CHURN\\churn.ini");
    }
}
