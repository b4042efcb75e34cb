// journal.log: appending events and reading them back.
#include "sim/kernel/journal.h"

#include "sim/kernel/machine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

std::filesystem::path JournalPath() {
    Machine* m = CurrentMachineOrNull();
    return m ? m->dir() / "journal.log" : std::filesystem::path();
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

// The sequence number of the file's last non-empty line, or 0.
long LastSeq(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            last = line;
    }
    return last.empty() ? 0 : std::strtol(last.c_str(), nullptr, 10);
}

} // namespace

// Tabs and line ends become \t, \n and \r. A backslash stays as it is (Windows paths
// read as they are) unless it would be read as one of those escapes or as an escaped
// backslash: then it is doubled. Unescaping gives back the field exactly.
std::string JournalEscape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\': {
            const char next = i + 1 < field.size() ? field[i + 1] : '\0';
            const bool ambiguous = next == 't' || next == 'n' || next == 'r' || next == '\\' ||
                                   next == '\t' || next == '\n' || next == '\r';
            out += ambiguous ? "\\\\" : "\\";
            break;
        }
        default:
            out += c;
        }
    }
    return out;
}

std::string JournalUnescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char n = i + 1 < field.size() ? field[i + 1] : '\0';
        if (field[i] != '\\' || (n != 't' && n != 'n' && n != 'r' && n != '\\')) {
            out += field[i];
            continue;
        }
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : '\\';
        ++i;
    }
    return out;
}

namespace {

// The last sequence number this process wrote, and how long the file was then: while
// the file keeps that length, no one else wrote to it, and it need not be read again.
struct LastWritten {
    std::string path;
    std::uintmax_t size = 0;
    long seq = 0;
};

LastWritten& Last() {
    static LastWritten last;
    return last;
}

} // namespace

long JournalEvent(std::string_view kind, std::initializer_list<std::string_view> fields) {
    const std::filesystem::path path = JournalPath();
    if (path.empty())
        return 0;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    LastWritten& last = Last();
    const long seq =
        (!ec && last.path == path.string() && last.size == size ? last.seq : LastSeq(path)) + 1;
    std::string line = std::to_string(seq) + "\t" + JournalEscape(kind);
    for (std::string_view f : fields)
        line += "\t" + JournalEscape(f);
    line += "\n";
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line;
    out.flush();
    const std::uintmax_t after = std::filesystem::file_size(path, ec);
    last = {path.string(), ec ? std::uintmax_t(-1) : after, seq};
    return seq;
}

std::vector<JournalEntry> ReadJournal() {
    std::vector<JournalEntry> entries;
    std::ifstream in(JournalPath(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> parts = SplitTabs(line);
        JournalEntry e;
        e.seq = std::strtol(parts[0].c_str(), nullptr, 10);
        if (parts.size() > 1)
            e.kind = JournalUnescape(parts[1]);
        for (std::size_t i = 2; i < parts.size(); ++i)
            e.fields.push_back(JournalUnescape(parts[i]));
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace sim
