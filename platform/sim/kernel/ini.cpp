#include "sim/kernel/ini.h"

#include "sim/kernel/charset.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sim {
namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

IniFile IniFile::Parse(const std::string& text) {
    IniFile ini;
    std::istringstream in(text);
    std::string raw;
    Section* current = nullptr;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = Trim(raw);
        std::vector<Line>& target = current ? current->lines : ini.preamble_;
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            target.push_back({"", "", raw});
            continue;
        }
        if (line[0] == '[') {
            const auto close = line.find(']');
            const std::string name =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = ini.FindSection(name);
            if (!current) {
                ini.sections_.push_back({name, {}});
                current = &ini.sections_.back();
            }
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            target.push_back({"", "", raw});
            continue;
        }
        target.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), "", number});
    }
    return ini;
}

bool IniFile::Load(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        *this = IniFile();
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    *this = Parse(text.str());
    return true;
}

std::string IniFile::Text() const {
    std::string out;
    auto emit = [&out](const std::vector<Line>& lines) {
        for (const Line& l : lines)
            out += (l.key.empty() ? l.raw : l.key + "=" + l.value) + "\r\n";
    };
    emit(preamble_);
    for (const Section& s : sections_) {
        // Sections are set apart by a blank line, unless the text has one already.
        if (!out.empty() && out.compare(out.size() - 4, 4, "\r\n\r\n") != 0)
            out += "\r\n";
        out += "[" + s.name + "]\r\n";
        emit(s.lines);
    }
    return out;
}

bool IniFile::Save(const std::filesystem::path& path) const {
    const std::filesystem::path tmp =
        path.parent_path() / (path.filename().string() + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << Text();
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
    for (Section& s : sections_)
        if (charset::EqualNoCase(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s)
        return std::nullopt;
    for (const Line& l : s->lines)
        if (!l.key.empty() && charset::EqualNoCase(l.key, key))
            return l.value;
    return std::nullopt;
}

std::string IniFile::GetOr(const std::string& section, const std::string& key,
                           const std::string& fallback) const {
    return Get(section, key).value_or(fallback);
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (!l.key.empty() && charset::EqualNoCase(l.key, key)) {
            l.value = value;
            l.number = 0;
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blank lines.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && std::prev(pos)->key.empty() &&
           Trim(std::prev(pos)->raw).empty())
        --pos;
    s->lines.insert(pos, {key, value, ""});
}

bool IniFile::Remove(const std::string& section, const std::string& key) {
    Section* s = FindSection(section);
    if (!s)
        return false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.empty() && charset::EqualNoCase(it->key, key)) {
            s->lines.erase(it);
            return true;
        }
    }
    return false;
}

void IniFile::RemoveSection(const std::string& section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if (charset::EqualNoCase(it->name, section)) {
            sections_.erase(it);
            return;
        }
    }
}

bool IniFile::HasSection(const std::string& section) const {
    return FindSection(section);
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

std::vector<std::pair<std::string, std::string>>
IniFile::Entries(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty())
                out.emplace_back(l.key, l.value);
    return out;
}

int IniFile::LineOf(const std::string& section, const std::string& key) const {
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty() && charset::EqualNoCase(l.key, key))
                return l.number;
    return 0;
}

void IniFile::AddComment(const std::string& section, const std::string& comment) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    s->lines.push_back({"", "", "; " + comment});
}

} // namespace sim
