// Program Manager of the simulated machine: its groups and items, kept in the machine
// folder's progman.txt, and the execute commands it takes over DDE (service and topic
// "PROGMAN").
//
// Program Manager runs when machine.ini's [programs] Shell is progman (it is the shell),
// or once progman.exe was started with WinExec (runtime.ini [programs]
// progman.exe=running), until ExitProgman ends it or the machine restarts. machine.ini's
// [programs] ProgmanExecute = now (the default) answers every execute at once; never
// leaves every execute unacknowledged, so the client's transaction times out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::progman {

inline constexpr const char* kService = "PROGMAN";
inline constexpr const char* kTopic = "PROGMAN";
inline constexpr const char* kStoreFile = "progman.txt";

struct Item {
    std::string name;
    std::string commandLine;
    std::string iconPath;
    int iconIndex = 0;
    std::optional<int> x, y; // the position, when AddItem gave one
    std::string defaultFolder;
    std::optional<int> hotKey;
    bool minimize = false;
};

struct Group {
    std::string name;
    int showCommand = 1; // what the last ShowGroup asked for (SW_SHOWNORMAL at creation)
    std::vector<Item> items;
};

// All groups, in creation order, and the active group, which keeps its name across
// conversations as Program Manager's does.
struct Groups {
    std::vector<Group> groups;
    std::string active;
    std::optional<std::size_t> replaceAt; // where ReplaceItem left a place for AddItem

    Group* Find(std::string_view name);
    const Group* Find(std::string_view name) const;
};

// The store file of the attached machine, read and written as a whole. A missing file
// holds no groups; a line that cannot be read is named on standard error and skipped.
std::filesystem::path StoreFile();
Groups Load();
bool Save(const Groups& groups);

// The text form of the store (one line per record, tab-separated fields with `\t`, `\n`,
// `\r` and `\\` escapes), for the store and for tests.
std::string Format(const Groups& groups);
Groups Parse(std::string_view text, std::vector<std::string>* errors = nullptr);

// One parsed command: its name as written and its arguments, unquoted. A command without
// parentheses has no arguments; "()" has one empty argument.
struct Command {
    std::string name;
    std::vector<std::string> args;
};

// Reads the next command of `text` from `pos` (blanks before it skipped) and moves `pos`
// past it. nullopt when what follows is not a well-formed command; `pos` then is where
// reading stopped. At the end of the text (only blanks left) `atEnd` is set.
std::optional<Command> ReadCommand(std::string_view text, std::size_t& pos, bool& atEnd);

// Carries out one command on `groups`; false when Program Manager refuses it (unknown
// command, missing or malformed argument, no such group or item).
bool Apply(Groups& groups, const Command& command, bool& exitRequested);

// Carries out an execute string as Program Manager does: command after command, stopping
// at the first one that is malformed or refused. True when every command was carried out
// (an empty string is refused). Changes made before a refusal stay.
bool Execute(Groups& groups, std::string_view text, bool& exitRequested);

// Whether Program Manager runs on the attached machine, and whether it answers.
bool IsRunning();
bool AcknowledgesExecute();
// Ends it (ExitProgman): it no longer answers until started again.
void Exit();

} // namespace sim::progman
