// The ASPI components on fresh machines: the driver with its version test and services,
// the search order for the distribution's files, the walk that saves and restores the
// interface DLLs on the fixed drives, the removal, and the messages of each step.
#include "aspi/aspicomp.h"

#include "afx/winapp.h"
#include "aspi/drvsvc.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/pe_writer.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/robot.h"
#include "sim/testing/machine_fixture.h"

#include "readback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using aspi_test::MessageBoxes;
using aspi_test::ServiceValue;

using sim::testing::ReadAll;

constexpr const char* kSystem = "C:\\WINNT\\system32";
constexpr const char* kTarget = "C:\\WINNT\\system32\\drivers\\VeAspi32.sys";
constexpr const char* kCompare = "C:\\WINNT\\system32\\VeAspi32.sys";

using Version = sim::pe::Version;

class AspiComponentTest : public sim::testing::MachineTest {
protected:
    // Replaces the machine by a fresh one with a standard ASPI layer.
    void UseMachineWithAspi() {
        sim::Detach();
        sim::CreateOptions options;
        options.withAspi = true;
        options.force = true;
        sim::CreateMachine(machine_.dir(), options);
        sim::Attach(machine_.dir());
    }

    // A PE file with a version (none: no version resource); drivers name the "aspi" model.
    // Returns its bytes.
    std::string WriteImage(const std::string& path, sim::pe::ImageKind kind,
                           std::optional<Version> version) {
        sim::pe::ImageOptions options;
        options.kind = kind;
        if (version) {
            sim::pe::StandardStrings strings;
            strings.fileName = path.substr(path.rfind('\\') + 1);
            if (kind == sim::pe::ImageKind::Driver)
                strings.extra.emplace_back("SimDriverModel", "aspi");
            options.version = sim::pe::MakeVersionInfo(*version, *version, strings);
        }
        const std::vector<BYTE> bytes = sim::pe::BuildImage(options);
        const std::string text(bytes.begin(), bytes.end());
        sim::testing::WriteHostFile(machine_.HostPath(path), text);
        return text;
    }
    std::string WriteDriver(const std::string& path, std::optional<Version> version) {
        return WriteImage(path, sim::pe::ImageKind::Driver, version);
    }
    std::string WriteDll(const std::string& path, Version version = {4, 71, 0, 2}) {
        return WriteImage(path, sim::pe::ImageKind::Dll, version);
    }

    static bool Exists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The name a directory search gives for the path; empty when nothing is there.
    static std::string NameOnDisk(const std::string& path) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(path.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return "";
        FindClose(h);
        return fd.cFileName;
    }

    static bool Registered(const std::string& name) {
        return ServiceValue(name, "Type").has_value();
    }
    static bool Running(const char* name) { return OpenDriverDevice(name); }

    // Stops and removes a service, as a clean start for the next row of a table.
    static void RemoveService(const char* name) {
        SC_HANDLE hManager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(hManager, (SC_HANDLE)NULL);
        StopDriverService(hManager, name);
        DeleteDriverService(hManager, name);
        CloseServiceHandle(hManager);
    }

    static std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const auto& box : MessageBoxes())
            texts.push_back(box.at(1));
        return texts;
    }
};

// ---- The driver ---------------------------------------------------------------------------

