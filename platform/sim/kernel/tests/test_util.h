// Helpers shared by the kernel's conformance tests.
#pragma once

#include "sim/kernel/ini.h"
#include "sim/sim.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <string>

namespace sim::testing {

inline constexpr DWORD kPoison = 0xdeadbeef;

// Creates a file through the simulated calls with the given contents.
inline void MakeFile(const std::string& path, const std::string& contents = "") {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " error " << GetLastError();
    DWORD written = 0;
    if (!contents.empty()) {
        ASSERT_TRUE(
            WriteFile(h, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr));
    }
    ASSERT_TRUE(CloseHandle(h));
}

inline std::string ReadAll(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

// Edits the attached machine's machine.ini and attaches again, as a new process would.
template <typename Edit>
void EditMachineIni(ScopedMachine& machine, Edit edit) {
    Detach();
    IniFile ini;
    ini.Load(machine.dir() / "machine.ini");
    edit(ini);
    ini.Save(machine.dir() / "machine.ini");
    Attach(machine.dir());
}

} // namespace sim::testing
