// A small reader and writer for the simulator's own profile files (machine.ini,
// runtime.ini). It keeps comments, blank lines and the order of sections and keys, and
// compares names ignoring letter case. This is not the Win32 profile API, which has
// quirks of its own; it is how the simulator keeps its state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class IniFile {
public:
    IniFile() = default;

    // Reads `path`; a missing file gives an empty IniFile. Returns false when the file
    // exists but cannot be read.
    bool Load(const std::filesystem::path& path);
    static IniFile Parse(const std::string& text);

    // Writes atomically (a temporary file renamed over the old one), CR LF line ends.
    bool Save(const std::filesystem::path& path) const;
    std::string Text() const;

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    std::string GetOr(const std::string& section, const std::string& key,
                      const std::string& fallback) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    bool Remove(const std::string& section, const std::string& key);
    void RemoveSection(const std::string& section);

    bool HasSection(const std::string& section) const;
    std::vector<std::string> Sections() const;
    // Keys and values of a section in file order.
    std::vector<std::pair<std::string, std::string>> Entries(const std::string& section) const;

    // Adds a comment line at the end of a section (created when missing).
    void AddComment(const std::string& section, const std::string& comment);

    // The line of the file (from 1) that gave `key` of `section` its value when the file
    // was read; 0 when it was not read from a file or was set since.
    int LineOf(const std::string& section, const std::string& key) const;

private:
    struct Line {
        std::string key; // empty for comments and blank lines
        std::string value;
        std::string raw; // the text of a comment or blank line
        int number = 0;  // its line in the file read, from 1
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::vector<Line> preamble_;
    std::vector<Section> sections_;
};

} // namespace sim
