// `ntsim snapshot DIR NAME` and `ntsim diff BEFORE AFTER`: what a run changed.
//
// A machine's state is read in five views, each a list of items with their properties:
//   files     every drive's free space, every folder and file (full path, size, version,
//             attributes, last-write time, and a digest of the bytes)
//   registry  every key under HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_USER, and
//             each value's type and data
//   services  each driver service and its settings and state
//   programs  the program items (programs_view.h)
//   pending   what waits for the next start (delayed moves, wininit.ini)
// and the difference of two states is a list of rows: view, change (`added`, `removed`,
// `changed`), item, property, before and after.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ntsim {

// The views in the order they are shown.
inline const std::vector<std::string> kDiffViews = {"files", "registry", "services", "programs",
                                                    "pending"};

// A property of an item. An added or removed item is shown with the properties marked
// `summary`; a changed one with each property that differs.
struct Property {
    std::string name;
    std::string text;
    bool summary = true;
};

// One item of a view: its name as shown, and its properties in the order they are shown.
// Items are matched by name without regard to letter case, as Windows matches paths and
// registry names.
struct Item {
    std::string name;
    std::vector<Property> properties;
};

// A view of a machine: its items keyed by the upper-case name.
using View = std::map<std::string, Item>;
using MachineState = std::map<std::string, View>;

// Reads the machine in `dir` (attaching to it, and detaching after). Throws
// sim::MachineError when the folder is no machine.
MachineState ReadMachineState(const std::filesystem::path& dir);

// One difference. An item that one side lacks is a row without a property, whose text
// is its summary (`size 1024, version 4.60.0.1021, attributes ---A`); in the registry and
// services views each of its properties follows as a row of its own. A property of an
// item both sides have is a row with the property: `changed` with both texts, or `added`
// or `removed` with the one there is.
struct DiffRow {
    std::string view;
    std::string change; // added, removed, changed
    std::string item;
    std::string property;
    std::string before; // removed and changed rows
    std::string after;  // added and changed rows
};

// The rows, in view order, then item order, then property order.
std::vector<DiffRow> Compare(const MachineState& before, const MachineState& after,
                             const std::vector<std::string>& views);

// ntsim diff BEFORE AFTER [--tsv] [VIEW ...]; returns the exit code.
int CommandDiff(const std::vector<std::string>& args);

// ntsim snapshot DIR NAME [--force]; returns the exit code.
int CommandSnapshot(const std::vector<std::string>& args);

} // namespace ntsim
