// The service control manager on a fresh machine: the database in the registry, starting
// and stopping kernel drivers, access rights, deletion and the start at boot.
#include "sim/devices/devices.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/pe_writer.h"
#include "sim/kernel/registry_store.h"
#include "sim/restart.h"
#include "sim/services.h"
#include "sim/sim.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace reg = sim::registry;
using sim::testing::MachineTest;

// Ends with the separator, so that a service name can be appended as it is.
constexpr const char* kServices = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

// What Place leaves on disk. Only Driver can start: NoModel lacks the SimDriverModel string, Dll
// has that string but is the wrong kind of image, Text is no image at all, and Missing leaves
// nothing.
enum class Image { Driver, NoModel, Dll, Text, Missing };

// Gives each test a manager handle with full access and helpers that look at the outcome from
// several sides: the registry, runtime.ini, the device list and the journal. A test can so check
// that a call had its effect, or that a refused call had none, without relying on the service API
// alone.
class ServicesTest : public MachineTest {
protected:
    void SetUp() override {
        scm_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(scm_, nullptr) << GetLastError();
    }
    void TearDown() override {
        // Null means that SetUp got no handle or that the test has already given it up. TearDown
        // runs even after a failed assertion in SetUp, so the check is needed.
        if (scm_)
            CloseServiceHandle(scm_);
    }

    // Places a file at a Windows path: a driver image naming `model`, or one of the
    // images a driver start refuses.
    void Place(const std::string& path, Image image, const std::string& model = "aspi") {
        const auto host = machine_.HostPath(path);
        // Returns before the folder is made, so neither the file nor its parent folder will exist.
        // A test that wants "file not found" and not "path not found" has to create the folder
        // itself.
        if (image == Image::Missing)
            return;
        if (image == Image::Text) {
            sim::testing::WriteHostFile(host, "not an image\r\n");
            return;
        }
        sim::pe::StandardStrings strings;
        // The version resource says x.sys whatever the path, so a start cannot succeed just
        // because this name happens to match the file.
        strings.fileName = "x.sys";
        // A Dll gets the model string as well. Its refusal is then due to the kind of image and
        // not to a missing model.
        if (image != Image::NoModel)
            strings.extra.emplace_back("SimDriverModel", model);
        sim::pe::ImageOptions options;
        options.kind = image == Image::Dll ? sim::pe::ImageKind::Dll : sim::pe::ImageKind::Driver;
        options.version = sim::pe::MakeVersionInfo({1, 0, 0, 0}, {1, 0, 0, 0}, strings);
        std::filesystem::create_directories(host.parent_path());
        // A fatal failure here leaves only Place. The calling test runs on and fails later, at the
        // start.
        ASSERT_TRUE(sim::pe::WriteImage(host, options));
    }

    // Uses the service name as the display name too and leaves the optional arguments null. The
    // image need not exist yet, since paths are resolved at the start. Null is returned unchecked,
    // because one caller expects the refusal.
    SC_HANDLE Create(const std::string& name, const std::string& imagePath,
                     DWORD start = SERVICE_DEMAND_START, DWORD type = SERVICE_KERNEL_DRIVER) {
        return CreateServiceA(scm_, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, type, start,
                              SERVICE_ERROR_NORMAL, imagePath.c_str(), nullptr, nullptr, nullptr,
                              nullptr, nullptr);
    }

    // A demand-start driver "SimDrv" with a good image, open with every right.
    SC_HANDLE CreateGoodDriver(const std::string& name = "SimDrv") {
        // The folder is spelled "drivers" here and "DRIVERS" in the image path, so starting the
        // service also depends on paths matching without regard to case.
        Place("C:\\WINNT\\System32\\drivers\\" + name + ".sys", Image::Driver);
        SC_HANDLE h = Create(name, "System32\\DRIVERS\\" + name + ".sys");
        // Not fatal, so a null handle can reach the caller. Tests that cannot go on without it
        // assert it themselves.
        EXPECT_NE(h, nullptr) << GetLastError();
        return h;
    }

    // The raw text of the file on disk. Comparing two copies of it shows a change to any key, not
    // just to the one under test.
    std::string RegistryText() const {
        return sim::testing::ReadHostFile(machine_.dir() / "registry.reg");
    }
    bool KeyExists(const std::string& name) const { return reg::KeyExists(kServices + name); }

    // Loads runtime.ini afresh on each call, so it sees what the last service call wrote. A
    // started service gives "running". One that was stopped and one that was not started both give
    // an empty string.
    std::string RuntimeState(const std::string& name) const {
        sim::IniFile runtime;
        runtime.Load(machine_.dir() / "runtime.ini");
        return runtime.GetOr("services", name, "");
    }

