// A simulated machine for one fuzzing process: made once, attached for the process's
// life, removed at exit.
#pragma once

#include "sim/sim.h"
#include "win32/win32.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

class Machine {
public:
    Machine() {
        dir_ =
            std::filesystem::temp_directory_path() / ("wnsetup-fuzz-" + std::to_string(::getpid()));
        sim::CreateOptions options;
        options.force = true;
        sim::CreateMachine(dir_, options);
        sim::Attach(dir_);
        CreateDirectoryA("C:\\ARC", NULL);
        CreateDirectoryA("C:\\OUT", NULL);
    }
    ~Machine() {
        sim::Detach();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Writes bytes to a Windows path through the simulated calls.
    void Write(const char* path, const std::uint8_t* data, std::size_t size) {
        HANDLE h =
            CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        DWORD written = 0;
        if (size > 0)
            WriteFile(h, data, static_cast<DWORD>(size), &written, NULL);
        CloseHandle(h);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

inline Machine& TheMachine() {
    static Machine machine;
    return machine;
}

} // namespace fuzz