// Whether the installed driver is replaced by the distribution's: only the major and minor
// version count, compared as unsigned numbers; an unreadable version decides as commented
// at MustReplaceDriver.
TEST_F(AspiComponentTest, TheDriverIsWrittenWhenMissingOrOlder) {
    struct Case {
        int row;
        bool installed;                          // a file in the drivers directory
        std::optional<Version> installedVersion; // none: a file without version information
        std::optional<Version> newVersion;
        bool replaced;
    };
    const Case cases[] = {
        {1, false, std::nullopt, Version{4, 71, 0, 2}, true},
        {2, true, Version{4, 71, 0, 2}, Version{4, 71, 0, 5}, false}, // lower build only
        {3, true, Version{4, 71, 9, 9}, Version{4, 71, 0, 2}, false},
        {4, true, Version{4, 70, 9, 9}, Version{4, 71, 0, 2}, true},      // lower minor
        {5, true, Version{3, 99, 0, 0}, Version{4, 71, 0, 2}, true},      // lower major
        {6, true, Version{4, 72, 0, 0}, Version{4, 71, 0, 2}, false},     // higher
        {7, true, Version{0x8000, 0, 0, 0}, Version{4, 71, 0, 2}, false}, // unsigned
        {8, true, std::nullopt, Version{4, 71, 0, 2}, true},              // installed unreadable
        {9, true, Version{4, 71, 0, 2}, std::nullopt, false},             // new unreadable
        {10, true, Version{1, 0, 0, 0}, std::nullopt, false},
        {11, true, std::nullopt, std::nullopt, true},
    };
    // The source is only on the diskette: the current directory does not hold it.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\TEMP"));
    for (const Case& c : cases) {
        RemoveService("VelAspi32");
        DeleteFileA(kTarget);
        const std::string installed =
            c.installed ? WriteDriver(kTarget, c.installedVersion) : std::string();
        const std::string distributed = WriteDriver("A:\\VeAspi32.sys", c.newVersion);

        InstallAspiDriver();

        EXPECT_EQ(ReadAll(kTarget), c.replaced ? distributed : installed) << "row " << c.row;
        EXPECT_FALSE(Exists(kCompare)) << "row " << c.row << ": comparison copy left behind";
        EXPECT_EQ(ServiceValue("VelAspi32", "ImagePath"), kTarget) << "row " << c.row;
        EXPECT_EQ(ServiceValue("VelAspi32", "Start"), "2") << "row " << c.row;
        // A driver without version information names no model and cannot start.
        const bool versioned =
            c.replaced ? c.newVersion.has_value() : c.installedVersion.has_value();
        EXPECT_EQ(Running("VelAspi32"), versioned) << "row " << c.row;
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(AspiComponentTest, TheStandardDriverServiceMakesWayAndItsFileStays) {
    UseMachineWithAspi();
    const std::string aspi32 = ReadAll("C:\\WINNT\\system32\\drivers\\aspi32.sys");
    ASSERT_TRUE(Running("Aspi32"));
    WriteDriver("A:\\VeAspi32.sys", Version{4, 71, 0, 2});

    InstallAspiDriver();

    EXPECT_TRUE(Running("VelAspi32"));
    EXPECT_EQ(ServiceValue("VelAspi32", "DisplayName"), "VelAspi32");
    EXPECT_FALSE(Running("Aspi32"));
    EXPECT_FALSE(Registered("Aspi32")) << "the service is removed";
    EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\drivers\\aspi32.sys"), aspi32);
    std::vector<std::string> events;
    for (const sim::JournalEntry& e : sim::ReadJournal())
        events.push_back(e.kind + " " + e.fields.at(0));
    EXPECT_EQ(events, (std::vector<std::string>{"driver-start VelAspi32", "driver-stop Aspi32"}));
}

// No source anywhere: the message names the last failed copy's error, and the service is
// registered all the same (on whatever driver file is there: none).
TEST_F(AspiComponentTest, ADriverFoundNowhereIsToldAndTheServiceStillRegistered) {
    sim::Robot robot;
    robot.Answer(sim::RobotButton::Ok, "Could not find");
    robot.Install();
    InstallAspiDriver();
    EXPECT_TRUE(robot.finished());

    // The last candidate is z:\VeAspi32.sys, on a drive the machine does not have.
    const std::vector<std::vector<std::string>> expected = {
        {"Error", "Error Code: 3, Could not find Veltra VeAspi32.sys!", "0x00000030", "IDOK"}};
    EXPECT_EQ(MessageBoxes(), expected);
    EXPECT_EQ(ServiceValue("VelAspi32", "ImagePath"), kTarget);
    EXPECT_FALSE(Running("VelAspi32"));
    EXPECT_FALSE(Exists(kTarget));
    EXPECT_FALSE(Exists(kCompare));
}

// ---- The search order ---------------------------------------------------------------------

TEST_F(AspiComponentTest, TheCurrentDirectoryComesFirstThenTheDriveRootsFromA) {
    struct Case {
        int row;
        const char* currentDirectory;
        std::vector<const char*> holders; // folders holding the file, each with other bytes
        int served;                       // index into holders; -1: no copy
    };
    const Case cases[] = {
        {1, "C:\\TEMP", {"A:\\", "C:\\"}, 0},            // a: serves, c: is not tried
        {2, "C:\\TEMP", {"C:\\TEMP\\", "A:\\"}, 0},      // the current directory first
        {3, "A:\\", {"A:\\"}, 0},                        // the current directory is a root
        {4, "C:\\TEMP", {"C:\\"}, 0},                    // b: is missing, c: serves
        {5, "C:\\WINNT", {"C:\\WINNT\\Profiles\\"}, -1}, // folders below are not searched
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetCurrentDirectoryA(c.currentDirectory)) << "row " << c.row;
        std::vector<std::string> files;
        for (const char* folder : c.holders)
            files.push_back(WriteDll(std::string(folder) + "VAspi32.dll",
                                     Version{4, 71, 0, static_cast<WORD>(files.size())}));
        DeleteFileA("C:\\TEMP\\OUT.DLL");
        SetLastError(0);

        const BOOL bCopied = CopyFromInstallSource("\\VAspi32.dll", "C:\\TEMP\\OUT.DLL");

        if (c.served < 0) {
            EXPECT_FALSE(bCopied) << "row " << c.row;
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND) << "row " << c.row << ": z:";
        } else {
            EXPECT_TRUE(bCopied) << "row " << c.row;
            EXPECT_EQ(ReadAll("C:\\TEMP\\OUT.DLL"), files[c.served]) << "row " << c.row;
        }
        for (const char* folder : c.holders)
            DeleteFileA((std::string(folder) + "VAspi32.dll").c_str());
    }
}

