// journal.log: what the system did for programs, one event per line.
//
//     sim::Journal("msgbox", caption, text, "0x00000024", "IDYES");
//
// appends "seq<TAB>kind<TAB>field<TAB>field..." to the attached machine's journal.log.
// The sequence number counts on from the file's last line (1 for an empty file), so
// processes that run one after another on a machine keep one numbering. Tabs, carriage
// returns and line feeds inside a field are written as \t, \r and \n, so every event
// stays on one line and splits on tabs; a backslash is doubled only where it would
// otherwise read as one of those (C:\WINNT stays, C:\temp is written C:\\temp). The
// kinds and their fields are listed in platform/sim/README.md.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Appends one event; returns its sequence number. Does nothing (returns 0) when no machine
// is attached.
long JournalEvent(std::string_view kind, std::initializer_list<std::string_view> fields);

template <typename... Fields>
long Journal(std::string_view kind, const Fields&... fields) {
    return JournalEvent(kind, {std::string_view(fields)...});
}

// A field as written to the file, and back.
std::string JournalEscape(std::string_view field);
std::string JournalUnescape(std::string_view field);

// One line of the journal, split and unescaped.
struct JournalEntry {
    long seq = 0;
    std::string kind;
    std::vector<std::string> fields;
};

// The events of the attached machine's journal, in order.
std::vector<JournalEntry> ReadJournal();

} // namespace sim
