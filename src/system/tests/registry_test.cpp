// The registry classes and the application's entries on fresh machines: what each call
// leaves in the machine's registry, read back through the machine's store.
#include "system/registry.h"

#include "setupinfo/setupinfo.h"
#include "sim/kernel/registry_store.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/robot.h"

#include "sim/kernel/journal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace reg = sim::registry;
using sim::testing::ScopedMachine;

constexpr const char* kTestKey = "HKLM\\Software\\Test";
constexpr const char* kAppPaths = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const char* kUninstall = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kSharedDlls =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

std::vector<BYTE> Bytes(std::string_view s) {
    return std::vector<BYTE>(s.begin(), s.end());
}

// What a value holds, as a test writes it and reads it back.
struct Data {
    DWORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Data&) const = default;
};

Data Sz(std::string_view text) {
    return {REG_SZ, reg::SzData(text)};
}
Data Dword(DWORD value) {
    return {REG_DWORD, reg::DwordData(value)};
}

std::optional<Data> Read(const std::string& key, const std::string& name) {
    const auto v = reg::GetValue(key, name);
    if (!v)
        return std::nullopt;
    return Data{v->type, v->data};
}

void Write(const std::string& key, const std::string& name, const Data& data) {
    ASSERT_TRUE(reg::SetValue(key, name, data.type, data.bytes)) << key << " " << name;
}

std::string RegistryText(const ScopedMachine& machine) {
    reg::FlushAttached(); // what is still waiting to be written, as a later process sees it
    return sim::testing::ReadHostFile(machine.dir() / "registry.reg");
}

std::string Printable(const std::optional<Data>& d) {
    if (!d)
        return "<none>";
    std::string s = "type " + std::to_string(d->type) + ":";
    for (BYTE b : d->bytes)
        s += " " + std::to_string(b);
    return s;
}

// ---- CRegistryKey ---------------------------------------------------------------------------

// Reading a value of each form as text and as a number: only a REG_SZ is text, only a
// four-byte REG_DWORD is a number; everything else answers 1804 and leaves the output.
TEST(CRegistryKey, QueriesTellTheTypeApart) {
    struct Value {
        const char* name;
        Data data;
    };
    const Value values[] = {
        {"Text", Sz("hello")},
        {"NoZero", {REG_SZ, Bytes("abc")}},
        {"Empty", {REG_SZ, {}}},
        {"Count", Dword(7)},
        {"Expand", {REG_EXPAND_SZ, reg::SzData("%SystemRoot%")}},
        {"Tiny", Sz("a")},
        {"ShortDword", {REG_DWORD, {1, 2}}},
        {"LongDword", {REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}}},
        {"Binary", {REG_BINARY, {9, 0, 0, 0}}},
    };
    enum Kind { String, Number };
    struct Case {
        int row;
        Kind kind;
        const char* name;
        BOOL ok;
        LONG result;
        const char* text; // String: the text afterwards
        DWORD number;     // Number: the number afterwards
    } cases[] = {
        {1, String, "Text", TRUE, ERROR_SUCCESS, "hello", 0},
        {2, String, "NoZero", TRUE, ERROR_SUCCESS, "abc", 0},
        {3, String, "Empty", TRUE, ERROR_SUCCESS, "", 0},
        {4, String, "Count", FALSE, ERROR_INVALID_DATATYPE, "default", 0},
        {5, String, "Expand", FALSE, ERROR_INVALID_DATATYPE, "default", 0},
        {6, String, "Missing", FALSE, ERROR_FILE_NOT_FOUND, "default", 0},
        {7, Number, "Count", TRUE, ERROR_SUCCESS, nullptr, 7},
        {8, Number, "Text", FALSE, ERROR_INVALID_DATATYPE, nullptr, 99},
        {9, Number, "Tiny", FALSE, ERROR_INVALID_DATATYPE, nullptr, 99},
        {10, Number, "ShortDword", FALSE, ERROR_INVALID_DATATYPE, nullptr, 99},
        {11, Number, "LongDword", FALSE, ERROR_INVALID_DATATYPE, nullptr, 99},
        {12, Number, "Binary", FALSE, ERROR_INVALID_DATATYPE, nullptr, 99},
        {13, Number, "Missing", FALSE, ERROR_FILE_NOT_FOUND, nullptr, 99},
    };
    ScopedMachine machine;
    for (const Value& v : values)
        Write(kTestKey, v.name, v.data);
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\Test", KEY_READ));
    for (const Case& c : cases) {
        if (c.kind == String) {
            CString strValue("default");
            EXPECT_EQ(key.QueryString(c.name, strValue), c.ok) << "row " << c.row;
            EXPECT_STREQ(strValue, c.text) << "row " << c.row;
        } else {
            DWORD dwValue = 99;
            EXPECT_EQ(key.QueryDword(c.name, dwValue), c.ok) << "row " << c.row;
            EXPECT_EQ(dwValue, c.number) << "row " << c.row;
        }
        EXPECT_EQ(key.m_lResult, c.result) << "row " << c.row;
    }
}

