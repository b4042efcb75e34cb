// COM and the shell-link object on a fresh machine: making the object, its interfaces, and
// shortcut files read back by an independent reader of the format (lnkinfo, liblnk-utils).
#include "sim/kernel/charset.h"
#include "sim/kernel/journal.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sim::testing::MachineTest;

// Releases the interface at the end of the scope.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p)
            p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
};

class ShellLinkTest : public MachineTest {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }

    std::u16string Wide(const std::string& ansi) {
        const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
        std::u16string wide(static_cast<std::size_t>(n), u'\0');
        MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), n);
        wide.resize(static_cast<std::size_t>(n - 1));
        return wide;
    }

    // A new shortcut object, and the same object as a file.
    static void NewLink(Ref<IShellLinkA>& link, Ref<IPersistFile>& file) {
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   link.out()),
                  S_OK);
        ASSERT_EQ(link.p->QueryInterface(IID_IPersistFile, file.out()), S_OK);
    }
};

TEST(ComTest, CoCreateInstanceWantsTheLibraryStarted) {
    sim::testing::ScopedMachine machine;
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p),
              CO_E_NOTINITIALIZED);
}

TEST_F(ShellLinkTest, CoCreateInstanceConformance) {
    const IID kOther = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    IUnknown* outer = reinterpret_cast<IUnknown*>(0x10);
    struct Row {
        const char* what;
        const CLSID* clsid;
        IUnknown* outer;
        DWORD context;
        const IID* iid;
        HRESULT expected;
    } rows[] = {
        {"shell link", &CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, &IID_IShellLinkA, S_OK},
        {"as IPersistFile", &CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, &IID_IPersistFile,
         S_OK},
        {"as IUnknown", &CLSID_ShellLink, nullptr, CLSCTX_ALL, &IID_IUnknown, S_OK},
        {"unknown interface", &CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, &kOther,
         E_NOINTERFACE},
        {"unknown class", &kOther, nullptr, CLSCTX_INPROC_SERVER, &IID_IUnknown,
         REGDB_E_CLASSNOTREG},
        {"local server only", &CLSID_ShellLink, nullptr, CLSCTX_LOCAL_SERVER, &IID_IShellLinkA,
         REGDB_E_CLASSNOTREG},
        {"aggregation", &CLSID_ShellLink, outer, CLSCTX_INPROC_SERVER, &IID_IUnknown,
         CLASS_E_NOAGGREGATION},
    };
    for (const Row& r : rows) {
        IUnknown* p = reinterpret_cast<IUnknown*>(0x1);
        const HRESULT hr =
            CoCreateInstance(*r.clsid, r.outer, r.context, *r.iid, reinterpret_cast<void**>(&p));
        EXPECT_EQ(hr, r.expected) << r.what;
        if (SUCCEEDED(hr)) {
            ASSERT_NE(p, nullptr) << r.what;
            EXPECT_EQ(p->Release(), 0u) << r.what;
        } else {
            EXPECT_EQ(p, nullptr) << r.what;
        }
    }
}

TEST_F(ShellLinkTest, BothInterfacesShareOneObject) {
    Ref<IShellLinkA> link;
    Ref<IPersistFile> file;
    ASSERT_NO_FATAL_FAILURE(NewLink(link, file));
    Ref<IShellLinkA> again;
    ASSERT_EQ(file.p->QueryInterface(IID_IShellLinkA, again.out()), S_OK);
    EXPECT_EQ(again.p, link.p);
    CLSID clsid{};
    EXPECT_EQ(file.p->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ShellLink));
    // Three references now: the first and the two queried.
    EXPECT_EQ(link.p->AddRef(), 4u);
    EXPECT_EQ(link.p->Release(), 3u);

    EXPECT_EQ(file.p->IsDirty(), S_FALSE);
    ASSERT_EQ(link.p->SetArguments("-q"), S_OK);
    EXPECT_EQ(file.p->IsDirty(), S_OK);
    char buffer[3];
    EXPECT_EQ(link.p->GetArguments(buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "-q");
    char cut[2];
    EXPECT_EQ(link.p->GetArguments(cut, sizeof cut), S_OK);
    EXPECT_STREQ(cut, "-");
    EXPECT_EQ(link.p->SetArguments(nullptr), E_INVALIDARG);
}

