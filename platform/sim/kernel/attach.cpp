// Attaching the process to a machine folder.
#include "sim/kernel/files.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"
#include "sim/sim.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sim {
namespace {

std::unique_ptr<Machine>& Live() {
    static std::unique_ptr<Machine> machine;
    return machine;
}

std::uint64_t& Attaches() {
    static std::uint64_t count = 0;
    return count;
}

} // namespace

std::uint64_t AttachCount() {
    return Attaches();
}

Machine* CurrentMachineOrNull() {
    return Live().get();
}

Machine& CurrentMachine() {
    Machine* m = Live().get();
    if (!m) {
        std::fprintf(stderr, "simulated machine: a Win32 call was made with no machine "
                             "attached (sim::Attach first)\n");
        std::abort();
    }
    return *m;
}

void Attach(const std::filesystem::path& dir, const AttachOptions& options) {
    Detach();
    auto machine = std::make_unique<Machine>(std::filesystem::absolute(dir));
    if (!options.modulePath.empty())
        machine->modulePath = options.modulePath;
    if (!options.currentDirectory.empty())
        machine->currentDirectory = options.currentDirectory;
    Live() = std::move(machine);
    ++Attaches();
    ::SetLastError(0);
}

void Detach() {
    if (!Live())
        return;
    CloseAllHandles();
    ForgetLoadedModules();
    FlushOpenFileState();
    Live().reset();
}

bool IsAttached() {
    return Live() != nullptr;
}

std::filesystem::path MachineDir() {
    return Live() ? Live()->dir() : std::filesystem::path();
}

} // namespace sim

extern "C" int SimAttachMachine(const char* dir, const char* module_path,
                                const char* current_directory) {
    if (!dir) {
        std::fprintf(stderr, "SimAttachMachine: no machine folder given\n");
        return -1;
    }
    try {
        sim::AttachOptions options;
        if (module_path)
            options.modulePath = module_path;
        if (current_directory)
            options.currentDirectory = current_directory;
        sim::Attach(dir, options);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "SimAttachMachine: %s\n", e.what());
        return -1;
    }
}

extern "C" void SimDetachMachine(void) {
    sim::Detach();
}
