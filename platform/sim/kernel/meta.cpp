#include "sim/kernel/meta.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/paths.h"
#include "sim/kernel/shortnames.h"

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sim {
namespace fs = std::filesystem;

namespace {

constexpr DWORD kStoredBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_TEMPORARY;

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::optional<std::uint64_t> ParseOptional(const std::string& s) {
    if (s.empty() || s == "-")
        return std::nullopt;
    try {
        return std::stoull(s);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The file's contents, or none when it cannot be read.
std::optional<std::string> ReadContents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

} // namespace

FolderMeta::FolderMeta(fs::path hostDir) : dir_(std::move(hostDir)) {
    std::ifstream in(dir_ / paths::kMetaFileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() < 5 || f[0].empty())
            continue;
        EntryMeta m;
        if (f[1] != "-") {
            try {
                m.attributes = static_cast<DWORD>(std::stoul(f[1], nullptr, 16)) & kStoredBits;
            } catch (const std::exception&) {
            }
        }
        m.shortName = f[2] == "-" ? "" : f[2];
        m.creationTime = ParseOptional(f[3]);
        m.accessTime = ParseOptional(f[4]);
        entries_[f[0]] = m;
    }
}

const EntryMeta* FolderMeta::Find(const std::string& hostName) const {
    const auto it = entries_.find(hostName);
    return it == entries_.end() ? nullptr : &it->second;
}

EntryMeta& FolderMeta::At(const std::string& hostName) {
    dirty_ = true;
    return entries_[hostName];
}

void FolderMeta::Erase(const std::string& hostName) {
    if (entries_.erase(hostName))
        dirty_ = true;
}

std::map<std::string, std::string> FolderMeta::ShortNames() const {
    const std::vector<std::string> hostNames = ListFolder(dir_);
    std::vector<std::string> names;
    std::vector<std::string> persisted;
    names.reserve(hostNames.size());
    for (const std::string& h : hostNames) {
        names.push_back(charset::Utf8ToAnsi(h));
        const EntryMeta* m = Find(h);
        persisted.push_back(m ? m->shortName : "");
    }
    const std::vector<std::string> shorts = shortnames::Assign(names, persisted);
    std::map<std::string, std::string> result;
    for (std::size_t i = 0; i < hostNames.size(); ++i)
        if (!shorts[i].empty())
            result[hostNames[i]] = shorts[i];
    return result;
}

void FolderMeta::FreezeShortNames() {
    for (const auto& [host, shortName] : ShortNames()) {
        const EntryMeta* m = Find(host);
        if (!m || m->shortName != shortName)
            At(host).shortName = shortName;
    }
}

bool FolderMeta::Save() {
    if (!dirty_)
        return true;
    // Lines of entries that no longer exist are dropped on the way.
    std::string text;
    for (const auto& [name, m] : entries_) {
        if (m.empty())
            continue;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(dir_ / name, ec)))
            continue;
        char attr[16] = "-";
        if (m.attributes)
            std::snprintf(attr, sizeof attr, "%x", static_cast<unsigned>(*m.attributes));
        text += name + "\t" + attr + "\t" + (m.shortName.empty() ? "-" : m.shortName) + "\t" +
                (m.creationTime ? std::to_string(*m.creationTime) : "-") + "\t" +
                (m.accessTime ? std::to_string(*m.accessTime) : "-") + "\n";
    }
    const fs::path file = dir_ / paths::kMetaFileName;
    // Changes that end where they began leave the file alone: reading it back costs less
    // than replacing it.
    const std::optional<std::string> current = ReadContents(file);
    if (text.empty() ? !current : current == text) {
        dirty_ = false;
        return true;
    }
    std::error_code ec;
    if (text.empty()) {
        fs::remove(file, ec);
        dirty_ = false;
        return true;
    }
    const fs::path tmp = dir_ / (std::string(paths::kMetaFileName) + ".tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush())
            return false;
    }
    fs::rename(tmp, file, ec);
    if (ec)
        return false;
    dirty_ = false;
    return true;
}

DWORD EffectiveAttributes(const EntryMeta* meta, bool isDirectory) {
    DWORD a = isDirectory ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    if (meta && meta->attributes)
        a = *meta->attributes;
    if (isDirectory)
        a |= FILE_ATTRIBUTE_DIRECTORY;
    return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

std::vector<std::string> ListFolder(const fs::path& hostDir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(hostDir.c_str());
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0)
            continue;
        // Host names that no Windows name can be are not shown; among them the meta file
        // and the temporary file it is written through, which hold a ':'.
        if (!paths::IsValidName(n))
            continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    return names;
}

} // namespace sim
