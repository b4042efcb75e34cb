// Attaching the process to a machine folder.
#include "sim/kernel/files.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"
#include "sim/kernel/registry_store.h"
#include "sim/sim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace sim {
namespace {

// The holds this process has, by machine folder: one lock on the folder's lock file,
// counted, since a restart holds the machine across the attaches it makes.
struct HeldMachine {
    int fd = -1;
    int count = 0;
};

std::map<std::filesystem::path, HeldMachine>& Held() {
    static std::map<std::filesystem::path, HeldMachine> held;
    return held;
}

std::string ReadHolder(int fd) {
    char text[256] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r'))
        holder.pop_back();
    return holder;
}

std::unique_ptr<Machine>& Live() {
    static std::unique_ptr<Machine> machine;
    return machine;
}

std::uint64_t& Attaches() {
    static std::uint64_t count = 0;
    return count;
}

std::unique_ptr<MachineHold>& LiveHold() {
    static std::unique_ptr<MachineHold> hold;
    return hold;
}

// A process starts in its current directory: one on a drive the machine does not have
// would make every relative path fail, so the start is refused. (A missing folder on a
// drive that exists is let through: programs are started that way in tests, and such a
// program sees the error where it uses the folder.)
void CheckCurrentDirectory(const std::string& dir) {
    const bool full = dir.size() >= 3 && dir[1] == ':' && dir[2] == '\\';
    if (!full)
        throw MachineError("current directory " + dir + " is not a full path with a drive");
    if (!CurrentMachine().FindDrive(dir[0]))
        throw MachineError("current directory " + dir + " is on drive " + dir[0] +
                           ":, which the machine does not have");
}

} // namespace

MachineHold::MachineHold(const std::filesystem::path& where)
    : dir_(std::filesystem::absolute(where)) {
    HeldMachine& held = Held()[dir_];
    if (held.count++ > 0)
        return;
    const std::filesystem::path file = dir_ / kLockFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Held().erase(dir_);
        throw MachineError(file.string() + ": cannot be opened: " + std::strerror(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::string holder = ReadHolder(fd);
        ::close(fd);
        Held().erase(dir_);
        throw MachineError(dir_.string() + ": the machine is in use by another program" +
                           (holder.empty() ? std::string() : " (" + holder + ")") +
                           "; run this one when it has ended");
    }
    // Who holds it, for the message of the next one that tries.
    const std::string holder = std::string(program_invocation_short_name) + ", process " +
                               std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, holder.data(), holder.size(), 0) < 0) {
        // The note is only for messages; the lock is what counts.
    }
    held.fd = fd;
}

MachineHold::~MachineHold() {
    auto it = Held().find(dir_);
    if (it == Held().end() || --it->second.count > 0)
        return;
    // Closing the file releases the lock; the file stays, as removing it would race with
    // a process that has just opened it.
    ::close(it->second.fd);
    Held().erase(it);
}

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
    const std::filesystem::path where = std::filesystem::absolute(dir);
    // A view only reads: it takes no hold, so it can look at a machine a program runs on.
    std::unique_ptr<MachineHold> hold;
    if (!options.viewOnly) {
        { const Machine probe(where); } // a folder that is no machine gets no lock file
        hold = std::make_unique<MachineHold>(where);
    }
    // Read (again) once held: the program before may have changed it as it ended.
    auto machine = std::make_unique<Machine>(where);
    machine->viewOnly = options.viewOnly;
    if (!options.modulePath.empty())
        machine->modulePath = options.modulePath;
    if (!options.currentDirectory.empty())
        machine->currentDirectory = options.currentDirectory;
    Live() = std::move(machine);
    LiveHold() = std::move(hold);
    try {
        CheckCurrentDirectory(Live()->currentDirectory);
        // The registry is read whole now: a file that cannot be is refused here, before
        // anything could write a smaller registry over it.
        registry::Reload();
    } catch (...) {
        Live().reset();
        LiveHold().reset();
        throw;
    }
    // A program that ends without letting the machine go leaves what waits in memory
    // written all the same, as NT writes its hives when a program ends.
    static const bool atExit = std::atexit([] {
                                   if (Live()) {
                                       registry::FlushAttached();
                                       Live()->FlushDrives();
                                   }
                               }) == 0;
    (void)atExit;
    ++Attaches();
    ::SetLastError(0);
}

void Detach() {
    if (!Live())
        return;
    CloseAllHandles();
    ForgetLoadedModules();
    FlushOpenFileState();
    registry::FlushAttached();
    Live().reset();
    LiveHold().reset();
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