// What lnkinfo shows of a file: "Label : value" lines, labels as lnkinfo writes them.
std::map<std::string, std::string> ReadWithLnkinfo(const std::filesystem::path& file,
                                                   std::string& output) {
    const auto result = sim::testing::RunCommand("lnkinfo '" + file.string() + "' 2>&1");
    output = result.output;
    std::map<std::string, std::string> fields;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t\r") + 1);
            return s;
        };
        const std::string label = trim(line.substr(0, colon));
        if (!fields.count(label))
            fields[label] = trim(line.substr(colon + 1));
    }
    return fields;
}

TEST_F(ShellLinkTest, SavedShortcutsReadBackWithAnIndependentReader) {
    if (sim::testing::RunCommand("command -v lnkinfo >/dev/null").status != 0)
        GTEST_FAIL() << "lnkinfo (liblnk-utils) is missing: run scripts/deps";
    ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\X", nullptr));
    HANDLE h = CreateFileA("C:\\Program Files\\X\\app.exe", GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "MZ", 2, &written, nullptr);
    CloseHandle(h);

    struct Row {
        const char* file;
        const char* target;
        const char* arguments;
        const char* workDir;
        const char* description;
    } rows[] = {
        {"C:\\a.lnk", "C:\\Program Files\\X\\app.exe", "-q", "C:\\Program Files\\X", "Setup Notes"},
        {"C:\\b.lnk", "C:\\WINNT\\notepad.exe", "", "", "Notepad"},
        {"C:\\c.lnk", "C:\\TEMP\\r\xe9sum\xe9.exe", "/a \"quoted arg\"", "C:\\TEMP",
         "Caf\xe9 \xbd"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        Ref<IShellLinkA> link;
        Ref<IPersistFile> persist;
        ASSERT_NO_FATAL_FAILURE(NewLink(link, persist));
        ASSERT_EQ(link.p->SetPath(r.target), S_OK);
        ASSERT_EQ(link.p->SetArguments(r.arguments), S_OK);
        ASSERT_EQ(link.p->SetWorkingDirectory(r.workDir), S_OK);
        ASSERT_EQ(link.p->SetDescription(r.description), S_OK);
        ASSERT_EQ(link.p->SetShowCmd(SW_SHOWMINNOACTIVE), S_OK);
        const std::u16string name = Wide(r.file);
        ASSERT_EQ(persist.p->Save(reinterpret_cast<LPCOLESTR>(name.c_str()), TRUE), S_OK);
        EXPECT_EQ(persist.p->IsDirty(), S_FALSE);

        std::string output;
        const auto fields = ReadWithLnkinfo(machine_.HostPath(r.file), output);
        SCOPED_TRACE(output);
        auto field = [&](const char* label) {
            auto it = fields.find(label);
            return it == fields.end() ? std::string("<missing>") : it->second;
        };
        auto utf8 = [](const char* ansi) { return sim::charset::AnsiToUtf8(ansi); };
        EXPECT_EQ(field("Local path"), utf8(r.target));
        EXPECT_EQ(field("Description"), *r.description ? utf8(r.description) : "<missing>");
        EXPECT_EQ(field("Command line arguments"), *r.arguments ? utf8(r.arguments) : "<missing>");
        EXPECT_EQ(field("Working directory"), *r.workDir ? utf8(r.workDir) : "<missing>");
        // lnkinfo 20181227 prints the file size as the show command, so the header's
        // ShowCommand field (offset 0x3C) is read here.
        const std::string bytes = sim::testing::ReadHostFile(machine_.HostPath(r.file));
        ASSERT_GE(bytes.size(), 0x40u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0x3C]), SW_SHOWMINNOACTIVE);
    }
}

} // namespace
