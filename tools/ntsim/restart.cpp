// ntsim restart and ntsim show DIR pending.
#include "restart.h"

#include "sim/restart.h"
#include "sim/services.h"
#include "sim/sim.h"

#include <cstdio>
#include <iostream>

namespace {

// Paths as recorded may hold anything a program wrote (a refused wininit.ini entry holds
// a line break); shown escaped so that each operation stays on its line.
std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Compared as unsigned, because where char is signed a byte from 0x80 up is negative and
        // would pass for a control character. Such bytes are copied unchanged, as are backslashes,
        // so a path still reads as a path; a tab becomes `\x09`.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else
            out += c;
    }
    return out;
}

} // namespace

std::string DescribePending(const sim::PendingOperation& op) {
    std::string text =
        op.origin == sim::PendingOrigin::DelayedMove ? "delayed move: " : "wininit.ini: ";
    // Move and Replace both have a source and a target, but Replace names the target first, as the
    // file that changes. Delete uses the source alone.
    switch (op.kind) {
    case sim::PendingKind::Move:
        text += "move " + Printable(op.source) + " -> " + Printable(op.target);
        break;
    case sim::PendingKind::Replace:
        text += "replace " + Printable(op.target) + " with " + Printable(op.source);
        break;
    case sim::PendingKind::Delete:
        text += "delete " + Printable(op.source);
        break;
    }
    return text;
}

int CommandRestart(const std::vector<std::string>& args) {
    // Status 2 is for a wrong command line, 1 for a machine error. A single operation or driver
    // that fails is reported on its own line and still leaves the status at 0.
    if (args.size() != 1) {
        std::cerr << "ntsim: restart takes one machine folder\n";
        return 2;
    }
    try {
        // The restart is done once, before the first line is printed. An exception further down
        // therefore leaves these lines on the output, without the closing `restarted`.
        for (const sim::BootAction& a : sim::Restart(args[0])) {
            std::cout << DescribePending(a.operation);
            if (a.error)
                std::cout << ": failed, error " << a.error;
            std::cout << "\n";
        }
        // Last, the service control manager's part of the start, on the started machine.
        sim::Attach(args[0]);
        for (const sim::DriverStart& d : sim::StartAutomaticDrivers()) {
            // A service marked for delete is removed instead of started, so it gets this line and
            // no driver line.
            if (d.removed) {
                std::cout << "service: delete " << Printable(d.service) << " (marked for delete)\n";
                continue;
            }
            std::cout << "driver: start " << Printable(d.service);
            if (!d.model.empty())
                std::cout << " (" << Printable(d.model) << ")";
            if (d.error)
                std::cout << ": failed, error " << d.error;
            std::cout << "\n";
        }
        sim::Detach();
    } catch (const sim::MachineError& e) {
        std::cerr << "ntsim: " << e.what() << "\n";
        return 1;
    }
    std::cout << "restarted\n";
    return 0;
}

int ShowPending() {
    const std::vector<sim::PendingOperation> ops = sim::PendingOperations();
    // An empty list gets a line of its own, so that the view is never blank. Refused operations
    // are listed with the others and told apart by their suffix.
    if (ops.empty())
        std::cout << "nothing waits for the next start\n";
    for (const sim::PendingOperation& op : ops) {
        std::cout << DescribePending(op);
        if (op.refused)
            std::cout << " (refused at start)";
        std::cout << "\n";
    }
    return 0;
}
