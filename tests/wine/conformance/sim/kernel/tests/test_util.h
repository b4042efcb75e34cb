// The helpers of the kernel's conformance tables, for their build against a real Win32.
#pragma once

#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <string>

namespace sim::testing {

inline constexpr DWORD kPoison = 0xdeadbeef;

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

// machine.ini describes a simulated machine; a real one cannot be edited that way.
class IniFile {
public:
    void Set(const std::string&, const std::string&, const std::string&) {}
    bool Remove(const std::string&, const std::string&) { return false; }
    void RemoveSection(const std::string&) {}
};

template <typename Edit>
void EditMachineIni(ScopedMachine&, Edit) {
    GTEST_FAIL() << "machine.ini belongs to the simulated machine; this test does not apply";
}

} // namespace sim::testing
