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

} // namespace

ScopedMachine::ScopedMachine(Template, const AttachOptions&) {
    RemoveAll(kTemp);
    std::filesystem::create_directories(kTemp);
    SetCurrentDirectoryA("C:\\");
    rootBefore_ = RootEntries();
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
