// Makes a machine, attaches to it and writes a file through the Win32 calls. Prints
// what a program sees; exits non-zero on any failure.
#include "sim/sim.h"
#include "win32/win32.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: outside MACHINE_DIR\n");
        return 2;
    }
    sim::CreateOptions options;
    options.force = true;
    sim::CreateMachine(argv[1], options);
    if (SimAttachMachine(argv[1], "C:\\APP\\OUTSIDE.EXE", "C:\\TEMP") != 0)
        return 1;
    HANDLE h = CreateFileA("hello.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD written = 0;
    if (h == INVALID_HANDLE_VALUE || !WriteFile(h, "hello", 5, &written, nullptr) ||
        !CloseHandle(h))
        return 1;
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    const DWORD attributes = GetFileAttributesA("C:\\TEMP\\HELLO.TXT");
    std::printf("module %s, C:\\TEMP\\hello.txt attributes %lu\n", module,
                static_cast<unsigned long>(attributes));
    SimDetachMachine();
    return attributes == FILE_ATTRIBUTE_ARCHIVE && std::strcmp(module, "C:\\APP\\OUTSIDE.EXE") == 0
               ? 0
               : 1;
}