    // Compares the device name exactly, case included. The drivers these tests start show up under
    // their service name as it was created.
    static bool HasDevice(const std::string& name) {
        for (const sim::devices::DeviceInfo& d : sim::devices::ListDevices())
            if (d.name == name)
                return true;
        return false;
    }

    // The driver-start and driver-stop events, as "kind field field".
    static std::vector<std::string> DriverEvents() {
        std::vector<std::string> out;
        for (const sim::JournalEntry& e : sim::ReadJournal()) {
            // Leaves out the other kinds of journal entry, so that tests can compare the whole
            // list exactly.
            if (e.kind != "driver-start" && e.kind != "driver-stop")
                continue;
            // A start carries the service and its model, a stop the service alone: "driver-start
            // SimDrv aspi", then "driver-stop SimDrv".
            std::string line = e.kind;
            for (const std::string& f : e.fields)
                line += " " + f;
            out.push_back(line);
        }
        return out;
    }

    static SERVICE_STATUS Status(SC_HANDLE h) {
        SERVICE_STATUS s;
        // Filled with a pattern other than zero, so that a field the call forgets to set cannot
        // pass for a correct 0. If the query fails, the pattern is returned and the caller's
        // comparisons are likely to fail too.
        std::memset(&s, 0xcc, sizeof s);
        EXPECT_TRUE(QueryServiceStatus(h, &s)) << GetLastError();
        return s;
    }

    SC_HANDLE scm_ = nullptr;
};