// What the writing calls store, and the answers of the calls on a key that is not open.
TEST(CRegistryKey, WritesStoreTheirTypeAndSize) {
    ScopedMachine machine;
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, "Software\\Test\\Deep", NULL, KEY_ALL_ACCESS));
    EXPECT_TRUE(key.SetString("Name", "C:\\WINNT\\system32\\_instpgm /U"));
    EXPECT_TRUE(key.SetString("", ""));
    EXPECT_TRUE(key.SetDword("Count", 0x01020304));
    const std::string deep = std::string(kTestKey) + "\\Deep";
    EXPECT_EQ(Read(deep, "Name"), Sz("C:\\WINNT\\system32\\_instpgm /U"));
    EXPECT_EQ(Read(deep, ""), (Data{REG_SZ, {0}}));
    EXPECT_EQ(Read(deep, "Count"), (Data{REG_DWORD, {4, 3, 2, 1}}));

    EXPECT_TRUE(key.DeleteValue("Name"));
    EXPECT_EQ(Read(deep, "Name"), std::nullopt);
    EXPECT_FALSE(key.DeleteValue("Name"));
    EXPECT_EQ(key.m_lResult, ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(key.Close());
    EXPECT_EQ(key.m_hKey, (HKEY)NULL);
    EXPECT_TRUE(key.Close()) << "no key open";
    CString strValue("kept");
    EXPECT_FALSE(key.QueryString("", strValue));
    EXPECT_EQ(key.m_lResult, ERROR_INVALID_HANDLE);
    EXPECT_STREQ(strValue, "kept");
    EXPECT_FALSE(key.SetDword("Count", 1));
    EXPECT_EQ(Read(deep, "Count"), (Data{REG_DWORD, {4, 3, 2, 1}}));

    EXPECT_FALSE(key.Open(HKEY_LOCAL_MACHINE, "Software\\Missing", KEY_READ));
    EXPECT_EQ(key.m_lResult, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.m_hKey, (HKEY)NULL);

    // A key that has sub keys is not deleted; once empty of them it is.
    EXPECT_FALSE(key.DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Test"));
    EXPECT_EQ(key.m_lResult, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(key.DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Test\\Deep"));
    EXPECT_FALSE(reg::KeyExists(deep));
    EXPECT_TRUE(reg::KeyExists(kTestKey));
}

// ---- CRegistryString and CRegistryDword ----------------------------------------------------

// A value object reads at construction (when told), keeps the default for anything it
// cannot read, and writes at destruction only when it was changed and told to.
TEST(CRegistryString, ReadsAtConstructionAndWritesOnDestruction) {
    struct Case {
        int row;
        std::optional<Data> before; // the value before; none: the key is missing too
        BOOL readNow, writeOnDestroy;
        const char* set;  // SetValue before destruction; NULL: none
        const char* read; // GetValue after construction
        LONG result;
        std::optional<Data> after;
    } cases[] = {
        {1, Sz("old"), TRUE, TRUE, "new", "old", ERROR_SUCCESS, Sz("new")},
        {2, Sz("old"), TRUE, TRUE, NULL, "old", ERROR_SUCCESS, Sz("old")},
        {3, Sz("old"), TRUE, FALSE, "new", "old", ERROR_SUCCESS, Sz("old")},
        {4, Sz("old"), FALSE, TRUE, "new", "default", ERROR_SUCCESS, Sz("new")},
        {5, Sz("old"), FALSE, TRUE, NULL, "default", ERROR_SUCCESS, Sz("old")},
        {6, Dword(5), TRUE, TRUE, NULL, "default", ERROR_INVALID_DATATYPE, Dword(5)},
        {7, Dword(5), TRUE, TRUE, "new", "default", ERROR_INVALID_DATATYPE, Sz("new")},
        {8, std::nullopt, TRUE, TRUE, NULL, "default", ERROR_FILE_NOT_FOUND, std::nullopt},
        {9, std::nullopt, TRUE, TRUE, "new", "default", ERROR_FILE_NOT_FOUND, Sz("new")},
    };
    for (const Case& c : cases) {
        ScopedMachine machine;
        if (c.before)
            Write(kTestKey, "Value", *c.before);
        {
            CRegistryString value(HKEY_LOCAL_MACHINE, "Software\\Test", "Value", "default",
                                  c.readNow, c.writeOnDestroy);
            EXPECT_STREQ(value.GetValue(), c.read) << "row " << c.row;
            EXPECT_EQ(value.m_lResult, c.result) << "row " << c.row;
            EXPECT_FALSE(value.m_bModified) << "row " << c.row;
            if (c.set) {
                value.SetValue(c.set);
                EXPECT_TRUE(value.m_bModified) << "row " << c.row;
            }
        }
        const auto after = Read(kTestKey, "Value");
        EXPECT_EQ(after, c.after) << "row " << c.row << ": " << Printable(after);
    }
}

TEST(CRegistryDword, ReadsAtConstructionAndWritesOnDestruction) {
    struct Case {
        int row;
        std::optional<Data> before;
        std::optional<DWORD> set;
        DWORD read;
        LONG result;
        std::optional<Data> after;
    } cases[] = {
        {1, Dword(5), 6, 5, ERROR_SUCCESS, Dword(6)},
        {2, Dword(5), std::nullopt, 5, ERROR_SUCCESS, Dword(5)},
        {3, Sz("5"), std::nullopt, 42, ERROR_INVALID_DATATYPE, Sz("5")},
        {4, std::nullopt, 1, 42, ERROR_FILE_NOT_FOUND, Dword(1)},
    };
    for (const Case& c : cases) {
        ScopedMachine machine;
        if (c.before)
            Write(kTestKey, "Value", *c.before);
        {
            CRegistryDword value(HKEY_LOCAL_MACHINE, "Software\\Test", "Value", 42, TRUE, TRUE);
            EXPECT_EQ(value.GetValue(), c.read) << "row " << c.row;
            EXPECT_EQ(value.m_lResult, c.result) << "row " << c.row;
            if (c.set)
                value.SetValue(*c.set);
        }
        EXPECT_EQ(Read(kTestKey, "Value"), c.after) << "row " << c.row;
    }
}

// Save answers whether it wrote; a value that could not be written stays modified.
TEST(CRegistryString, SaveTellsWhetherItWrote) {
    ScopedMachine machine;
    CRegistryString value(HKEY_LOCAL_MACHINE, "Software\\Test", "Value", "", FALSE, FALSE);
    value.SetValue("first");
    EXPECT_TRUE(value.Save());
    EXPECT_FALSE(value.m_bModified);
    EXPECT_EQ(Read(kTestKey, "Value"), Sz("first"));

    CRegistryString nowhere(HKEY_PERFORMANCE_DATA, "Test", "Value", "", FALSE, TRUE);
    nowhere.SetValue("lost");
    EXPECT_FALSE(nowhere.Save());
    EXPECT_NE(nowhere.m_lResult, ERROR_SUCCESS);
    EXPECT_TRUE(nowhere.m_bModified);
}

// ---- CSharedDllCount -----------------------------------------------------------------------

constexpr const char* kSharedFile = "C:\\WINNT\\system32\\VAspi32.dll";

// One count as a made and let go object changes it, each row on a fresh machine whose
// SharedDLLs key also counts a file of another product, which stays as it is.
TEST(CSharedDllCount, CountsAsInstallationsComeAndGo) {
    enum Op { None, Increment, Decrement };
    struct Case {
        int row;
        std::optional<Data> before;
        Op op;
        BOOL used; // IsUsed after the operation
        std::optional<Data> after;
    } cases[] = {
        {1, std::nullopt, Increment, TRUE, Dword(1)},
        {2, Dword(1), Increment, TRUE, Dword(2)},
        {3, Dword(2), Decrement, TRUE, Dword(1)},
        {4, Dword(1), Decrement, FALSE, std::nullopt},
        {5, Dword(0), Decrement, FALSE, std::nullopt},
        {6, std::nullopt, Decrement, FALSE, std::nullopt},
        {7, Dword(5), None, TRUE, Dword(5)},
        {8, Dword(0xFFFFFFFF), Increment, TRUE, Dword(0xFFFFFFFF)},
        // A value that is no count is read as none: lowering it leaves it alone, raising
        // it makes it a count.
        {9, Sz("3"), Decrement, FALSE, Sz("3")},
        {10, Sz("3"), Increment, TRUE, Dword(1)},
        {11, {{REG_DWORD, {1, 0}}}, Decrement, FALSE, {{REG_DWORD, {1, 0}}}},
    };
    for (const Case& c : cases) {
        ScopedMachine machine;
        Write(kSharedDlls, "C:\\Other\\other.dll", Dword(3));
        if (c.before)
            Write(kSharedDlls, kSharedFile, *c.before);
        {
            CSharedDllCount count(kSharedFile);
            if (c.op == Increment)
                count.Increment();
            if (c.op == Decrement)
                count.Decrement();
            EXPECT_EQ(count.IsUsed(), c.used) << "row " << c.row;
        }
        const auto after = Read(kSharedDlls, kSharedFile);
        EXPECT_EQ(after, c.after) << "row " << c.row << ": " << Printable(after);
        EXPECT_EQ(Read(kSharedDlls, "C:\\Other\\other.dll"), Dword(3)) << "row " << c.row;
    }
}

// Two installations and two removals, each its own process: 1, 2, 1, gone. The value is
// named by the path in any letter case.
TEST(CSharedDllCount, TwoInstallationsAndTwoRemovals) {
    struct Step {
        const char* path;
        bool install;
        std::optional<DWORD> count;
    } steps[] = {
        {"C:\\WINNT\\system32\\VAspi32.dll", true, 1},
        {"C:\\WINNT\\SYSTEM32\\vaspi32.DLL", true, 2},
        {"C:\\WINNT\\system32\\VAspi32.dll", false, 1},
        {"c:\\winnt\\system32\\vaspi32.dll", false, std::nullopt},
    };
    ScopedMachine machine;
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        {
            CSharedDllCount count(s.path);
            if (s.install)
                count.Increment();
            else
                count.Decrement();
        }
        machine.Reattach();
        const auto v = reg::GetValue(kSharedDlls, kSharedFile);
        if (!s.count) {
            EXPECT_FALSE(v.has_value()) << "step " << n;
            continue;
        }
        ASSERT_TRUE(v.has_value()) << "step " << n;
        EXPECT_EQ(v->type, static_cast<DWORD>(REG_DWORD)) << "step " << n;
        EXPECT_EQ(reg::DwordValue(v->data), s.count) << "step " << n;
    }
    EXPECT_TRUE(reg::KeyExists(kSharedDlls));
}

// Lowering a count that is not there writes nothing at all, whether the SharedDLLs key is
// there or not; raising one creates the key when it is missing.
TEST(CSharedDllCount, AnAbsentCountIsNotWritten) {
    for (bool withKey : {true, false}) {
        ScopedMachine machine;
        if (!withKey) {
            ASSERT_TRUE(reg::DeleteKeyTree(kSharedDlls));
        }
        const std::string before = RegistryText(machine);
        {
            CSharedDllCount count(kSharedFile);
            count.Decrement();
        }
        EXPECT_EQ(RegistryText(machine), before) << (withKey ? "with" : "without") << " key";
        {
            CSharedDllCount count(kSharedFile);
            count.Increment();
        }
        EXPECT_EQ(Read(kSharedDlls, kSharedFile), Dword(1))
            << (withKey ? "with" : "without") << " key";
    }
}

// ---- App Paths and Uninstall ---------------------------------------------------------------

const std::string kProgramKey = std::string(kAppPaths) + "\\WNSETUP.EXE";

// The entry of a program, on the machines that have an App Paths key and on NT 3.51,
// which has none until a program makes it; deleting it leaves another program's entry.
TEST(RegisterAppPath, WritesTheProgramAndItsFolder) {
    for (sim::Template base : {sim::Template::Nt4, sim::Template::Nt351}) {
        ScopedMachine machine(base);
        Write(std::string(kAppPaths) + "\\OTHER.EXE", "", Sz("C:\\Other\\OTHER.EXE"));
        EXPECT_TRUE(RegisterAppPath(CPathName("C:\\WnAspi32\\WNSETUP.EXE")));
        EXPECT_EQ(Read(kProgramKey, ""), Sz("C:\\WnAspi32\\WNSETUP.EXE"));
        EXPECT_EQ(Read(kProgramKey, "Path"), Sz("C:\\WnAspi32"));
        EXPECT_EQ(reg::Values(kProgramKey).size(), 2u);

        EXPECT_TRUE(UnregisterAppPath(CPathName("D:\\Elsewhere\\wnsetup.exe")))
            << "the key is the file name alone";
        EXPECT_FALSE(reg::KeyExists(kProgramKey));
        EXPECT_EQ(reg::SubkeyNames(kAppPaths), std::vector<std::string>{"OTHER.EXE"});
        EXPECT_FALSE(UnregisterAppPath(CPathName("C:\\WnAspi32\\WNSETUP.EXE")));
    }
}

// A program path without a file name would make the shared App Paths key the program's
// entry: nothing is written into it, and it is never deleted.
TEST(RegisterAppPath, APathWithoutAFileNameTouchesNothing) {
    for (const char* path : {"", "C:\\WnAspi32\\"}) {
        ScopedMachine machine;
        const std::string before = RegistryText(machine);
        EXPECT_FALSE(RegisterAppPath(CPathName(path))) << path;
        EXPECT_FALSE(UnregisterAppPath(CPathName(path))) << path;
        EXPECT_EQ(RegistryText(machine), before) << path;
        EXPECT_TRUE(reg::KeyExists(kAppPaths)) << path;
    }
}

TEST(RegisterUninstall, WritesTheEntryAndDeletesIt) {
    for (sim::Template base : {sim::Template::Nt4, sim::Template::Nt351}) {
        ScopedMachine machine(base);
        const std::string entry = std::string(kUninstall) + "\\WnAspi32";
        Write(entry, "UninstallString", Dword(1)); // an earlier entry of another form
        RegisterUninstall("C:\\WINNT\\system32\\_instpgm /U", "WnAspi32", "WnAspi32 layer");
        EXPECT_EQ(Read(entry, "DisplayName"), Sz("WnAspi32 layer"));
        EXPECT_EQ(Read(entry, "UninstallString"), Sz("C:\\WINNT\\system32\\_instpgm /U"));
        EXPECT_TRUE(UnregisterUninstall("WnAspi32"));
        EXPECT_FALSE(reg::KeyExists(entry));
        EXPECT_TRUE(reg::KeyExists(kUninstall));
    }
}

// A key name that is not one name below Uninstall writes and deletes nothing.
TEST(RegisterUninstall, OnlyOneKeyNameIsAccepted) {
    for (const char* name : {"", "\\", "\\\\", "WnAspi32\\Sub"}) {
        ScopedMachine machine;
        const std::string before = RegistryText(machine);
        RegisterUninstall("C:\\WINNT\\system32\\_instpgm /U", name, "WnAspi32");
        EXPECT_FALSE(UnregisterUninstall(name)) << '"' << name << '"';
        EXPECT_EQ(RegistryText(machine), before) << '"' << name << '"';
    }
}

// ---- The application's registration --------------------------------------------------------

// The message boxes shown so far, from the journal: caption, text, style and answer.
std::vector<std::vector<std::string>> MessageBoxes() {
    std::vector<std::vector<std::string>> boxes;
    for (const sim::JournalEntry& e : sim::ReadJournal())
        if (e.kind == "msgbox")
            boxes.push_back(e.fields);
    return boxes;
}

// A registration and the unregistration after it, as the two pages run them: the
// uninstall command is the system directory's, and afterwards the registry is as it was
// (on NT 3.51 the App Paths and Uninstall keys that registration made stay, empty).
TEST(RegisterApplication, RegistersAndUnregistersTheApplication) {
    struct Case {
        int row;
        sim::Template base;
        const char* systemDirectory; // machine.ini's; NULL: the template's
        const char* appFileName;
        const char* mainFolder; // destination 0; NULL: none
        const char* command;
        bool appPath; // an App Paths entry is made
    } cases[] = {
        {1, sim::Template::Nt4, "C:\\WINNT\\system32", "WNSETUP.EXE", "C:\\WnAspi32\\",
         "C:\\WINNT\\system32\\_instpgm /U", true},
        {2, sim::Template::Nt351, NULL, "WNSETUP.EXE", "D:\\Tools\\WnAspi32\\",
         "C:\\WINNT\\system32\\_instpgm /U", true},
        {3, sim::Template::Nt4, "D:\\NT SYS\\System32", "WNSETUP.EXE", "C:\\WnAspi32\\",
         "D:\\NT SYS\\System32\\_instpgm /U", true},
        // The built-in texts have no program file name: no App Paths entry at all.
        {4, sim::Template::Nt4, NULL, "", "C:\\WnAspi32\\", "C:\\WINNT\\system32\\_instpgm /U",
         false},
        // Without a main folder there is no full path of the program to register.
        {5, sim::Template::Nt4, NULL, "WNSETUP.EXE", NULL, "C:\\WINNT\\system32\\_instpgm /U",
         false},
        {6, sim::Template::Nt4, NULL, "WNSETUP.EXE", "", "C:\\WINNT\\system32\\_instpgm /U", false},
    };
    for (const Case& c : cases) {
        ScopedMachine machine(c.base);
        if (c.systemDirectory != NULL) {
            sim::testing::EditMachineIni(machine, [&](sim::IniFile& ini) {
                ini.Set("system", "SystemDirectory", c.systemDirectory);
            });
        }
        CDestinationMap destinations;
        if (c.mainFolder != NULL)
            destinations.FindOrAdd(0)->m_path.SetPath(c.mainFolder);
        const std::string before = RegistryText(machine);
        const bool hadKeys = reg::KeyExists(kAppPaths) && reg::KeyExists(kUninstall);

        RegisterApplication(&destinations, c.appFileName, "WnAspi32", NULL);

        const std::string appKey = std::string(kAppPaths) + "\\" + c.appFileName;
        if (c.appPath) {
            const std::string program = std::string(c.mainFolder) + c.appFileName;
            std::string folder = c.mainFolder;
            folder.pop_back();
            EXPECT_EQ(Read(appKey, ""), Sz(program)) << "row " << c.row;
            EXPECT_EQ(Read(appKey, "Path"), Sz(folder)) << "row " << c.row;
        } else {
            EXPECT_TRUE(reg::SubkeyNames(kAppPaths).empty()) << "row " << c.row;
            EXPECT_TRUE(reg::Values(kAppPaths).empty()) << "row " << c.row;
        }
        const std::string entry = std::string(kUninstall) + "\\WnAspi32";
        EXPECT_EQ(Read(entry, "DisplayName"), Sz("WnAspi32")) << "row " << c.row;
        EXPECT_EQ(Read(entry, "UninstallString"), Sz(c.command)) << "row " << c.row;
        EXPECT_TRUE(MessageBoxes().empty()) << "row " << c.row;

        machine.Reattach();
        UnregisterApplication(c.appFileName, "WnAspi32");

        if (hadKeys) {
            EXPECT_EQ(RegistryText(machine), before) << "row " << c.row;
        } else {
            EXPECT_TRUE(reg::SubkeyNames(kUninstall).empty()) << "row " << c.row;
            EXPECT_TRUE(reg::SubkeyNames(kAppPaths).empty()) << "row " << c.row;
        }
    }
}

// A system directory that cannot be determined is told once; the App Paths entry is still
// made, but no Uninstall entry whose command would name no program.
TEST(RegisterApplication, WithoutASystemDirectoryTheUserIsTold) {
    ScopedMachine machine;
    sim::testing::EditMachineIni(machine, [](sim::IniFile& ini) {
        ini.Set("system", "SystemDirectory", "C:\\" + std::string(297, 'S'));
    });
    CDestinationMap destinations;
    destinations.FindOrAdd(0)->m_path.SetPath("C:\\WnAspi32\\");
    sim::Robot robot;
    robot.Answer(sim::RobotButton::Ok, "Unable to determine system directory!");
    robot.Install();
    RegisterApplication(&destinations, "WNSETUP.EXE", "WnAspi32", NULL);
    EXPECT_TRUE(robot.finished());
    robot.Uninstall();

    EXPECT_EQ(MessageBoxes(),
              (std::vector<std::vector<std::string>>{
                  {"Error", "Unable to determine system directory!", "0x00000030", "IDOK"}}));
    EXPECT_EQ(Read(kProgramKey, ""), Sz("C:\\WnAspi32\\WNSETUP.EXE"));
    EXPECT_TRUE(reg::SubkeyNames(kUninstall).empty());
}

} // namespace
