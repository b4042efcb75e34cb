#include "sim/testing/machine_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sim::testing {

namespace {

const std::filesystem::path kRoot = "C:\\";
const std::filesystem::path kTemp = "C:\\TEMP";

std::vector<std::filesystem::path> RootEntries() {
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kRoot, ec))
        entries.push_back(e.path());
    return entries;
}

// Attributes that would stop a removal (read-only files a test made) come off first.
void RemoveAll(const std::filesystem::path& p) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec))
        SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA(p.string().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(p, ec);
}

// The registry keys whose new subkeys a test may leave behind.
struct Parent {
    HKEY root;
    const char* path;
};
const Parent kParents[] = {{HKEY_LOCAL_MACHINE, "SOFTWARE"},
                           {HKEY_CURRENT_USER, ""},
                           {HKEY_CURRENT_USER, "Software"},
                           {HKEY_CLASSES_ROOT, ""}};

std::vector<std::string> SubKeys(const Parent& p) {
    std::vector<std::string> names;
    HKEY h = nullptr;
    if (RegOpenKeyExA(p.root, p.path, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return names;
    char name[MAX_PATH];
    for (DWORD i = 0; RegEnumKeyA(h, i, name, sizeof name) == ERROR_SUCCESS; i++)
        names.emplace_back(name);
    RegCloseKey(h);
    return names;
}

// RegDeleteKeyA removes only keys without subkeys (NT's rule), so the subkeys go first.
void DeleteKeyTree(HKEY parent, const std::string& name) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS)
        return;
    char sub[MAX_PATH];
    while (RegEnumKeyA(h, 0, sub, sizeof sub) == ERROR_SUCCESS) {
        const std::string child = sub;
        DeleteKeyTree(h, child);
        if (RegEnumKeyA(h, 0, sub, sizeof sub) == ERROR_SUCCESS && child == sub)
            break; // cannot be removed; do not loop on it
    }
    RegCloseKey(h);
    RegDeleteKeyA(parent, name.c_str());
}

} // namespace

ScopedMachine::ScopedMachine(Template, const AttachOptions&) {
    RemoveAll(kTemp);
    std::filesystem::create_directories(kTemp);
    SetCurrentDirectoryA("C:\\");
    rootBefore_ = RootEntries();
    for (const Parent& p : kParents)
        keysBefore_.push_back(SubKeys(p));
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    char name[MAX_PATH] = {};
    // A unique name from the system, made into a folder in place of the file it creates.
    if (!GetTempFileNameA(temp, "wct", 0, name))
        throw std::runtime_error("no temporary name");
    DeleteFileA(name);
    dir_ = name;
    std::filesystem::create_directories(dir_);
}

ScopedMachine::~ScopedMachine() {
    RemoveAll(dir_);
    for (const auto& entry : RootEntries())
        if (std::find(rootBefore_.begin(), rootBefore_.end(), entry) == rootBefore_.end())
            RemoveAll(entry);
    RemoveAll(kTemp);
    for (std::size_t i = 0; i < std::size(kParents); i++) {
        HKEY parent = nullptr;
        if (RegOpenKeyExA(kParents[i].root, kParents[i].path, 0, KEY_ALL_ACCESS, &parent) !=
            ERROR_SUCCESS)
            continue;
        for (const std::string& name : SubKeys(kParents[i]))
            if (std::find(keysBefore_[i].begin(), keysBefore_[i].end(), name) ==
                keysBefore_[i].end())
                DeleteKeyTree(parent, name);
        RegCloseKey(parent);
    }
}

void WriteHostFile(const std::filesystem::path& hostPath, const std::string& contents) {
    std::error_code ec;
    std::filesystem::create_directories(hostPath.parent_path(), ec);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out.flush())
        ADD_FAILURE() << hostPath.string() << " cannot be written";
}

std::string ReadHostFile(const std::filesystem::path& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace sim::testing
