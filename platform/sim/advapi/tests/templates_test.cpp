// The registry and files of fresh machines, as the templates make them, with and
// without the standard ASPI layer.
#include "sim/sim.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <unistd.h>

#include <optional>
#include <string>

namespace sim::testing {
namespace {

// A machine made with the given options, attached for the test.
class FreshMachine {
public:
    explicit FreshMachine(const CreateOptions& options) {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("wnsetup-template-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        CreateOptions o = options;
        o.force = true;
        CreateMachine(dir_, o);
        Attach(dir_);
    }
    ~FreshMachine() {
        Detach();
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path dir_;
};

std::optional<std::string> Query(HKEY root, const char* key, const char* name, DWORD* type) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    BYTE buf[512];
    DWORD cb = sizeof buf;
    const LONG r = RegQueryValueExA(h, name, nullptr, type, buf, &cb);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS)
        return std::nullopt;
    if (*type == REG_DWORD)
        return std::to_string(buf[0] | buf[1] << 8 | buf[2] << 16 | buf[3] << 24);
    return std::string(reinterpret_cast<char*>(buf), cb ? cb - 1 : 0);
}

bool KeyExists(HKEY root, const char* key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

constexpr const char* kCv = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kShell =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

TEST(Templates, FreshRegistryValues) {
    struct Case {
        int row;
        Template base;
        HKEY root;
        const char* key;
        const char* name;
        const char* expected; // nullptr: no such value
        DWORD type;
    };
    const Case cases[] = {
        {1, Template::Nt4, HKEY_LOCAL_MACHINE, kCv, "ProgramFilesDir", "C:\\Program Files", REG_SZ},
        {2, Template::Nt4, HKEY_LOCAL_MACHINE, kCv, "CommonFilesDir",
         "C:\\Program Files\\Common Files", REG_SZ},
        {3, Template::Nt4, HKEY_CURRENT_USER, kShell, "Programs",
         "C:\\WINNT\\Profiles\\Administrator\\Start Menu\\Programs", REG_SZ},
        {4, Template::Win95, HKEY_CURRENT_USER, kShell, "Programs",
         "C:\\WINDOWS\\Start Menu\\Programs", REG_SZ},
        {5, Template::Win95, HKEY_LOCAL_MACHINE, kCv, "ProgramFilesDir", "C:\\Program Files",
         REG_SZ},
        {6, Template::Nt351, HKEY_CURRENT_USER, kShell, "Programs", nullptr, 0},
        {7, Template::Nt351, HKEY_LOCAL_MACHINE, kCv, "ProgramFilesDir", nullptr, 0},
        {8, Template::Nt4, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
         "CurrentBuildNumber", "1381", REG_SZ},
        {9, Template::Nt351, HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
         "CurrentVersion", "3.51", REG_SZ},
        {10, Template::Nt4, HKEY_LOCAL_MACHINE,
         "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path",
         "%SystemRoot%\\system32;%SystemRoot%", REG_EXPAND_SZ},
    };
    for (const Case& c : cases) {
        CreateOptions options;
        options.base = c.base;
        FreshMachine m(options);
        DWORD type = 0;
        const auto v = Query(c.root, c.key, c.name, &type);
        EXPECT_EQ(v.has_value(), c.expected != nullptr) << "row " << c.row;
        if (v && c.expected) {
            EXPECT_EQ(*v, c.expected) << "row " << c.row;
            EXPECT_EQ(type, c.type) << "row " << c.row;
        }
    }
}

TEST(Templates, FreshKeysAndFolders) {
    struct Case {
        int row;
        Template base;
        std::vector<const char*> keys;    // under HKEY_LOCAL_MACHINE
        std::vector<const char*> missing; // under HKEY_LOCAL_MACHINE
        std::vector<const char*> folders;
    };
    const Case cases[] = {
        {1,
         Template::Nt4,
         {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
          "SYSTEM\\CurrentControlSet\\Services",
          "SYSTEM\\CurrentControlSet\\Control\\Session Manager", "SOFTWARE\\Classes"},
         {"SYSTEM\\CurrentControlSet\\Services\\Aspi32"},
         {"C:\\WINNT\\Profiles\\Administrator\\Start Menu\\Programs",
          "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs",
          "C:\\Program Files\\Common Files"}},
        {2,
         Template::Win95,
         {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
          "SYSTEM\\CurrentControlSet\\Services"},
         {"SYSTEM\\CurrentControlSet\\Control\\Session Manager", "SOFTWARE\\Microsoft\\Windows NT"},
         {"C:\\WINDOWS\\Start Menu\\Programs", "C:\\WINDOWS\\Desktop"}},
        {3,
         Template::Nt351,
         {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
          "SYSTEM\\CurrentControlSet\\Services",
          "SYSTEM\\CurrentControlSet\\Control\\Session Manager"},
         {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"},
         {}},
    };
    for (const Case& c : cases) {
        CreateOptions options;
        options.base = c.base;
        FreshMachine m(options);
        for (const char* key : c.keys)
            EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key)) << "row " << c.row << ": " << key;
        for (const char* key : c.missing)
            EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key)) << "row " << c.row << ": " << key;
        for (const char* folder : c.folders)
            EXPECT_EQ(GetFileAttributesA(folder), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY))
                << "row " << c.row << ": " << folder;
    }
}