// ---- The uninstall programs and the DLL ---------------------------------------------------

TEST_F(AspiComponentTest, ProgramsAndTheDllGoToTheSystemDirectory) {
    const std::string instpgm =
        WriteImage("A:\\_instpgm.exe", sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
    const std::string vwdinst =
        WriteImage("A:\\_vwdinst.exe", sim::pe::ImageKind::Gui, Version{1, 1, 0, 0});
    const std::string dll = WriteDll("A:\\VAspi32.dll");
    WriteDll("C:\\WINNT\\system32\\wnaspi32.dll", Version{4, 60, 0, 1021});

    InstallUninstallPrograms();
    InstallAspiDll();

    EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\_instpgm.exe"), instpgm);
    EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\_vwdinst.exe"), vwdinst);
    EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\wnAspi32.dll"), dll) << "replaced";
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(AspiComponentTest, AMissingSourceIsToldWithTheDestination) {
    struct Case {
        int row;
        std::vector<const char*> present; // on A:
        void (*step)();
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {1,
         {},
         InstallUninstallPrograms,
         {"Error Code: 3, Could not copy the file _instpgm.exe to "
          "C:\\WINNT\\system32\\_instpgm.exe !",
          "Error Code: 3, Could not copy the file _vwdinst.exe to "
          "C:\\WINNT\\system32\\_vwdinst.exe !"}},
        {2,
         {"_instpgm.exe"},
         InstallUninstallPrograms,
         {"Error Code: 3, Could not copy the file _vwdinst.exe to "
          "C:\\WINNT\\system32\\_vwdinst.exe !"}},
        {3,
         {"_vwdinst.exe"},
         InstallUninstallPrograms,
         {"Error Code: 3, Could not copy the file _instpgm.exe to "
          "C:\\WINNT\\system32\\_instpgm.exe !"}},
        {4,
         {},
         InstallAspiDll,
         {"Error Code: 3, Could not copy the file wnAspi32.dll to "
          "C:\\WINNT\\system32\\wnAspi32.dll !"}},
    };
    for (const Case& c : cases) {
        for (const char* name : {"_instpgm.exe", "_vwdinst.exe"}) {
            DeleteFileA((std::string("A:\\") + name).c_str());
            DeleteFileA((std::string(kSystem) + "\\" + name).c_str());
        }
        for (const char* name : c.present)
            WriteImage(std::string("A:\\") + name, sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
        std::filesystem::remove(machine_.dir() / "journal.log");

        sim::Robot robot;
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            robot.Answer(sim::RobotButton::Ok, "Could not copy");
        robot.Install();
        c.step();
        EXPECT_TRUE(robot.finished()) << "row " << c.row;
        robot.Uninstall();

        EXPECT_EQ(MessageTexts(), c.messages) << "row " << c.row;
        for (const auto& box : MessageBoxes()) {
            EXPECT_EQ(box.at(0), "Error") << "row " << c.row << ": no application object";
            EXPECT_EQ(box.at(2), "0x00000030") << "row " << c.row << ": MB_ICONEXCLAMATION | MB_OK";
        }
        for (const char* name : c.present)
            EXPECT_TRUE(Exists(std::string(kSystem) + "\\" + name)) << "row " << c.row;
    }
}

// With an application object the caption is its title, as the program's other boxes have.
TEST_F(AspiComponentTest, MessagesCarryTheApplicationsTitle) {
    CWinApp app("WnAspi32 Setup");
    sim::Robot robot;
    robot.Answer(sim::RobotButton::Ok, "wnAspi32.dll");
    robot.Install();
    InstallAspiDll();
    EXPECT_TRUE(robot.finished());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].at(0), "WnAspi32 Setup");
}

// A system directory that cannot be determined (longer than the buffer), or that leaves no
// room for the names appended to it, is told once and ends the step before it does
// anything.
TEST_F(AspiComponentTest, WithoutASystemDirectoryAStepTellsAndEnds) {
    struct Case {
        int row;
        std::size_t length;
    };
    const Case cases[] = {{1, 300}, {2, 245}};
    struct Step {
        const char* name;
        void (*run)();
    };
    const Step steps[] = {{"driver", InstallAspiDriver},
                          {"programs", InstallUninstallPrograms},
                          {"dll", InstallAspiDll},
                          {"removal", RemoveAspiDriver}};
    WriteDriver("A:\\VeAspi32.sys", Version{4, 71, 0, 2});
    WriteDll("A:\\VAspi32.dll");
    WriteImage("A:\\_instpgm.exe", sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
    WriteImage("A:\\_vwdinst.exe", sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
    for (const Case& c : cases) {
        const std::string system = "C:\\" + std::string(c.length - 3, 'S');
        sim::testing::EditMachineIni(
            machine_, [&](sim::IniFile& ini) { ini.Set("system", "SystemDirectory", system); });
        for (const Step& s : steps) {
            std::filesystem::remove(machine_.dir() / "journal.log");
            sim::Robot robot;
            robot.Answer(sim::RobotButton::Ok, "Unable to determine system directory!");
            robot.Install();
            s.run();
            EXPECT_TRUE(robot.finished()) << "row " << c.row << " " << s.name;
            robot.Uninstall();
            EXPECT_EQ(MessageTexts(),
                      std::vector<std::string>{"Unable to determine system directory!"})
                << "row " << c.row << " " << s.name;
            EXPECT_FALSE(Registered("VelAspi32")) << "row " << c.row << " " << s.name;
        }
    }
}

// ---- The walk over the fixed drives -------------------------------------------------------

TEST_F(AspiComponentTest, EveryCopyOnAFixedDriveIsSavedAndComesBack) {
    struct File {
        const char* path;
        const char* saved; // where it is after the walk; NULL: left where it is
    };
    const File files[] = {
        {"C:\\app\\WnAspi32.dll", "C:\\app\\OrgWnAspi32.dll"},
        {"C:\\app\\sub\\wnaspi32.DLL", "C:\\app\\sub\\OrgWnAspi32.dll"},
        {"C:\\WINNT\\system32\\WnAspi32.dll", "C:\\WINNT\\system32\\OrgWnAspi32.dll"},
        {"C:\\hidden\\WnAspi32.dll", "C:\\hidden\\OrgWnAspi32.dll"},
        {"C:\\windows\\system32\\WnAspi32.dll", NULL},
        {"C:\\OldWindows\\System\\WnAspi32.dll", NULL},
        {"C:\\named\\WnAspi32.dll\\WnAspi32.dll", NULL}, // inside a folder named like it
        {"A:\\WnAspi32.dll", NULL},                      // a removable drive
    };
    std::vector<std::string> contents;
    for (const File& f : files)
        contents.push_back(WriteDll(f.path, Version{4, 60, 0, static_cast<WORD>(contents.size())}));
    ASSERT_TRUE(SetFileAttributesA("C:\\hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);

    for (std::size_t i = 0; i < std::size(files); ++i) {
        const File& f = files[i];
        if (f.saved == NULL) {
            EXPECT_EQ(ReadAll(f.path), contents[i]) << f.path;
            continue;
        }
        EXPECT_FALSE(Exists(f.path)) << f.path;
        EXPECT_EQ(ReadAll(f.saved), contents[i]) << f.saved;
        EXPECT_EQ(NameOnDisk(f.saved), ASPI_SAVED_DLL_NAME) << f.saved;
    }
    EXPECT_TRUE(GetFileAttributesA("C:\\named\\WnAspi32.dll") & FILE_ATTRIBUTE_DIRECTORY);
    for (const char* none :
         {"C:\\named\\OrgWnAspi32.dll", "C:\\named\\WnAspi32.dll\\OrgWnAspi32.dll",
          "C:\\windows\\system32\\OrgWnAspi32.dll", "A:\\OrgWnAspi32.dll"})
        EXPECT_FALSE(Exists(none)) << none;

    RenameOnFixedDrives(ASPI_SAVED_DLL_NAME, ASPI_DLL_NAME);

    for (std::size_t i = 0; i < std::size(files); ++i) {
        EXPECT_EQ(ReadAll(files[i].path), contents[i]) << files[i].path;
        if (files[i].saved != NULL) {
            EXPECT_FALSE(Exists(files[i].saved)) << files[i].saved;
        }
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(AspiComponentTest, OnlyFixedDrivesAreSearched) {
    struct Case {
        const char* type;
        bool searched;
    };
    const Case cases[] = {{"fixed", true},
                          {"removable", false},
                          {"cdrom", false},
                          {"remote", false},
                          {"ramdisk", false}};
    for (const Case& c : cases) {
        sim::testing::EditMachineIni(machine_, [&](sim::IniFile& ini) {
            ini.Set("drives", "D", std::string(c.type) + ",4096,104857600,52428800");
        });
        DeleteFileA("D:\\x\\OrgWnAspi32.dll");
        const std::string dll = WriteDll("D:\\x\\WnAspi32.dll");
        RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);
        EXPECT_EQ(Exists("D:\\x\\WnAspi32.dll"), !c.searched) << c.type;
        EXPECT_EQ(ReadAll(c.searched ? "D:\\x\\OrgWnAspi32.dll" : "D:\\x\\WnAspi32.dll"), dll)
            << c.type;
    }
}

// A folder that holds a saved copy already keeps it: the hit stays beside it.
TEST_F(AspiComponentTest, AnEarlierSavedCopyIsNeverReplaced) {
    const std::string hit = WriteDll("C:\\app\\WnAspi32.dll", Version{4, 71, 0, 2});
    const std::string saved = WriteDll("C:\\app\\OrgWnAspi32.dll", Version{4, 60, 0, 1021});
    RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);
    EXPECT_EQ(ReadAll("C:\\app\\WnAspi32.dll"), hit);
    EXPECT_EQ(ReadAll("C:\\app\\OrgWnAspi32.dll"), saved);
    // Putting back replaces the installed DLL with the saved one, as it should.
    RenameOnFixedDrives(ASPI_SAVED_DLL_NAME, ASPI_DLL_NAME);
    EXPECT_EQ(ReadAll("C:\\app\\WnAspi32.dll"), saved);
    EXPECT_FALSE(Exists("C:\\app\\OrgWnAspi32.dll"));
}

// Paths are never cut to fit the 260-character buffers: a hit whose saved name would not
// fit stays, and a folder too deep to list is not searched.
TEST_F(AspiComponentTest, DeepFoldersAreNeverCutIntoOtherPaths) {
    struct Case {
        int row;
        std::size_t folderLength; // the folder's path with its final backslash
        bool saved;
    };
    const Case cases[] = {
        {1, 244, true},  // OrgWnAspi32.dll makes a path of exactly 259 characters
        {2, 245, false}, // one more does not fit
        {3, 247, false}, // WnAspi32.dll makes 259 characters, OrgWnAspi32.dll 262
        {4, 257, false}, // "*.*" does not fit: not listed
    };
    for (const Case& c : cases) {
        // C:\deep<row>\ and components of 50 characters, the last one filling up.
        std::string folder = "C:\\deep" + std::to_string(c.row) + "\\";
        while (folder.size() < c.folderLength) {
            const std::size_t n = std::min<std::size_t>(50, c.folderLength - folder.size() - 1);
            folder += std::string(n == 0 ? 1 : n, 'd') + "\\";
        }
        ASSERT_EQ(folder.size(), c.folderLength) << "row " << c.row;
        const std::filesystem::path host = machine_.HostPath(folder + "WnAspi32.dll");
        const std::string dll = "a DLL of row " + std::to_string(c.row);
        sim::testing::WriteHostFile(host, dll);
        WriteDll("C:\\deep" + std::to_string(c.row) + "\\WnAspi32.dll"); // a shallow hit

        RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);

        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(host.parent_path()))
            if (entry.path().filename() != ".nt:meta")
                names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{c.saved ? ASPI_SAVED_DLL_NAME : "WnAspi32.dll"})
            << "row " << c.row;
        EXPECT_EQ(sim::testing::ReadHostFile(host.parent_path() / *names.begin()), dll)
            << "row " << c.row;
        EXPECT_TRUE(Exists("C:\\deep" + std::to_string(c.row) + "\\OrgWnAspi32.dll"))
            << "row " << c.row << ": the walk went on";
    }
}

// ---- The removal --------------------------------------------------------------------------

TEST_F(AspiComponentTest, RemovalBringsBackTheStandardDriverOnlyWhenItWasThere) {
    struct Case {
        int row;
        bool savedDll;  // OrgWnAspi32.dll in the system directory
        bool stdDriver; // Aspi32.sys in the drivers directory
    };
    const Case cases[] = {{1, true, true}, {2, true, false}, {3, false, true}, {4, false, false}};
    const std::string stdDriverPath = "C:\\WINNT\\system32\\drivers\\Aspi32.sys";
    WriteDriver("A:\\VeAspi32.sys", Version{4, 71, 0, 2});
    for (const Case& c : cases) {
        RemoveService("Aspi32");
        DeleteFileA(stdDriverPath.c_str());
        DeleteFileA("C:\\WINNT\\system32\\OrgWnAspi32.dll");
        if (c.savedDll)
            WriteDll("C:\\WINNT\\system32\\OrgWnAspi32.dll", Version{4, 60, 0, 1021});
        if (c.stdDriver)
            WriteDriver(stdDriverPath, Version{4, 60, 0, 1021});
        const std::string installed = WriteDll("C:\\WINNT\\system32\\wnAspi32.dll");
        InstallAspiDriver();
        ASSERT_TRUE(Running("VelAspi32")) << "row " << c.row;

        RemoveAspiDriver();

        EXPECT_FALSE(Running("VelAspi32")) << "row " << c.row;
        EXPECT_FALSE(Registered("VelAspi32")) << "row " << c.row;
        EXPECT_FALSE(Exists(kTarget)) << "row " << c.row;
        const bool restored = c.savedDll && c.stdDriver;
        EXPECT_EQ(Running("Aspi32"), restored) << "row " << c.row;
        EXPECT_EQ(ServiceValue("Aspi32", "ImagePath"),
                  restored ? std::optional<std::string>(stdDriverPath) : std::nullopt)
            << "row " << c.row;
        // The DLL stays for the restore walk only when a saved one will replace it.
        EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\WnAspi32.dll"),
                  c.savedDll ? installed : "<cannot open>")
            << "row " << c.row;
        EXPECT_EQ(Exists(stdDriverPath), c.stdDriver) << "row " << c.row;
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

// Two installations on a machine with a standard layer, then a removal: the standard
// layer is back as it was, byte for byte, its service running.
TEST_F(AspiComponentTest, InstallTwiceThenRemoveRestoresTheStandardLayer) {
    UseMachineWithAspi();
    const std::string systemDll = ReadAll("C:\\WINNT\\system32\\wnaspi32.dll");
    const std::string appDll = ReadAll("C:\\APPS\\SCANNER\\wnaspi32.dll");
    WriteDriver("A:\\VeAspi32.sys", Version{4, 71, 0, 2});
    WriteImage("A:\\_instpgm.exe", sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
    WriteImage("A:\\_vwdinst.exe", sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
    const std::string ours = WriteDll("A:\\VAspi32.dll", Version{4, 71, 0, 2});

    for (int run = 1; run <= 2; ++run) {
        InstallAspiDriver();
        InstallUninstallPrograms();
        RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);
        InstallAspiDll();

        EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\WnAspi32.dll"), ours) << "run " << run;
        EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\OrgWnAspi32.dll"), systemDll) << "run " << run;
        EXPECT_EQ(ReadAll("C:\\APPS\\SCANNER\\OrgWnAspi32.dll"), appDll) << "run " << run;
        EXPECT_FALSE(Exists("C:\\APPS\\SCANNER\\WnAspi32.dll")) << "run " << run;
        EXPECT_TRUE(Exists("C:\\WINNT\\system32\\_instpgm.exe")) << "run " << run;
        EXPECT_TRUE(Exists("C:\\WINNT\\system32\\_vwdinst.exe")) << "run " << run;
        EXPECT_TRUE(Running("VelAspi32")) << "run " << run;
        EXPECT_FALSE(Registered("Aspi32")) << "run " << run;
    }

    RemoveAspiDriver();
    RenameOnFixedDrives(ASPI_SAVED_DLL_NAME, ASPI_DLL_NAME);

    EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\WnAspi32.dll"), systemDll);
    EXPECT_EQ(ReadAll("C:\\APPS\\SCANNER\\WnAspi32.dll"), appDll);
    EXPECT_FALSE(Exists("C:\\WINNT\\system32\\OrgWnAspi32.dll"));
    EXPECT_FALSE(Exists("C:\\APPS\\SCANNER\\OrgWnAspi32.dll"));
    EXPECT_TRUE(Running("Aspi32"));
    EXPECT_FALSE(Registered("VelAspi32"));
    EXPECT_FALSE(Exists(kTarget));
    EXPECT_TRUE(Exists("C:\\WINNT\\system32\\drivers\\aspi32.sys"));
    EXPECT_TRUE(MessageBoxes().empty());
}

// ---- Nothing the user had is lost ----------------------------------------------------------

class AspiLayerKeptTest : public AspiComponentTest {
protected:
    // The distribution on A:, as the install steps look for it.
    std::string LayDistribution() {
        WriteDriver("A:\\VeAspi32.sys", Version{4, 71, 0, 2});
        WriteImage("A:\\_instpgm.exe", sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
        WriteImage("A:\\_vwdinst.exe", sim::pe::ImageKind::Gui, Version{1, 0, 0, 0});
        return WriteDll("A:\\VAspi32.dll", Version{4, 71, 0, 2});
    }
    static void Install() {
        InstallAspiDriver();
        InstallUninstallPrograms();
        RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);
        InstallAspiDll();
    }
    static void Remove() {
        RemoveAspiDriver();
        RenameOnFixedDrives(ASPI_SAVED_DLL_NAME, ASPI_DLL_NAME);
    }
    // Moves the machine's Windows folder from C:\WINNT to C:\<name>.
    void RenameWindowsFolder(const std::string& name) {
        sim::Detach();
        std::filesystem::rename(machine_.dir() / "drives" / "c" / "WINNT",
                                machine_.dir() / "drives" / "c" / name);
        sim::Attach(machine_.dir());
        sim::testing::EditMachineIni(machine_, [&](sim::IniFile& ini) {
            ini.Set("system", "WindowsDirectory", "C:\\" + name);
            ini.Set("system", "SystemDirectory", "C:\\" + name + "\\system32");
        });
    }
};

// Whatever the Windows folder is called, the system directory's standard DLL is saved
// before it is replaced, and the removal brings it back with its service.
TEST_F(AspiLayerKeptTest, TheStandardLayerComesBackWhateverTheWindowsFolderIsCalled) {
    for (const char* windows : {"WINNT", "WINDOWS", "Windows"}) {
        UseMachineWithAspi();
        if (std::string(windows) != "WINNT")
            RenameWindowsFolder(windows);
        const std::string system = std::string("C:\\") + windows + "\\system32";
        const std::string standard = ReadAll(system + "\\wnaspi32.dll");
        const std::string appDll = ReadAll("C:\\APPS\\SCANNER\\wnaspi32.dll");
        const std::string ours = LayDistribution();

        Install();
        EXPECT_EQ(ReadAll(system + "\\WnAspi32.dll"), ours) << windows;
        EXPECT_EQ(ReadAll(system + "\\OrgWnAspi32.dll"), standard) << windows;
        EXPECT_FALSE(Registered("Aspi32")) << windows;

        Remove();
        EXPECT_EQ(ReadAll(system + "\\WnAspi32.dll"), standard) << windows;
        EXPECT_EQ(ReadAll("C:\\APPS\\SCANNER\\WnAspi32.dll"), appDll) << windows;
        EXPECT_FALSE(Exists(system + "\\OrgWnAspi32.dll")) << windows;
        EXPECT_TRUE(Running("Aspi32")) << windows;
        EXPECT_FALSE(Registered("VelAspi32")) << windows;
        EXPECT_TRUE(MessageBoxes().empty()) << windows;
    }
}

// On a machine without a standard layer, a second installation meets the first one's DLL:
// it is no original, so the removal takes the layer away instead of putting it back.
TEST_F(AspiLayerKeptTest, TwoInstallationsThenARemovalLeaveNoDllBehind) {
    const std::string ours = LayDistribution();
    const std::string appDll = WriteDll("C:\\APPS\\TOOL\\WnAspi32.dll", Version{4, 60, 0, 1021});
    // The temporary folder, where the distribution's DLL is looked at, keeps what it had.
    sim::testing::WriteHostFile(machine_.HostPath("C:\\TEMP\\VAspi32.dll"), "the user's");
    for (int run = 1; run <= 2; ++run) {
        Install();
        EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\WnAspi32.dll"), ours) << "run " << run;
        EXPECT_FALSE(Exists("C:\\WINNT\\system32\\OrgWnAspi32.dll")) << "run " << run;
        EXPECT_EQ(ReadAll("C:\\APPS\\TOOL\\OrgWnAspi32.dll"), appDll) << "run " << run;
    }

    Remove();
    EXPECT_FALSE(Exists("C:\\WINNT\\system32\\WnAspi32.dll"));
    EXPECT_FALSE(Exists("C:\\WINNT\\system32\\OrgWnAspi32.dll"));
    EXPECT_EQ(ReadAll("C:\\APPS\\TOOL\\WnAspi32.dll"), appDll);
    EXPECT_FALSE(Registered("Aspi32"));
    std::set<std::string> temp;
    for (const auto& entry : std::filesystem::directory_iterator(machine_.HostPath("C:\\TEMP")))
        if (entry.path().filename() != ".nt:meta")
            temp.insert(entry.path().filename().string());
    EXPECT_EQ(temp, std::set<std::string>{"VAspi32.dll"});
    EXPECT_EQ(ReadAll("C:\\TEMP\\VAspi32.dll"), "the user's");
    EXPECT_TRUE(MessageBoxes().empty());
}

// Only the very DLL of the distribution counts as ours: a DLL with the same version
// numbers but another version resource (another maker's strings) is an original.
TEST_F(AspiLayerKeptTest, ADllWithOnlyTheSameVersionNumbersIsSaved) {
    LayDistribution();
    sim::pe::ImageOptions options;
    options.kind = sim::pe::ImageKind::Dll;
    sim::pe::StandardStrings strings;
    strings.fileName = "WNASPI32.DLL";
    strings.extra.emplace_back("CompanyName", "Another Maker");
    options.version = sim::pe::MakeVersionInfo(Version{4, 71, 0, 2}, Version{4, 71, 0, 2}, strings);
    const std::vector<BYTE> bytes = sim::pe::BuildImage(options);
    const std::string other(bytes.begin(), bytes.end());
    sim::testing::WriteHostFile(machine_.HostPath("C:\\APPS\\X\\WnAspi32.dll"), other);

    RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);

    EXPECT_EQ(ReadAll("C:\\APPS\\X\\OrgWnAspi32.dll"), other);
    EXPECT_FALSE(Exists("C:\\APPS\\X\\WnAspi32.dll"));
}

// A DLL is never replaced while no saved copy of it exists: when the copy cannot be made
// the DLL stays where it was, and the steps say what they could not save.
TEST_F(AspiLayerKeptTest, ADllWhoseCopyCannotBeSavedIsNeverReplaced) {
    struct Case {
        int row;
        const char* obstacle;
        bool appSaved; // the application folder's DLL could be saved
        std::vector<std::string> messages;
    };
    const std::string sys = "C:\\WINNT\\system32\\";
    const Case cases[] = {
        {1,
         "full drive",
         false,
         {"Error Code: 112, Could not copy the file c:\\APPS\\SCANNER\\WnAspi32.dll to "
          "OrgWnAspi32.dll !",
          "Error Code: 112, Could not copy the file c:\\WINNT\\system32\\WnAspi32.dll to "
          "OrgWnAspi32.dll !",
          "Error Code: 112, Could not save the file " + sys +
              "wnAspi32.dll as OrgWnAspi32.dll, so it is not replaced !"}},
        {2,
         "a folder named like the saved copy",
         true,
         {"Error Code: 5, Could not save the file " + sys +
          "wnAspi32.dll as OrgWnAspi32.dll, so it is not replaced !"}},
    };
    for (const Case& c : cases) {
        UseMachineWithAspi();
        const std::string standard = ReadAll(sys + "wnaspi32.dll");
        const std::string appDll = ReadAll("C:\\APPS\\SCANNER\\wnaspi32.dll");
        LayDistribution();
        if (c.row == 1)
            sim::testing::EditMachineIni(machine_, [](sim::IniFile& ini) {
                ini.Set("drives", "C", "fixed,4096,2147483648,0");
            });
        else
            ASSERT_TRUE(CreateDirectoryA((sys + "OrgWnAspi32.dll").c_str(), NULL));
        std::filesystem::remove(machine_.dir() / "journal.log");

        sim::Robot robot;
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            robot.Answer(sim::RobotButton::Ok, "Could not");
        robot.Install();
        RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);
        InstallAspiDll();
        EXPECT_TRUE(robot.finished()) << "row " << c.row << ": " << c.obstacle;
        robot.Uninstall();

        EXPECT_EQ(MessageTexts(), c.messages) << "row " << c.row << ": " << c.obstacle;
        EXPECT_EQ(ReadAll(sys + "wnaspi32.dll"), standard) << "row " << c.row;
        EXPECT_EQ(ReadAll(c.appSaved ? "C:\\APPS\\SCANNER\\OrgWnAspi32.dll"
                                     : "C:\\APPS\\SCANNER\\wnaspi32.dll"),
                  appDll)
            << "row " << c.row;
    }
}

// The message of a save that failed in the deepest folder the walk enters holds its
// whole path.
TEST_F(AspiLayerKeptTest, AFailedSaveInADeepFolderIsToldWhole) {
    std::string folder = "C:\\deep\\";
    while (folder.size() < 244)
        folder += std::string(std::min<std::size_t>(50, 244 - folder.size() - 1), 'd') + "\\";
    ASSERT_EQ(folder.size(), 244u);
    WriteDll(folder + "WnAspi32.dll");
    sim::testing::EditMachineIni(
        machine_, [](sim::IniFile& ini) { ini.Set("drives", "C", "fixed,4096,2147483648,0"); });
    std::filesystem::remove(machine_.dir() / "journal.log");
    sim::Robot robot;
    robot.Answer(sim::RobotButton::Ok, "Could not copy");
    robot.Install();
    RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);
    EXPECT_TRUE(robot.finished());
    robot.Uninstall();
    std::string path = folder + "WnAspi32.dll";
    path[0] = 'c';
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Error Code: 112, Could not copy the file " +
                                                       path + " to OrgWnAspi32.dll !"});
    EXPECT_TRUE(Exists(folder + "WnAspi32.dll"));
}

// GetFileVersionMS answers only for files with version information and then leaves the
// output alone otherwise.
TEST_F(AspiComponentTest, FileVersionMSReadsTheFixedVersion) {
    WriteDll("C:\\TEMP\\V.DLL", Version{4, 71, 3, 2});
    WriteImage("C:\\TEMP\\N.DLL", sim::pe::ImageKind::Dll, std::nullopt);
    sim::testing::WriteHostFile(machine_.HostPath("C:\\TEMP\\T.TXT"), "text");
    DWORD dw = sim::testing::kPoison;
    EXPECT_TRUE(GetFileVersionMS("C:\\TEMP\\V.DLL", &dw));
    EXPECT_EQ(dw, 0x00040047u);
    for (const char* path : {"C:\\TEMP\\N.DLL", "C:\\TEMP\\T.TXT", "C:\\TEMP\\NONE.DLL"}) {
        dw = sim::testing::kPoison;
        EXPECT_FALSE(GetFileVersionMS(path, &dw)) << path;
        EXPECT_EQ(dw, sim::testing::kPoison) << path;
    }
}

} // namespace
