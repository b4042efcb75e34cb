// ntsim: make and inspect simulated machines.
//
//   ntsim new DIR [--template nt4|nt351|win95] [--with-aspi] [--force]
//   ntsim show DIR [files|registry|services|journal|pending|programs|devices]
//   ntsim restart DIR
//   ntsim snapshot DIR NAME [--force]
//   ntsim diff BEFORE AFTER [--tsv] [VIEW ...]
#include "diff.h"
#include "files.h"
#include "programs_view.h"
#include "registry_view.h"
#include "restart.h"
#include "sim/devices/devices.h"
#include "sim/sim.h"
#include "win32/win32.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Runs one command per process: main takes the first argument as the command and hands the rest to
// a handler, whose result becomes the exit code. The handlers here return 2 for a bad command line
// and 1 when a machine can't be created or attached. CommandShow attaches to the machine before it
// calls a view and detaches afterwards, because the views take no machine argument or only the
// folder's path.
constexpr const char* kUsage =
    "usage: ntsim new DIR [--template nt4|nt351|win95] [--with-aspi] [--force]\n"
    "       ntsim show DIR [files|registry|services|journal|pending|programs|devices]\n"
    "       ntsim restart DIR\n"
    "       ntsim snapshot DIR NAME [--force]\n"
    "       ntsim diff BEFORE AFTER [--tsv] [files|registry|services|programs|pending ...]\n";

// Returns the exit code, so a handler can reject its arguments with a single `return Usage(...)`.
// An empty message prints the usage text alone.
int Usage(const std::string& message) {
    if (!message.empty())
        std::cerr << "ntsim: " << message << "\n";
    std::cerr << kUsage;
    return 2;
}

int CommandNew(const std::vector<std::string>& args) {
    sim::CreateOptions options;
    std::string dir;
    // Options and the folder may come in either order. The whole line is parsed before
    // CreateMachine runs, so a bad argument is reported with no machine touched.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--force") {
            options.force = true;
        } else if (args[i] == "--with-aspi") {
            options.withAspi = true;
        } else if (args[i] == "--template") {
            // Checked before the `++i` below takes the next argument as the name. For `m
            // --template nt4`, i is 1 of 3 arguments, so args[2] is read; without `nt4` the index
            // would run past the end.
            if (i + 1 >= args.size())
                return Usage("--template needs a name");
            try {
                options.base = sim::ParseTemplate(args[++i]);
            } catch (const std::invalid_argument& e) {
                return Usage(e.what());
            }
        } else if (!args[i].empty() && args[i][0] == '-') {
            // Reached only after the known options have been tried, so a folder whose name begins
            // with a dash can't be given as it stands.
            return Usage("unknown option " + args[i]);
        } else if (dir.empty()) {
            dir = args[i];
        } else {
            return Usage("more than one folder given");
        }
    }
    if (dir.empty())
        return Usage("new needs a folder");
    try {
        sim::CreateMachine(dir, options);
    } catch (const sim::MachineError& e) {
        std::cerr << "ntsim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Lists a folder through the simulated calls, so what is shown is what a program sees.
void ShowFolder(const std::string& folder, int depth) {
    // `folder` must end in a backslash, because the pattern and the child paths are made by
    // appending to it: `C:\` gives `C:\*.*` and then `C:\WINNT\`.
    for (const WIN32_FIND_DATAA& e : ntsim::FolderEntries(folder + "*.*")) {
        const bool dir = e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        const unsigned long long size = ntsim::EntrySize(e);
        char line[512];
        // The `%*s` with an empty string prints only the indent, two spaces for each level. The
        // temporary strings behind the c_str() calls live until the statement ends, so they must
        // stay inside this call.
        std::snprintf(line, sizeof line, "%s  %12s  %s  %*s%s%s",
                      ntsim::FormatAttributes(e.dwFileAttributes).c_str(),
                      dir ? "<DIR>" : std::to_string(size).c_str(),
                      ntsim::FormatTime(e.ftLastWriteTime).c_str(), depth * 2, "", e.cFileName,
                      dir ? "\\" : "");
        std::string text = line;
        if (e.cAlternateFileName[0])
            text += std::string("  [") + e.cAlternateFileName + "]";
        std::cout << text << "\n";
        // A folder's contents follow its own line directly, one level deeper, before its next
        // sibling is listed.
        if (dir)
            ShowFolder(folder + e.cFileName + "\\", depth + 1);
    }
}

void ShowFiles() {
    for (const ntsim::Drive& d : ntsim::Drives()) {
        std::cout << d.root << "  " << d.type << ", " << d.freeBytes << " of " << d.totalBytes
                  << " bytes free, " << d.cluster << "-byte clusters\n";
        ShowFolder(d.root, 1);
    }
}

// The devices of the loaded drivers (runtime.ini), one a line.
int ShowDevices() {
    const std::vector<sim::devices::DeviceInfo> devices = sim::devices::ListDevices();
    if (devices.empty())
        std::cout << "(no devices)\n";
    for (const sim::devices::DeviceInfo& d : devices)
        std::cout << "\\\\.\\" << d.name << "  service " << d.service << ", model " << d.model
                  << "\n";
    return 0;
}

int ShowJournal(const std::string& dir) {
    // Opened straight from the machine's folder on the host, so `dir` is a host path and not one
    // on a simulated drive.
    std::ifstream in(std::string(dir) + "/journal.log", std::ios::binary);
    std::cout << in.rdbuf();
    return 0;
}

int CommandShow(const std::vector<std::string>& args) {
    if (args.empty())
        return Usage("show needs a folder");
    const std::string what = args.size() > 1 ? args[1] : "files";
    if (args.size() > 2)
        return Usage("show takes a folder and one view");
    try {
        // A view only reads, so it may look at a machine while a program runs on it.
        sim::AttachOptions view;
        view.viewOnly = true;
        sim::Attach(args[0], view);
    } catch (const sim::MachineError& e) {
        std::cerr << "ntsim: " << e.what() << "\n";
        return 1;
    }
    // Each branch below ends at Detach, which is why an unknown view stores its code in rc instead
    // of returning at once.
    int rc = 0;
    if (what == "files")
        ShowFiles();
    else if (what == "journal")
        rc = ShowJournal(args[0]);
    else if (what == "registry")
        rc = ntsim::ShowRegistry();
    else if (what == "services")
        rc = ntsim::ShowServices(args[0]);
    else if (what == "pending")
        rc = ShowPending();
    else if (what == "programs")
        rc = ntsim::ShowPrograms(std::cout);
    else if (what == "devices")
        rc = ShowDevices();
    else
        rc = Usage("unknown view \"" + what +
                   "\" (files, registry, services, journal, pending, programs, devices)");
    sim::Detach();
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage("");
    const std::string command = argv[1];
    // The argc check above makes `argv + 2` valid. `ntsim show m registry` has an argc of 4 and
    // leaves `m` and `registry`, so args[0] is the handler's first own argument.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "new")
        return CommandNew(args);
    if (command == "show")
        return CommandShow(args);
    if (command == "restart")
        return CommandRestart(args);
    if (command == "snapshot")
        return ntsim::CommandSnapshot(args);
    if (command == "diff")
        return ntsim::CommandDiff(args);
    // Help that was asked for goes to standard output with code 0, while Usage writes to standard
    // error and returns 2.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    return Usage("unknown command \"" + command + "\"");
}