std::string VersionString(const char* file, const char* name) {
    const DWORD size = GetFileVersionInfoSizeA(file, nullptr);
    if (!size)
        return "<no version: " + std::to_string(GetLastError()) + ">";
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoA(file, 0, size, info.data()))
        return "<unreadable>";
    void* p = nullptr;
    UINT len = 0;
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), &p, &len))
        return "<no " + std::string(name) + ">";
    return static_cast<const char*>(p);
}

TEST(Templates, WithAspi) {
    struct Case {
        int row;
        Template base;
        const char* systemDll;
        bool driver;
    };
    const Case cases[] = {
        {1, Template::Nt4, "C:\\WINNT\\system32\\wnaspi32.dll", true},
        {2, Template::Nt351, "C:\\WINNT\\system32\\wnaspi32.dll", true},
        {3, Template::Win95, "C:\\WINDOWS\\SYSTEM\\wnaspi32.dll", false},
    };
    for (const Case& c : cases) {
        CreateOptions options;
        options.base = c.base;
        options.withAspi = true;
        FreshMachine m(options);
        for (const char* dll : {c.systemDll, "C:\\APPS\\SCANNER\\WNASPI32.DLL"}) {
            EXPECT_EQ(VersionString(dll, "FileVersion"), "4.60.0.1021") << "row " << c.row;
            EXPECT_EQ(VersionString(dll, "OriginalFilename"), "WNASPI32.DLL") << "row " << c.row;
        }
        DWORD type = 0;
        EXPECT_EQ(Query(HKEY_LOCAL_MACHINE,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", c.systemDll,
                        &type),
                  "1")
            << "row " << c.row;
        const std::string sys =
            std::string(c.systemDll).substr(0, std::string(c.systemDll).rfind('\\')) +
            "\\drivers\\aspi32.sys";
        const char* svc = "SYSTEM\\CurrentControlSet\\Services\\Aspi32";
        const std::string runtime = ReadHostFile(m.dir() / "runtime.ini");
        if (!c.driver) {
            EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, svc)) << "row " << c.row;
            EXPECT_EQ(GetFileAttributesA(sys.c_str()), INVALID_FILE_ATTRIBUTES) << "row " << c.row;
            EXPECT_EQ(runtime.find("Aspi32"), std::string::npos) << "row " << c.row;
            continue;
        }
        EXPECT_EQ(VersionString(sys.c_str(), "SimDriverModel"), "aspi") << "row " << c.row;
        EXPECT_EQ(VersionString(sys.c_str(), "FileVersion"), "4.60.0.1021") << "row " << c.row;
        const struct {
            const char* name;
            const char* value;
            DWORD type;
        } values[] = {
            {"Type", "1", REG_DWORD},
            {"Start", "2", REG_DWORD},
            {"ErrorControl", "1", REG_DWORD},
            {"ImagePath", "System32\\DRIVERS\\aspi32.sys", REG_EXPAND_SZ},
            {"DisplayName", "Aspi32", REG_SZ},
        };
        for (const auto& v : values) {
            EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, svc, v.name, &type), v.value)
                << "row " << c.row << ": " << v.name;
            EXPECT_EQ(type, v.type) << "row " << c.row << ": " << v.name;
        }
        EXPECT_NE(runtime.find("[services]\r\n"), std::string::npos) << "row " << c.row;
        EXPECT_NE(runtime.find("Aspi32=running\r\n"), std::string::npos) << "row " << c.row;
    }
}

} // namespace
} // namespace sim::testing
