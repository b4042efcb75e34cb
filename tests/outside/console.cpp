// A console program on the simulated machine, linked with the kernel and advapi parts
// only: it makes a machine, keeps a value in the registry, reads it back and writes what
// it found to its standard output with WriteFile, as a Windows console program does, and
// a line to its standard error. Sleep moves the machine's clock on. Exits non-zero on any
// failure, with the reason on standard error.
#include "sim/sim.h"
#include "win32/win32.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "console: %s (error %lu)\n", what,
                 static_cast<unsigned long>(GetLastError()));
    return 1;
}

bool Write(DWORD which, const std::string& text) {
    DWORD written = 0;
    return WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written,
                     nullptr) &&
           written == text.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: console MACHINE_DIR\n");
        return 2;
    }
    sim::CreateOptions options;
    options.force = true;
    sim::CreateMachine(argv[1], options);
    if (SimAttachMachine(argv[1], "C:\\APP\\CONSOLE.EXE", "C:\\TEMP") != 0)
        return 1;

    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Outside", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return Fail("RegCreateKeyExA");
    const char value[] = "from outside";
    if (RegSetValueExA(key, "Greeting", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       sizeof value) != ERROR_SUCCESS)
        return Fail("RegSetValueExA");
    char read[64] = "";
    DWORD size = sizeof read;
    if (RegQueryValueExA(key, "Greeting", nullptr, nullptr, reinterpret_cast<BYTE*>(read), &size) !=
        ERROR_SUCCESS)
        return Fail("RegQueryValueExA");
    RegCloseKey(key);

    const DWORD before = GetTickCount();
    Sleep(1500);
    const DWORD slept = GetTickCount() - before;
    if (slept < 1500)
        return Fail("Sleep did not move the clock on");

    if (GetStdHandle(STD_OUTPUT_HANDLE) == INVALID_HANDLE_VALUE ||
        GetStdHandle(STD_ERROR_HANDLE) == INVALID_HANDLE_VALUE)
        return Fail("GetStdHandle");
    if (GetStdHandle(12345) != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_HANDLE)
        return Fail("GetStdHandle of no standard handle");
    DWORD written = 0;
    if (WriteFile(GetStdHandle(STD_INPUT_HANDLE), "x", 1, &written, nullptr))
        return Fail("WriteFile to the input handle");
    if (!Write(STD_OUTPUT_HANDLE,
               std::string("HKLM\\SOFTWARE\\Outside Greeting = ") + read + "\r\n"))
        return Fail("WriteFile to standard output");
    if (!Write(STD_ERROR_HANDLE, "to standard error\r\n"))
        return Fail("WriteFile to standard error");
    SimDetachMachine();
    return 0;
}