TEST_F(ServicesTest, CreateWritesTheServiceKey) {
    // The group and the dependencies are passed as empty strings, not as null, to show that an
    // empty group writes no Group value.
    SC_HANDLE h = CreateServiceA(scm_, "SimDrv", "Simulated Driver", SERVICE_ALL_ACCESS,
                                 SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START, SERVICE_ERROR_SEVERE,
                                 "\\SystemRoot\\System32\\drivers\\simdrv.sys", "", nullptr, "",
                                 nullptr, nullptr);
    ASSERT_NE(h, nullptr) << GetLastError();
    // Read back from registry.reg by another attach, as a later process would.
    machine_.Reattach();
    const std::string key = std::string(kServices) + "SimDrv";
    struct Expected {
        const char* value;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Both type and raw bytes are compared. ImagePath has to be REG_EXPAND_SZ while DisplayName is
    // plain REG_SZ, which a comparison of the strings alone would miss.
    const Expected expected[] = {
        {"Type", REG_DWORD, reg::DwordData(SERVICE_KERNEL_DRIVER)},
        {"Start", REG_DWORD, reg::DwordData(SERVICE_AUTO_START)},
        {"ErrorControl", REG_DWORD, reg::DwordData(SERVICE_ERROR_SEVERE)},
        {"ImagePath", REG_EXPAND_SZ, reg::SzData("\\SystemRoot\\System32\\drivers\\simdrv.sys")},
        {"DisplayName", REG_SZ, reg::SzData("Simulated Driver")},
    };
    for (const Expected& e : expected) {
        const auto v = reg::GetValue(key, e.value);
        ASSERT_TRUE(v) << e.value;
        EXPECT_EQ(v->type, e.type) << e.value;
        EXPECT_EQ(v->data, e.data) << e.value;
    }
    EXPECT_FALSE(reg::GetValue(key, "Group")) << "an empty group is no group";
    // Looks at the file itself as well, where the key must keep the spelling given at creation.
    EXPECT_NE(
        RegistryText().find("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\SimDrv]"),
        std::string::npos);
    EXPECT_TRUE(DriverEvents().empty()) << "creating starts nothing";
}

// The names are std::string and not plain pointers because two rows build theirs at run time, 257
// characters long.
struct CreateCase {
    const char* what;
    std::string name;
    std::optional<std::string> display; // nullopt: NULL
    DWORD type;
    DWORD start;
    DWORD errorControl;
    const char* image; // nullptr: NULL
    DWORD error;
};

// Each refusal is checked three ways: no handle, the exact error, and a registry file identical to
// the one before. The clash rows depend on the service "First" with the display name "First
// Driver".
TEST_F(ServicesTest, CreateRefusalsChangeNothing) {
    SC_HANDLE first =
        CreateServiceA(scm_, "First", "First Driver", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "System32\\DRIVERS\\first.sys",
                       nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    // Acceptable values under short names, so that the column that causes the refusal stands out
    // in each row.
    const DWORD K = SERVICE_KERNEL_DRIVER, D = SERVICE_DEMAND_START, N = SERVICE_ERROR_NORMAL;
    // Service names and display names share one space, compared without regard to case. "FIRST"
    // meets the key of "First" and gives ERROR_SERVICE_EXISTS. "Second" has a free key, but its
    // display name "first DRIVER" is taken, which gives ERROR_DUPLICATE_SERVICE_NAME. The same
    // error results when a name meets a display name, in either direction.
    const CreateCase cases[] = {
        {"same name, other case", "FIRST", "Other", K, D, N, "x.sys", ERROR_SERVICE_EXISTS},
        {"another's display name", "Second", "first DRIVER", K, D, N, "x.sys",
         ERROR_DUPLICATE_SERVICE_NAME},
        {"name is another's display name", "First Driver", "Other", K, D, N, "x.sys",
         ERROR_DUPLICATE_SERVICE_NAME},
        {"display name is another's name", "Second", "first", K, D, N, "x.sys",
         ERROR_DUPLICATE_SERVICE_NAME},
        {"empty name", "", "Other", K, D, N, "x.sys", ERROR_INVALID_NAME},
        {"name of 257", std::string(257, 'n'), "Other", K, D, N, "x.sys", ERROR_INVALID_NAME},
        {"slash", "a/b", "Other", K, D, N, "x.sys", ERROR_INVALID_NAME},
        {"backslash", "a\\b", "Other", K, D, N, "x.sys", ERROR_INVALID_NAME},
        {"display of 257", "Second", std::string(257, 'd'), K, D, N, "x.sys", ERROR_INVALID_NAME},
        {"NULL image", "Second", "Other", K, D, N, nullptr, ERROR_INVALID_PARAMETER},
        {"type 4", "Second", "Other", 4, D, N, "x.sys", ERROR_INVALID_PARAMETER},
        {"start 5", "Second", "Other", K, 5, N, "x.sys", ERROR_INVALID_PARAMETER},
        {"boot start of a program", "Second", "Other", SERVICE_WIN32_OWN_PROCESS,
         SERVICE_BOOT_START, N, "x.exe", ERROR_INVALID_PARAMETER},
        {"error control 4", "Second", "Other", K, D, 4, "x.sys", ERROR_INVALID_PARAMETER},
    };
    // Taken after "First" was created, so that the service is part of the state that must not
    // change.
    const std::string before = RegistryText();
    for (const CreateCase& c : cases) {
        // Neighbouring rows often expect the same error. Without the reset, a call that sets none
        // would pass on the code left by the row before.
        SetLastError(0);
        SC_HANDLE h = CreateServiceA(scm_, c.name.c_str(), c.display ? c.display->c_str() : nullptr,
                                     SERVICE_ALL_ACCESS, c.type, c.start, c.errorControl, c.image,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(h, nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(RegistryText(), before) << c.what;
    }
    // The "FIRST" row passed x.sys for the same key. The old path must still be there.
    const auto image = reg::GetValue(std::string(kServices) + "first", "ImagePath");
    ASSERT_TRUE(image);
    EXPECT_EQ(reg::SzString(image->data), "System32\\DRIVERS\\first.sys");

    // The longest name is accepted, and the display name defaults to the service name.
    const std::string longest(256, 'L');
    SC_HANDLE h = CreateServiceA(scm_, longest.c_str(), nullptr, SERVICE_ALL_ACCESS,
                                 SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, N, "x.sys", nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << GetLastError();
    const auto display = reg::GetValue(std::string(kServices) + longest, "DisplayName");
    ASSERT_TRUE(display);
    EXPECT_EQ(reg::SzString(display->data), longest);
}

TEST_F(ServicesTest, ManagerOpensOnlyTheLocalActiveDatabase) {
    struct Case {
        const char* machine;
        const char* database;
        DWORD error; // 0: opens
    };
    // An empty machine name means the local one, and the database name matches in any case.
    // ServicesFailed is a known name without a database behind it, so its error differs from that
    // of a name that means nothing.
    const Case cases[] = {
        {nullptr, nullptr, 0},
        {"", "ServicesActive", 0},
        {nullptr, "servicesactive", 0},
        {"\\\\OTHER", nullptr, RPC_S_SERVER_UNAVAILABLE},
        {nullptr, "ServicesFailed", ERROR_DATABASE_DOES_NOT_EXIST},
        {nullptr, "Nonsense", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        // Asks for the least access, so that a refusal can only come from the machine or database
        // name.
        SC_HANDLE h = OpenSCManagerA(c.machine, c.database, SC_MANAGER_CONNECT);
        if (c.error == 0) {
            EXPECT_NE(h, nullptr) << (c.database ? c.database : "NULL");
            EXPECT_TRUE(CloseServiceHandle(h));
        } else {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(GetLastError(), c.error) << (c.database ? c.database : "NULL");
        }
    }
}

TEST_F(ServicesTest, OpenFindsNamesWithoutRegardToCase) {
    SC_HANDLE created = CreateGoodDriver();
    ASSERT_TRUE(CloseServiceHandle(created));
    SetLastError(0);
    EXPECT_EQ(OpenServiceA(scm_, "NoSuchDriver", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    // These are refused for their form. They must give ERROR_INVALID_NAME and not the "does not
    // exist" that a well-formed unknown name gets.
    for (const char* invalid : {"", "Sim\\Drv", "Sim/Drv"}) {
        EXPECT_EQ(OpenServiceA(scm_, invalid, SERVICE_ALL_ACCESS), nullptr) << invalid;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << invalid;
    }
    // SERVICE_QUERY_STATUS is all that Status needs.
    SC_HANDLE h = OpenServiceA(scm_, "SIMDRV", SERVICE_QUERY_STATUS);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(Status(h).dwServiceType, static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
    EXPECT_TRUE(CloseServiceHandle(h));
}

TEST_F(ServicesTest, StartStopAndStartAgain) {
    SC_HANDLE h = CreateGoodDriver();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Status(h).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));

    ASSERT_TRUE(StartServiceA(h, 0, nullptr)) << GetLastError();
    // A start has to show in two places: runtime.ini, which later processes read, and the device
    // list.
    EXPECT_EQ(RuntimeState("SimDrv"), "running");
    EXPECT_TRUE(HasDevice("SimDrv"));
    SERVICE_STATUS s = Status(h);
    EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(s.dwControlsAccepted, static_cast<DWORD>(SERVICE_ACCEPT_STOP));
    EXPECT_EQ(s.dwWin32ExitCode, 0u);
    EXPECT_FALSE(StartServiceA(h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));

    // A second process sees it running.
    ASSERT_TRUE(CloseServiceHandle(h));
    // Handles belong to the process that opened them, so both are closed before the reattach and
    // opened anew after it.
    ASSERT_TRUE(CloseServiceHandle(scm_));
    machine_.Reattach();
    // Connect access is enough from here on, since the test only opens an existing service.
    scm_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(scm_, nullptr);
    h = OpenServiceA(scm_, "simdrv", SERVICE_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Status(h).dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(HasDevice("SimDrv"));

    // Wipes the earlier status, so that the checks below see only what the stop call stored.
    std::memset(&s, 0xcc, sizeof s);
    ASSERT_TRUE(ControlService(h, SERVICE_CONTROL_STOP, &s)) << GetLastError();
    EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(s.dwServiceType, static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
    EXPECT_EQ(s.dwControlsAccepted, 0u);
    EXPECT_EQ(RuntimeState("SimDrv"), "");
    EXPECT_FALSE(HasDevice("SimDrv"));
    // Once stopped, the driver refuses even an interrogation, yet the status is still filled in to
    // tell the caller why.
    for (const DWORD control : {SERVICE_CONTROL_STOP, SERVICE_CONTROL_INTERROGATE}) {
        std::memset(&s, 0xcc, sizeof s);
        EXPECT_FALSE(ControlService(h, control, &s));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
        EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED)) << "filled";
    }

    ASSERT_TRUE(StartServiceA(h, 0, nullptr)) << GetLastError();
    EXPECT_TRUE(HasDevice("SimDrv"));
    EXPECT_TRUE(CloseServiceHandle(h));
    // The list is exact: the refused second start, the reattach and the refused controls have
    // added nothing to it.
    EXPECT_EQ(DriverEvents(),
              (std::vector<std::string>{"driver-start SimDrv aspi", "driver-stop SimDrv",
                                        "driver-start SimDrv aspi"}));
}

TEST_F(ServicesTest, StartResolvesImagePathsAsTheLoaderDoes) {
    struct Case {
        const char* imagePath;
        const char* file; // where the image is placed
    };
    const Case cases[] = {
        {"System32\\DRIVERS\\rel.sys", "C:\\WINNT\\system32\\drivers\\rel.sys"},
        {"\\SystemRoot\\System32\\drivers\\root.sys", "C:\\WINNT\\System32\\Drivers\\root.sys"},
        {"C:\\DRV\\full.sys", "C:\\DRV\\full.sys"},
        {"\\??\\C:\\DRV\\dos.sys", "C:\\DRV\\dos.sys"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Drv0 to Drv3 have nothing in common with the file names. A start that fell back on the
        // service name would not find its image.
        const std::string name = "Drv" + std::to_string(n++);
        Place(c.file, Image::Driver);
        SC_HANDLE h = Create(name, c.imagePath);
        ASSERT_NE(h, nullptr) << c.imagePath;
        EXPECT_TRUE(StartServiceA(h, 0, nullptr)) << c.imagePath << ": " << GetLastError();
        EXPECT_EQ(RuntimeState(name), "running") << c.imagePath;
        CloseServiceHandle(h);
    }
}

TEST_F(ServicesTest, ADriverWithoutImagePathLoadsFromTheDriversFolder) {
    SC_HANDLE h = Create("NoPath", "placeholder.sys");
    ASSERT_NE(h, nullptr);
    // Creation refuses a null image path, so the value is written first and then removed behind
    // the manager's back.
    ASSERT_TRUE(reg::DeleteValue(std::string(kServices) + "NoPath", "ImagePath"));
    // This failure shows that the fallback looks for a file and does not use placeholder.sys. The
    // same handle works once the file is placed, so the outcome is decided anew at each start.
    EXPECT_FALSE(StartServiceA(h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    Place("C:\\WINNT\\system32\\drivers\\NoPath.sys", Image::Driver);
    EXPECT_TRUE(StartServiceA(h, 0, nullptr)) << GetLastError();
    CloseServiceHandle(h);
}

TEST_F(ServicesTest, StartFailuresLeaveTheServiceStopped) {
    struct Case {
        const char* what;
        Image image;
        const char* model;
        DWORD start;
        DWORD type;
        DWORD error;
        // Set only in rows where the path itself is the point. The others get a file of their own
        // in C:\DRV.
        const char* file = nullptr; // default C:\DRV\<name>.sys
    };
    const DWORD K = SERVICE_KERNEL_DRIVER, D = SERVICE_DEMAND_START;
    // Place makes no folder for a missing image. Without this line the first row would fail with
    // ERROR_PATH_NOT_FOUND instead of ERROR_FILE_NOT_FOUND.
    std::filesystem::create_directories(machine_.HostPath("C:\\DRV"));
    // The image is bad in some rows and the service setting in others: the disabled row has a good
    // driver and is still refused. A Win32 service program with no file gives "file not found"
    // like a driver, while one whose file exists ends in ERROR_SERVICE_REQUEST_TIMEOUT.
    const Case cases[] = {
        {"missing file", Image::Missing, "aspi", D, K, ERROR_FILE_NOT_FOUND},
        {"missing folder", Image::Missing, "aspi", D, K, ERROR_PATH_NOT_FOUND,
         "C:\\NOWHERE\\x.sys"},
        {"object path", Image::Missing, "aspi", D, K, ERROR_PATH_NOT_FOUND,
         "\\Device\\Harddisk0\\x.sys"},
        {"text file", Image::Text, "aspi", D, K, ERROR_BAD_EXE_FORMAT},
        {"DLL naming a model", Image::Dll, "aspi", D, K, ERROR_BAD_EXE_FORMAT},
        {"driver without a model", Image::NoModel, "aspi", D, K, ERROR_BAD_EXE_FORMAT},
        {"unknown model", Image::Driver, "no-such-model", D, K, ERROR_BAD_EXE_FORMAT},
        {"disabled", Image::Driver, "aspi", SERVICE_DISABLED, K, ERROR_SERVICE_DISABLED},
        {"service program, missing", Image::Missing, "aspi", D, SERVICE_WIN32_OWN_PROCESS,
         ERROR_FILE_NOT_FOUND},
        {"service program", Image::Dll, "aspi", D, SERVICE_WIN32_OWN_PROCESS,
         ERROR_SERVICE_REQUEST_TIMEOUT},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Bad" + std::to_string(n++);
        // Row 0 uses C:\DRV\Bad0.sys, while row 1 uses the path it names, C:\NOWHERE\x.sys.
        const std::string file = c.file ? c.file : "C:\\DRV\\" + name + ".sys";
        Place(file, c.image, c.model);
        SC_HANDLE h = Create(name, file, c.start, c.type);
        // Creation accepts all of these paths, even the \Device one. They are judged only when the
        // service starts.
        ASSERT_NE(h, nullptr) << c.what;
        SetLastError(0);
        EXPECT_FALSE(StartServiceA(h, 0, nullptr)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(RuntimeState(name), "") << c.what;
        EXPECT_EQ(Status(h).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED)) << c.what;
        CloseServiceHandle(h);
    }
    // A failed start must leave no trace in the journal either.
    EXPECT_TRUE(DriverEvents().empty());
}

TEST_F(ServicesTest, HandlesAllowOnlyTheirAccess) {
    SC_HANDLE created = CreateGoodDriver();
    ASSERT_NE(created, nullptr);
    // The driver has to be running. On a stopped one the control calls could fail for that reason,
    // and not for want of access.
    ASSERT_TRUE(StartServiceA(created, 0, nullptr));
    SERVICE_STATUS s;
    struct Case {
        const char* what;
        DWORD access;
        std::function<BOOL(SC_HANDLE)> call;
    };
    // Two rows hold all rights but the one the call needs, which pins the refusal to that single
    // right. The others open with a small set that lacks it. GENERIC_READ lets a handle look at
    // the service but not start it.
    const Case cases[] = {
        {"stop without SERVICE_STOP", SERVICE_ALL_ACCESS & ~SERVICE_STOP,
         [&](SC_HANDLE h) { return ControlService(h, SERVICE_CONTROL_STOP, &s); }},
        {"interrogate without SERVICE_INTERROGATE", SERVICE_QUERY_STATUS,
         [&](SC_HANDLE h) { return ControlService(h, SERVICE_CONTROL_INTERROGATE, &s); }},
        {"query without SERVICE_QUERY_STATUS", SERVICE_START,
         [&](SC_HANDLE h) { return QueryServiceStatus(h, &s); }},
        {"delete without DELETE", SERVICE_ALL_ACCESS & ~DELETE,
         [](SC_HANDLE h) { return DeleteService(h); }},
        {"start without SERVICE_START", GENERIC_READ,
         [](SC_HANDLE h) { return StartServiceA(h, 0, nullptr); }},
    };
    for (const Case& c : cases) {
        SC_HANDLE h = OpenServiceA(scm_, "SimDrv", c.access);
        ASSERT_NE(h, nullptr) << c.what;
        SetLastError(0);
        EXPECT_FALSE(c.call(h)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
        CloseServiceHandle(h);
    }
    // The denied stop and the denied delete must have had no effect, besides returning the error.
    EXPECT_EQ(RuntimeState("SimDrv"), "running");
    EXPECT_FALSE(reg::GetValue(std::string(kServices) + "SimDrv", "DeleteFlag"));

    // GENERIC_EXECUTE grants stopping.
    SC_HANDLE exec = OpenServiceA(scm_, "SimDrv", GENERIC_EXECUTE);
    EXPECT_TRUE(ControlService(exec, SERVICE_CONTROL_STOP, &s)) << GetLastError();
    CloseServiceHandle(exec);

    SC_HANDLE connectOnly = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    EXPECT_EQ(CreateServiceA(connectOnly, "Other", nullptr, SERVICE_ALL_ACCESS,
                             SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                             "x.sys", nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(KeyExists("Other"));

    // Service handles are not kernel handles, nor manager handles; closed ones are gone.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(created)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenServiceA(reinterpret_cast<SC_HANDLE>(created), "SimDrv", SERVICE_ALL_ACCESS),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(StartServiceA(connectOnly, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseServiceHandle(connectOnly));
    EXPECT_TRUE(CloseServiceHandle(created));
    // Closing a second time must be refused, so the value of a closed handle no longer counts as
    // one.
    EXPECT_FALSE(CloseServiceHandle(created));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ServicesTest, DriversAcceptOnlyStopAndInterrogate) {
    SC_HANDLE h = CreateGoodDriver();
    ASSERT_TRUE(StartServiceA(h, 0, nullptr));
    SERVICE_STATUS s;
    struct Case {
        DWORD control;
        DWORD error;
    };
    // Two errors are told apart. Pause, continue and 200 are accepted as control codes but not by
    // a driver, while 50 is refused as a bad argument.
    const Case cases[] = {
        {SERVICE_CONTROL_PAUSE, ERROR_INVALID_SERVICE_CONTROL},
        {SERVICE_CONTROL_CONTINUE, ERROR_INVALID_SERVICE_CONTROL},
        {200, ERROR_INVALID_SERVICE_CONTROL},
        {50, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        std::memset(&s, 0xcc, sizeof s);
        EXPECT_FALSE(ControlService(h, c.control, &s)) << c.control;
        EXPECT_EQ(GetLastError(), c.error) << c.control;
        // The status is checked only for a control the driver turned down, where it must still
        // report the running state. For a bad argument the test makes no claim about it.
        if (c.error == ERROR_INVALID_SERVICE_CONTROL) {
            EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING)) << c.control;
        }
    }
    // A stop with nowhere to put the status must be refused before it acts. The interrogation
    // below finds the driver still running.
    EXPECT_FALSE(ControlService(h, SERVICE_CONTROL_STOP, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(QueryServiceStatus(h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    std::memset(&s, 0xcc, sizeof s);
    ASSERT_TRUE(ControlService(h, SERVICE_CONTROL_INTERROGATE, &s));
    EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(s.dwCheckPoint, 0u);
    EXPECT_EQ(RuntimeState("SimDrv"), "running");
    CloseServiceHandle(h);
}

// Deleting only marks the service. Its key goes once two conditions are met, the driver stopped
// and the last handle closed, and the test meets them one at a time.
TEST_F(ServicesTest, DeleteWhileRunningTakesEffectAfterStopAndClose) {
    SC_HANDLE h = CreateGoodDriver();
    ASSERT_TRUE(StartServiceA(h, 0, nullptr));
    ASSERT_TRUE(DeleteService(h)) << GetLastError();
    // The mark is kept in the registry and not just in the process, so it is still there for the
    // start at boot to act on.
    const auto flag = reg::GetValue(std::string(kServices) + "SimDrv", "DeleteFlag");
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(reg::DwordValue(flag->data), 1u);
    EXPECT_FALSE(DeleteService(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    EXPECT_FALSE(StartServiceA(h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    // The name is still taken, in any case, but the error speaks of the deletion and not of an
    // existing service.
    EXPECT_EQ(Create("simdrv", "x.sys"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    EXPECT_TRUE(HasDevice("SimDrv")) << "still running until stopped";

    SERVICE_STATUS s;
    // A marked service can still be stopped, though not started. Otherwise the deletion could not
    // complete before a restart.
    ASSERT_TRUE(ControlService(h, SERVICE_CONTROL_STOP, &s)) << GetLastError();
    EXPECT_TRUE(KeyExists("SimDrv")) << "a handle is still open";
    ASSERT_TRUE(CloseServiceHandle(h));
    EXPECT_FALSE(KeyExists("SimDrv"));
    EXPECT_EQ(OpenServiceA(scm_, "SimDrv", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_EQ(DriverEvents(),
              (std::vector<std::string>{"driver-start SimDrv aspi", "driver-stop SimDrv"}));
}

TEST_F(ServicesTest, DeleteOfAStoppedServiceWaitsForItsLastHandle) {
    SC_HANDLE first = CreateGoodDriver();
    // A second handle, which has no right to delete, is still enough to keep the key alive after
    // the first is closed.
    SC_HANDLE second = OpenServiceA(scm_, "SimDrv", SERVICE_QUERY_STATUS);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(DeleteService(first));
    ASSERT_TRUE(CloseServiceHandle(first));
    EXPECT_TRUE(KeyExists("SimDrv"));
    // The remaining handle goes on answering queries about the deleted service.
    EXPECT_EQ(Status(second).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    ASSERT_TRUE(CloseServiceHandle(second));
    EXPECT_FALSE(KeyExists("SimDrv"));

    // A process that ends with the last handle open lets the key go too.
    SC_HANDLE again = CreateGoodDriver("Other");
    ASSERT_TRUE(DeleteService(again));
    // Reattaching stands for the end of the process, with the handle "again" still open on a
    // service marked for deletion.
    machine_.Reattach();
    EXPECT_FALSE(KeyExists("Other"));
    scm_ = nullptr; // went with the process
}

TEST_F(ServicesTest, StartAtBootDropsDeletedServicesAndStartsAutomaticDrivers) {
    // The services share this one image, so their results differ only by start type, path and
    // deletion mark.
    Place("C:\\WINNT\\system32\\drivers\\good.sys", Image::Driver);
    struct Setup {
        const char* name;
        DWORD start;
        const char* image;
        bool markDeleted;
    };
    // AutoDrv is listed first on purpose of the check below: the expected order is boot, system,
    // then automatic start, and not the order of creation.
    const Setup setups[] = {
        {"AutoDrv", SERVICE_AUTO_START, "System32\\DRIVERS\\good.sys", false},
        {"BootDrv", SERVICE_BOOT_START, "System32\\DRIVERS\\good.sys", false},
        {"SystemDrv", SERVICE_SYSTEM_START, "\\SystemRoot\\System32\\drivers\\good.sys", false},
        {"DemandDrv", SERVICE_DEMAND_START, "System32\\DRIVERS\\good.sys", false},
        {"OffDrv", SERVICE_DISABLED, "System32\\DRIVERS\\good.sys", false},
        {"BrokenDrv", SERVICE_AUTO_START, "System32\\DRIVERS\\missing.sys", false},
        {"GoneDrv", SERVICE_AUTO_START, "System32\\DRIVERS\\good.sys", true},
    };
    for (const Setup& s : setups) {
        SC_HANDLE h = Create(s.name, s.image, s.start);
        ASSERT_NE(h, nullptr) << s.name;
        // The service is started first so that the deletion stays pending. If it were stopped,
        // closing the handle below would remove the key at once and leave nothing for the boot to
        // drop.
        if (s.markDeleted) {
            ASSERT_TRUE(StartServiceA(h, 0, nullptr));
            ASSERT_TRUE(DeleteService(h));
        }
        CloseServiceHandle(h);
    }
    ASSERT_TRUE(KeyExists("GoneDrv")) << "running, so kept until the start";
    CloseServiceHandle(scm_);
    scm_ = nullptr;

    // The order matters: the restart ends the old run, the reattach gives a new process, and only
    // then are the automatic drivers started.
    sim::Restart(machine_.dir());
    machine_.Reattach();
    const std::vector<sim::DriverStart> done = sim::StartAutomaticDrivers();
    std::vector<std::string> seen;
    // Each result becomes "service model error", or "service removed error" for a dropped one.
    // BrokenDrv found no image and so has no model, which leaves two spaces: "BrokenDrv  2", where
    // 2 is ERROR_FILE_NOT_FOUND.
    for (const sim::DriverStart& d : done)
        seen.push_back(d.service + (d.removed ? " removed" : " " + d.model) + " " +
                       std::to_string(d.error));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"GoneDrv removed 0", "BootDrv aspi 0", "SystemDrv aspi 0",
                                        "AutoDrv aspi 0", "BrokenDrv  2"}));
    EXPECT_FALSE(KeyExists("GoneDrv"));
    for (const char* running : {"AutoDrv", "BootDrv", "SystemDrv"})
        EXPECT_EQ(RuntimeState(running), "running") << running;
    // Demand-start and disabled services are left alone, and a failed automatic start is not
    // recorded as running.
    for (const char* stopped : {"DemandDrv", "OffDrv", "BrokenDrv"})
        EXPECT_EQ(RuntimeState(stopped), "") << stopped;
    const std::vector<std::string> events = DriverEvents();
    // GoneDrv was started before the restart, so the journal can hold older entries. Only the last
    // three are compared, and the size check keeps end() - 3 within the list.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"driver-start BootDrv aspi", "driver-start SystemDrv aspi",
                                        "driver-start AutoDrv aspi"}));
}

// The driver a --with-aspi machine starts with runs until stopped, and starts again.
TEST(ServicesOfTheAspiTemplate, TheRunningDriverStopsAndStarts) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's machine.
    const auto dir =
        std::filesystem::temp_directory_path() / ("services-aspi-" + std::to_string(::getpid()));
    sim::CreateOptions options;
    options.withAspi = true;
    options.force = true;
    sim::CreateMachine(dir, options);
    sim::Attach(dir);
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE h = OpenServiceA(scm, "aspi32", SERVICE_ALL_ACCESS);
    ASSERT_NE(h, nullptr) << GetLastError();
    SERVICE_STATUS s;
    ASSERT_TRUE(QueryServiceStatus(h, &s));
    // The test has started nothing so far. The template itself left the driver running.
    EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_FALSE(StartServiceA(h, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
    ASSERT_TRUE(ControlService(h, SERVICE_CONTROL_STOP, &s)) << GetLastError();
    // The driver's device was the only one on this machine, so the list must now be empty.
    EXPECT_TRUE(sim::devices::ListDevices().empty());
    ASSERT_TRUE(StartServiceA(h, 0, nullptr)) << GetLastError();
    ASSERT_EQ(sim::devices::ListDevices().size(), 1u);
    // The service was opened as "aspi32", but the device reports the spelling stored with the
    // service.
    EXPECT_EQ(sim::devices::ListDevices()[0].service, "Aspi32");
    std::vector<std::string> events;
    // All kinds of entry are taken, with only their first field. The exact list below therefore
    // also shows that the driver the machine came with had no start event of its own.
    for (const sim::JournalEntry& e : sim::ReadJournal())
        events.push_back(e.kind + " " + e.fields.at(0));
    EXPECT_EQ(events, (std::vector<std::string>{"driver-stop Aspi32", "driver-start Aspi32"}));
    CloseServiceHandle(h);
    CloseServiceHandle(scm);
    // Detaches before the machine's folder is deleted from under it.
    sim::Detach();
    std::filesystem::remove_all(dir);
}

TEST(ServicesOnWindows95, EveryCallIsNotImplemented) {
    sim::testing::ScopedMachine machine(sim::Template::Win95);
    SetLastError(0);
    EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    SERVICE_STATUS s;
    // Not null, but no call has returned it. The calls must answer that they are not implemented
    // before they look at the handle.
    const SC_HANDLE any = reinterpret_cast<SC_HANDLE>(static_cast<ULONG_PTR>(4));
    // The calls that return a handle are compared with null, so that FALSE means failure for all
    // of them and one loop can check the lot.
    const std::function<BOOL()> calls[] = {
        [&] {
            return CreateServiceA(any, "X", nullptr, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                  SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, "x.sys", nullptr,
                                  nullptr, nullptr, nullptr, nullptr) != nullptr;
        },
        [&] { return OpenServiceA(any, "X", SERVICE_ALL_ACCESS) != nullptr; },
        [&] { return StartServiceA(any, 0, nullptr); },
        [&] { return ControlService(any, SERVICE_CONTROL_STOP, &s); },
        [&] { return QueryServiceStatus(any, &s); },
        [&] { return DeleteService(any); },
        [&] { return CloseServiceHandle(any); },
    };
    for (const auto& call : calls) {
        // The same error is expected each time, so it has to be cleared or a call that sets
        // nothing would pass.
        SetLastError(0);
        EXPECT_FALSE(call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    }
    // The start at boot must be harmless here too: it returns an empty list.
    EXPECT_TRUE(sim::StartAutomaticDrivers().empty());
}

} // namespace
