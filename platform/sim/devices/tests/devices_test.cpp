// Drivers loaded for services, the devices they create, and the calls on device handles.
#include "sim/devices/devices.h"
#include "sim/devices/models.h"
#include "sim/devices/pcicheck.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/restart.h"
#include "sim/sim.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
namespace fs = std::filesystem;
using sim::devices::LoadDriver;
using sim::devices::UnloadDriver;

// Checks drivers and their devices through the Win32 calls a program would make: a test loads a
// driver for a service, opens its device by name and compares results, last errors and OVERLAPPED
// fields with a table of cases. The first tests use the aspi model, which refuses each request,
// and then a driver defined here whose answers show how a model's reply is passed on. The later
// ones drive the pcicheck model, changing machine.ini between requests and looking at the record
// it writes into. The driver must be loaded before its device is opened, and the fixtures give the
// tests a machine folder to work in.
constexpr DWORD kRw = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareRw = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Works out as 0x222000, which neither the aspi model nor the pcicheck model answers.
const DWORD kAnyCode = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS);

HANDLE Open(const char* name, DWORD access = kRw, DWORD share = kShareRw,
            DWORD disposition = OPEN_EXISTING, DWORD flags = 0) {
    return CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
}

// DeviceIoControl's result and last error.
DWORD Control(HANDLE h, LPOVERLAPPED overlapped = nullptr) {
    char in[4] = {1, 2, 3, 4};
    char out[16] = {};
    // A value no call here returns, so the zero expected below shows that the call itself cleared
    // the count.
    DWORD bytes = 0xDEAD;
    // If the call failed without setting an error, 0xBAD would come back and match no expected
    // code.
    SetLastError(0xBAD);
    const BOOL ok =
        DeviceIoControl(h, kAnyCode, in, sizeof in, out, sizeof out, &bytes, overlapped);
    // Taken before the check below, since anything that runs in between could change the last
    // error.
    const DWORD error = GetLastError();
    // This makes the helper fit only for requests that return no bytes; a request that succeeds
    // with data would fail here.
    EXPECT_EQ(bytes, 0u) << "nothing is returned by a failed request";
    return ok ? NO_ERROR : error;
}

class DevicesTest : public sim::testing::MachineTest {
protected:
    // Reads the file from disk at each call, so the tests see what was really saved and not what
    // the process remembers. The result is a copy: changing it has no effect until it is saved
    // back.
    sim::IniFile Runtime() const {
        sim::IniFile ini;
        EXPECT_TRUE(ini.Load(machine_.dir() / "runtime.ini"));
        return ini;
    }
};

TEST_F(DevicesTest, OpensOnlyTheNamesOfLoadedDevicesIgnoringCase) {
    // The same name opens further down, so this shows that loading the driver is what makes the
    // device appear.
    EXPECT_EQ(Open("\\\\.\\VelAspi32"), INVALID_HANDLE_VALUE) << "nothing loaded yet";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    struct Case {
        const char* name;
        DWORD error;
    };
    // The near misses sit on every side of the loaded name: one part shorter, one letter longer,
    // with a path behind it, without its first letters, and empty. Only a comparison of the whole
    // name gets them all right.
    const Case cases[] = {
        {"\\\\.\\VelAspi32", NO_ERROR},
        {"\\\\.\\velaspi32", NO_ERROR},
        {"\\\\.\\VELASPI32", NO_ERROR},
        {"\\\\.\\VelAspi", ERROR_FILE_NOT_FOUND},
        {"\\\\.\\VelAspi32x", ERROR_FILE_NOT_FOUND},
        {"\\\\.\\VelAspi32\\x", ERROR_FILE_NOT_FOUND},
        {"\\\\.\\Aspi32", ERROR_FILE_NOT_FOUND},
        {"\\\\.\\", ERROR_FILE_NOT_FOUND},
        {"\\\\.\\C:", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Reset for each row, so that an error left by the row before cannot pass for this one's.
        SetLastError(0xBAD);
        HANDLE h = Open(c.name);
        if (c.error == NO_ERROR) {
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << c.name;
            EXPECT_TRUE(CloseHandle(h)) << c.name;
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name;
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        }
    }
    // "\\.\" names never reach the file system, even where a file of the name exists.
    sim::testing::WriteHostFile(machine_.HostPath("C:\\TEMP\\dev"), "x");
    // The file written above is there to be found, so the error shows the prefix alone decides
    // where the name is looked up.
    EXPECT_EQ(Open("\\\\.\\C:\\TEMP\\dev"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(DevicesTest, SharingBetweenHandlesOfOneDevice) {
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare, error;
    };
    // A second open passes when each handle's access is allowed by the other's share mode. In row
    // 6 the first handle shares reading only and the second wants to write, so it is refused; in
    // row 8 the second is refused because it shares reading only while the first already holds
    // write access.
    const Case cases[] = {
        {kRw, kShareRw, kRw, kShareRw, NO_ERROR},
        {kRw, kShareRw, kRw, 0, ERROR_SHARING_VIOLATION}, // exclusive second
        {kRw, 0, kRw, kShareRw, ERROR_SHARING_VIOLATION}, // exclusive first
        {kRw, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, ERROR_SHARING_VIOLATION},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, kShareRw, NO_ERROR},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareRw, ERROR_SHARING_VIOLATION},
        {GENERIC_READ, kShareRw, GENERIC_READ, FILE_SHARE_READ, NO_ERROR},
        {GENERIC_WRITE, kShareRw, GENERIC_READ, FILE_SHARE_READ, ERROR_SHARING_VIOLATION},
        // Query-only opens (access 0) are not checked either way.
        {kRw, 0, 0, 0, NO_ERROR},
        {0, 0, kRw, 0, NO_ERROR},
        {0, 0, 0, 0, NO_ERROR},
    };
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        HANDLE first = Open("\\\\.\\VelAspi32", c.firstAccess, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE) << "row " << row;
        SetLastError(0xBAD);
        // Spelled in another letter case than the first open, so the sharing check must go by
        // device and not by the text of the name.
        HANDLE second = Open("\\\\.\\velaspi32", c.secondAccess, c.secondShare);
        if (c.error == NO_ERROR) {
            EXPECT_NE(second, INVALID_HANDLE_VALUE) << "row " << row;
            CloseHandle(second);
        } else {
            EXPECT_EQ(second, INVALID_HANDLE_VALUE) << "row " << row;
            EXPECT_EQ(GetLastError(), c.error) << "row " << row;
        }
        // Must come before the repeated open below, which passes only when nothing else holds the
        // device.
        EXPECT_TRUE(CloseHandle(first)) << "row " << row;
        // Once the first handle is closed, the second open succeeds.
        second = Open("\\\\.\\VelAspi32", c.secondAccess, c.secondShare);
        EXPECT_NE(second, INVALID_HANDLE_VALUE) << "row " << row;
        CloseHandle(second);
    }
    // Another device is not affected by an exclusive handle on this one.
    ASSERT_EQ(LoadDriver("Other", "aspi"), static_cast<DWORD>(NO_ERROR));
    // Both handles are exclusive and open at the same time, which works only if sharing is kept
    // for each device separately.
    HANDLE exclusive = Open("\\\\.\\VelAspi32", kRw, 0);
    HANDLE other = Open("\\\\.\\Other", kRw, 0);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(exclusive);
    CloseHandle(other);
}

TEST_F(DevicesTest, CreationDispositions) {
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    struct Case {
        DWORD disposition;
        DWORD error;
    };
    // A device exists already and cannot be created or truncated, so just the two dispositions
    // that accept an existing object succeed. 0 and 6 lie on either side of the valid range 1 to
    // 5.
    const Case cases[] = {
        {OPEN_EXISTING, NO_ERROR},
        {OPEN_ALWAYS, NO_ERROR},
        {CREATE_NEW, ERROR_INVALID_PARAMETER},
        {CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
        {TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {0, ERROR_INVALID_PARAMETER},
        {6, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0xBAD);
        HANDLE h = Open("\\\\.\\VelAspi32", kRw, kShareRw, c.disposition);
        if (c.error == NO_ERROR) {
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << c.disposition;
            CloseHandle(h);
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.disposition;
            EXPECT_EQ(GetLastError(), c.error) << c.disposition;
        }
    }
    // OPEN_ALWAYS would create a file of that name if the path reached the file system; the folder
    // staying empty shows that it did not.
    EXPECT_TRUE(fs::is_empty(machine_.HostPath("C:\\TEMP"))) << "no file was made";
}

TEST_F(DevicesTest, TheAspiModelAnswersNoRequest) {
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    // The refusal must be the same on both kinds of handle: an overlapped one gets the error at
    // once and not ERROR_IO_PENDING.
    for (DWORD flags : {0u, static_cast<DWORD>(FILE_FLAG_OVERLAPPED)}) {
        HANDLE h = Open("\\\\.\\VelAspi32", kRw, kShareRw, OPEN_EXISTING, flags);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Reused for one request per handle. It may go out of scope at the end of the pass because
        // a request that fails at once leaves nothing pending on it.
        OVERLAPPED ov = {};
        EXPECT_EQ(Control(h), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
        EXPECT_EQ(Control(h, &ov), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
        char buffer[8] = {};
        // Starts as a value that cannot be a real count for an 8-byte buffer, so the zero below
        // must have been written by the call.
        DWORD n = 0xDEAD;
        EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
        EXPECT_EQ(n, 0u);
        n = 0xDEAD;
        EXPECT_FALSE(WriteFile(h, buffer, sizeof buffer, &n, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
        EXPECT_EQ(n, 0u);
        // The file calls that have no meaning for a device refuse the handle.
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_TRUE(CloseHandle(h));
        // The first close ended the handle, so the second must find nothing rather than close some
        // other object.
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // A query-only handle may ask for device controls but not read or write.
    HANDLE query = Open("\\\\.\\VelAspi32", 0, 0);
    ASSERT_NE(query, INVALID_HANDLE_VALUE);
    // The code is declared with FILE_ANY_ACCESS, so access 0 is enough for the request to reach
    // the driver, whose own error comes back.
    EXPECT_EQ(Control(query), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    char buffer[4];
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(query, buffer, sizeof buffer, &n, nullptr));
    // The driver would have said ERROR_INVALID_FUNCTION, so this error shows the handle's access
    // is checked before the driver is asked.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Without a count and without an OVERLAPPED there is nowhere to report the result.
    EXPECT_FALSE(DeviceIoControl(query, kAnyCode, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(query);
}

TEST_F(DevicesTest, HandlesOutliveTheirDriverButFailEveryRequest) {
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    // Opened exclusively and kept open across the unload and the second load, so that both its
    // requests and its share mode can be checked afterwards.
    HANDLE old = Open("\\\\.\\VelAspi32", kRw, 0);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    // Another letter case than the load used: services are matched without regard to case here
    // too.
    UnloadDriver("velaspi32");
    // The entry must be gone from the file as well, or a later process would load the driver
    // again.
    EXPECT_FALSE(Runtime().Get("drivers", "VelAspi32"));
    EXPECT_EQ(Open("\\\\.\\VelAspi32"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Control(old), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));

    // Loaded again, the driver makes a new device: the old handle stays dead and its
    // exclusive sharing no longer counts.
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    // Service, model and device name are all the same as before, yet the handle belongs to the
    // device that went with the first load.
    EXPECT_EQ(Control(old), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    char buffer[4];
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(old, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    // An exclusive open would meet a sharing violation if the old handle, still open at this
    // point, were counted against the new device.
    HANDLE fresh = Open("\\\\.\\VelAspi32", kRw, 0);
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    // The driver's own refusal, in contrast to ERROR_DEV_NOT_EXIST on the old handle, shows that
    // the new device is reached.
    EXPECT_EQ(Control(fresh), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_TRUE(CloseHandle(old));
    EXPECT_TRUE(CloseHandle(fresh));

    UnloadDriver("NeverLoaded"); // nothing happens
    // Unloading an unknown service must leave the other entries alone.
    EXPECT_EQ(Runtime().Get("drivers", "VelAspi32"), "aspi");
}

TEST_F(DevicesTest, DeviceIoControlOnOtherHandles) {
    HANDLE file = CreateFileA("C:\\TEMP\\a.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A live file handle is valid but has no such control, which gives a different error from the
    // values below that are no file handle at all.
    EXPECT_EQ(Control(file), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    // Closed on purpose before the loop below, where the same value stands for a handle that was
    // valid once.
    EXPECT_TRUE(CloseHandle(file));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("C:\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // Covers a closed file, a search handle, a registry key, the two usual "no handle" values and
    // a number not handed out by any call here. Control also checks for each that the byte count
    // was set to zero.
    for (HANDLE h : {file, search, reinterpret_cast<HANDLE>(key), INVALID_HANDLE_VALUE,
                     static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(0x12344)})
        EXPECT_EQ(Control(h), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
    FindClose(search);
    RegCloseKey(key);
}

TEST_F(DevicesTest, StateIsKeptInRuntimeIniForLaterProcesses) {
    ASSERT_EQ(LoadDriver("VelAspi32", "ASPI"), static_cast<DWORD>(NO_ERROR));
    // The load asked for "ASPI", but the file keeps the model's own spelling.
    EXPECT_EQ(Runtime().Get("drivers", "VelAspi32"), "aspi");
    // Plays the part of a later process: what is listed after this has to come from the machine
    // folder.
    machine_.Reattach();
    const auto listed = sim::devices::ListDevices();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "VelAspi32");
    EXPECT_EQ(listed[0].service, "VelAspi32");
    EXPECT_EQ(listed[0].model, "aspi");
    HANDLE h = Open("\\\\.\\VELASPI32");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    // Another process stops the driver: this process's handle fails from then on.
    sim::IniFile ini = Runtime();
    // Edits the file directly instead of calling UnloadDriver, so this process gets no notice
    // other than the changed file.
    ASSERT_TRUE(ini.Remove("drivers", "VelAspi32"));
    ASSERT_TRUE(ini.Save(machine_.dir() / "runtime.ini"));
    // The handle was good a moment ago. The request has to compare the loaded drivers with the
    // file to notice the change.
    EXPECT_EQ(Control(h), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    EXPECT_TRUE(sim::devices::ListDevices().empty());
    EXPECT_TRUE(CloseHandle(h));

    // A restart empties runtime.ini, and the devices go with it.
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    sim::Restart(machine_.dir());
    machine_.Reattach();
    EXPECT_TRUE(sim::devices::ListDevices().empty());
}

TEST_F(DevicesTest, WhatLoadDriverRefuses) {
    EXPECT_TRUE(sim::devices::IsModel("Aspi"));
    EXPECT_FALSE(sim::devices::IsModel("scsi"));
    struct Case {
        const char* service;
        const char* model;
        DWORD error;
    };
    // An empty model name counts as unknown, like "nosuchmodel". The bad service names would each
    // damage an ini file as a key: "a=b" would be split at the wrong place, the line break would
    // begin a [services] section, and ";x" and "[x]" would read as a comment and a section
    // heading.
    const Case cases[] = {
        {"VelAspi32", "nosuchmodel", ERROR_BAD_EXE_FORMAT},
        {"VelAspi32", "", ERROR_BAD_EXE_FORMAT},
        {"", "aspi", ERROR_INVALID_NAME},
        {"a=b", "aspi", ERROR_INVALID_NAME},
        {"a\r\n[services]", "aspi", ERROR_INVALID_NAME},
        {";x", "aspi", ERROR_INVALID_NAME},
        {"[x]", "aspi", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadDriver(c.service, c.model), c.error) << c.service << "/" << c.model;
    // Not even an empty section may be left behind by a refused load.
    EXPECT_FALSE(Runtime().HasSection("drivers"));
    EXPECT_TRUE(sim::devices::ListDevices().empty());

    // Loading a loaded driver again replaces nothing: its handles stay good.
    ASSERT_EQ(LoadDriver("VelAspi32", "aspi"), static_cast<DWORD>(NO_ERROR));
    HANDLE h = Open("\\\\.\\VelAspi32");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Service and model both differ in letter case from the first load and still count as the same
    // pair.
    EXPECT_EQ(LoadDriver("VELASPI32", "Aspi"), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(Control(h), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    // A second entry would mean that VELASPI32 had been stored beside VelAspi32.
    EXPECT_EQ(Runtime().Entries("drivers").size(), 1u);
    CloseHandle(h);
}

// A driver of the test's own, to see how the answers of a model reach the caller. Its
// devices are SERVICEDev and SERVICEDev2. Code 1 copies its input to its output, code 2
// claims more bytes than the output holds, code 3 stays pending when it may, code 4 tells
// which device was asked; reads fill the buffer with 'r', writes take everything.
class TestDriver : public sim::devices::Driver {
public:
    // For the service "Echo" the devices are "EchoDev" and "EchoDev2", so device and service names
    // differ, unlike in the built-in models.
    explicit TestDriver(const std::string& service) : device_(service + "Dev") {}
    std::vector<std::string> Devices() const override { return {device_, device_ + "2"}; }
    sim::devices::IoAnswer Request(const std::string& device,
                                   const sim::devices::IoRequest& r) override {
        using sim::devices::IoAnswer;
        using Kind = sim::devices::IoRequest::Kind;
        if (r.kind == Kind::Read) {
            std::memset(r.out, 'r', r.outSize);
            return IoAnswer::Done(r.outSize);
        }
        if (r.kind == Kind::Write)
            return IoAnswer::Done(r.inSize);
        switch (r.code) {
        case 1: {
            // With the 4 bytes in and 16 bytes out used below, 4 are copied and reported.
            const DWORD n = std::min(r.inSize, r.outSize);
            std::memcpy(r.out, r.in, n);
            return IoAnswer::Done(n);
        }
        case 2:
            // Deliberately more than the 16-byte buffer below holds; the caller must see 16.
            return IoAnswer::Done(1000);
        case 3:
            // Resume is not overridden and its default answer is Pending, so such a request does
            // not finish.
            return r.overlapped ? IoAnswer::Pending() : IoAnswer::Failed(ERROR_BUSY);
        case 4:
            // An exact comparison. The test opens "echodev" and still expects success, so the name
            // passed in must be the driver's spelling and not the one the program used.
            return device == device_ ? IoAnswer::Done(0) : IoAnswer::Failed(ERROR_NOT_READY);
        default:
            return Driver::Request(device, r);
        }
    }

private:
    std::string device_;
};

std::unique_ptr<sim::devices::Driver> MakeTestDriver(const std::string& service) {
    return std::make_unique<TestDriver>(service);
}

void RegisterTestModel() {
    // Registered models last as long as the process, and a second registration under the same name
    // is refused. The static makes the call happen once however often this function runs.
    static const bool registered = sim::devices::RegisterModel({"test-echo", MakeTestDriver});
    ASSERT_TRUE(registered);
    // Both refusals matter: a name added at run time and a built-in one are equally taken, the
    // first in any letter case.
    EXPECT_FALSE(sim::devices::RegisterModel({"TEST-ECHO", MakeTestDriver}));
    EXPECT_FALSE(sim::devices::RegisterModel({"aspi", MakeTestDriver}));
}

TEST_F(DevicesTest, AModelsAnswersReachTheCaller) {
    RegisterTestModel();
    ASSERT_EQ(LoadDriver("Echo", "Test-Echo"), static_cast<DWORD>(NO_ERROR));
    // Three handles are open together: two on EchoDev that differ only in the overlapped flag, and
    // one on EchoDev2. All share reading and writing, so they do not block one another.
    HANDLE sync = Open("\\\\.\\echodev");
    HANDLE async = Open("\\\\.\\ECHODEV", kRw, kShareRw, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    HANDLE second = Open("\\\\.\\EchoDev2");
    ASSERT_NE(sync, INVALID_HANDLE_VALUE);
    ASSERT_NE(async, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    struct Case {
        HANDLE h;
        DWORD code;
        bool withOverlapped;
        DWORD error;
        DWORD bytes;
        ULONG_PTR internal; // OVERLAPPED.Internal afterwards
    };
    // 0x5EED in the last column means the OVERLAPPED was left as it was, which is the rule for a
    // request that fails at once; 0x103 is STATUS_PENDING. Code 3 shows that both are needed for a
    // pending answer, since the synchronous handle gets ERROR_BUSY even with an OVERLAPPED. In
    // rows without one the last column is not checked.
    const Case cases[] = {
        {sync, 1, false, NO_ERROR, 4, 0},
        {sync, 1, true, NO_ERROR, 4, 0},
        {async, 1, true, NO_ERROR, 4, 0},
        {sync, 2, false, NO_ERROR, 16, 0}, // never more than the output holds
        {sync, 3, false, ERROR_BUSY, 0, 0x5EED},
        {sync, 3, true, ERROR_BUSY, 0, 0x5EED}, // not an overlapped handle
        {async, 3, true, ERROR_IO_PENDING, 0, 0x103},
        {sync, 4, false, NO_ERROR, 0, 0},
        {second, 4, false, ERROR_NOT_READY, 0, 0x5EED},
        {sync, 9, false, ERROR_INVALID_FUNCTION, 0, 0x5EED},
    };
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        const char in[4] = {'a', 'b', 'c', 'd'};
        char out[16] = {};
        DWORD bytes = 0xDEAD;
        OVERLAPPED ov = {};
        // A mark that differs from both 0 and STATUS_PENDING, so a field the call did not write
        // can be told from one it did.
        ov.Internal = 0x5EED;
        ov.InternalHigh = 0x5EED;
        SetLastError(0xBAD);
        const BOOL ok = DeviceIoControl(c.h, c.code, const_cast<char*>(in), sizeof in, out,
                                        sizeof out, &bytes, c.withOverlapped ? &ov : nullptr);
        // Evaluated first, before another check can disturb the last error.
        EXPECT_EQ(ok ? NO_ERROR : GetLastError(), c.error) << "row " << row;
        EXPECT_EQ(bytes, c.bytes) << "row " << row;
        if (c.withOverlapped) {
            EXPECT_EQ(ov.Internal, c.internal) << "row " << row;
            // InternalHigh is compared for finished requests only; for the others the table says
            // nothing about it.
            if (c.error == NO_ERROR) {
                EXPECT_EQ(ov.InternalHigh, c.bytes) << "row " << row;
            }
        }
        if (c.code == 1 && ok) {
            EXPECT_EQ(std::string(out, 4), "abcd") << "row " << row;
        }
    }
    char buffer[8] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(sync, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, sizeof buffer);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "rrrrrrrr");
    // Fewer bytes than the buffer has, so the count must come from the request and not from the
    // buffer.
    ASSERT_TRUE(WriteFile(sync, buffer, 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    // A missing buffer with a size is refused before the model sees it.
    EXPECT_FALSE(DeviceIoControl(sync, 1, nullptr, 4, buffer, sizeof buffer, &n, nullptr));
    // Code 1 would otherwise copy 4 bytes from a null pointer, so the refusal has to come before
    // the driver runs.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOACCESS));
    for (HANDLE h : {sync, async, second})
        CloseHandle(h);

    // Loaded drivers cannot be replaced, nor their device names taken.
    EXPECT_EQ(LoadDriver("echo", "aspi"), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
    // An aspi driver names its device after its service, so this load would need EchoDev2, which
    // the Echo driver already created.
    EXPECT_EQ(LoadDriver("EchoDev2", "aspi"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Runtime().Get("drivers", "Echo"), "test-echo");
    // The load that failed over the device name must not leave an entry, or a later process would
    // try it again.
    EXPECT_FALSE(Runtime().Get("drivers", "EchoDev2"));
    // Two devices from a single loaded driver: the list counts devices, not services.
    EXPECT_EQ(sim::devices::ListDevices().size(), 2u);
}

// A machine made from a template with the ASPI layer.
class TemplateMachine {
public:
    explicit TemplateMachine(sim::Template base) {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Within one process the name repeats, so only one such machine can exist at a time.
        dir_ = fs::temp_directory_path() / ("wnsetup-devices-" + std::to_string(::getpid()));
        sim::CreateOptions o;
        o.base = base;
        o.withAspi = true;
        o.force = true;
        sim::CreateMachine(dir_, o);
        sim::Attach(dir_);
    }
    ~TemplateMachine() {
        // Detach first, so the simulator is no longer attached to the folder when it is deleted.
        sim::Detach();
        fs::remove_all(dir_);
    }

private:
    fs::path dir_;
};

TEST(DevicesTemplateTest, TheAspiLayerHasItsDeviceOnNt) {
    struct Case {
        sim::Template base;
        bool device;
    };
    // The ASPI layer is asked for on each template, but only the two NT ones get a kernel device
    // from it; on Win95 neither the list nor the name shows one.
    for (const Case c : {Case{sim::Template::Nt4, true}, Case{sim::Template::Nt351, true},
                         Case{sim::Template::Win95, false}}) {
        // Lives for one pass, so the machine is detached and its folder removed before the next
        // template uses the same path.
        TemplateMachine m(c.base);
        const auto listed = sim::devices::ListDevices();
        // Opened in lower case while the device is listed as "Aspi32".
        HANDLE h = Open("\\\\.\\aspi32");
        if (c.device) {
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].name, "Aspi32");
            EXPECT_EQ(listed[0].service, "Aspi32");
            EXPECT_EQ(listed[0].model, "aspi");
            EXPECT_NE(h, INVALID_HANDLE_VALUE);
            CloseHandle(h);
        } else {
            EXPECT_TRUE(listed.empty());
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        }
    }
}

TEST(DevicesNtsimTest, ShowDevices) {
    // A folder of its own, because the machine is made by a separate program and this process does
    // not attach to it.
    const fs::path dir =
        fs::temp_directory_path() / ("wnsetup-devices-ntsim-" + std::to_string(::getpid()));
    struct Case {
        const char* options;
        const char* shown;
    };
    const Case cases[] = {
        {"", "(no devices)\n"},
        {"--with-aspi", "\\\\.\\Aspi32  service Aspi32, model aspi\n"},
    };
    for (const Case& c : cases) {
        // Creating and showing are two runs of ntsim, so the device in the second row can be known
        // to the second run only through the folder.
        const auto made =
            sim::testing::RunBuiltProgram("ntsim", "new " + dir.string() + " --force " + c.options);
        ASSERT_EQ(made.status, 0) << made.output;
        const auto shown =
            sim::testing::RunBuiltProgram("ntsim", "show " + dir.string() + " devices");
        EXPECT_EQ(shown.status, 0) << shown.output;
        // Compares the whole output, so any change to the wording or spacing of the listing shows
        // up here.
        EXPECT_EQ(shown.output, c.shown);
    }
    fs::remove_all(dir);
}

// ---- The controller-check driver ------------------------------------------------------------

using sim::devices::kPciQueryCode;
using sim::devices::kPciQuerySize;

// Differs from 0, from 1 and from each forced value used below, so a found byte that still holds
// it was not written.
constexpr BYTE kFill = 0xAB; // what the record holds where the caller set nothing

// A controller query record in a buffer of exactly its size, so that a read or write
// beyond it is caught by the address sanitizer.
std::vector<BYTE> Record(BYTE count, const std::vector<std::pair<DWORD, DWORD>>& pairs) {
    // The count is stored as given and need not match the number of pairs, which lets a test claim
    // more or fewer than it lists. At most 10 pairs may be passed: an eleventh would put its
    // vendor id over the first device id and its device id over the found byte.
    std::vector<BYTE> r(kPciQuerySize, kFill);
    r[sim::devices::kPciCountOffset] = count;
    for (std::size_t i = 0; i < pairs.size(); i++) {
        std::memcpy(&r[sim::devices::kPciVendorOffset + 4 * i], &pairs[i].first, 4);
        std::memcpy(&r[sim::devices::kPciDeviceOffset + 4 * i], &pairs[i].second, 4);
    }
    return r;
}

// Each test starts with the pcicheck driver loaded for VelPciCheck. SetPci changes what the driver
// sees, OpenCheck and Query make the request, and Found reads the outcome from the record.
class PciCheckTest : public DevicesTest {
protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running, so the tests can rely on the
        // device being there.
        ASSERT_EQ(LoadDriver("VelPciCheck", "pcicheck"), static_cast<DWORD>(NO_ERROR));
    }
    // Sets [pci] (a key given as nullptr is removed) and attaches again.
    void SetPci(const char* devices, const char* complete = nullptr, const char* found = nullptr) {
        sim::testing::EditMachineIni(machine_, [&](sim::IniFile& ini) {
            const std::pair<const char*, const char*> keys[] = {
                {"devices", devices}, {"complete", complete}, {"found", found}};
            for (const auto& [key, value] : keys) {
                // An empty string and nullptr are different cases: "" writes the key with no
                // value, while nullptr takes the key out, so settings of an earlier call do not
                // linger.
                if (value)
                    ini.Set("pci", key, value);
                else
                    ini.Remove("pci", key);
            }
        });
    }
    static HANDLE OpenCheck(DWORD flags) {
        // Access 0 is enough because the control code needs no access right, and such an open is
        // exempt from the sharing checks.
        return Open("\\\\.\\VelPciCheck", 0, 0, OPEN_EXISTING, flags);
    }
    // The query as the setup program makes it: the record's address with length 4.
    static BOOL Query(HANDLE h, std::vector<BYTE>& record, DWORD* bytes, LPOVERLAPPED ov) {
        // The same record serves as input and output. The driver answers with 88 bytes, but the
        // stated output length of 4 limits what the caller is told.
        return DeviceIoControl(h, kPciQueryCode, record.data(), 4, record.data(), 4, bytes, ov);
    }
    static BYTE Found(const std::vector<BYTE>& record) {
        return record[sim::devices::kPciFoundOffset];
    }
};

TEST_F(PciCheckTest, TheControlCodeIsTheControllerQuery) {
    // Builds the code from its parts: 0x22 shifted left by 16, plus 0xA00 shifted left by 2, plus
    // 3 for METHOD_NEITHER gives 0x222803, which is 2238467.
    EXPECT_EQ(kPciQueryCode,
              static_cast<DWORD>(CTL_CODE(0x22, 0xA00, METHOD_NEITHER, FILE_ANY_ACCESS)));
}

// The found byte, from the pairs present and the first count pairs of the record. The
// record is read through its address whatever lengths the caller gives.
TEST_F(PciCheckTest, FoundWhenOneOfTheFirstCountPairsIsPresent) {
    struct Case {
        const char* name;
        const char* devices;
        const char* found; // forced, or nullptr
        BYTE count;
        std::vector<std::pair<DWORD, DWORD>> pairs;
        BYTE expected;
    };
    // Most rows change one thing against the first. In "bad pairs" the entries fail for different
    // reasons: "90048178" has no colon, "zz" is not hex, and "0001:2", the text after the first
    // colon of its entry, is longer than four digits. The good pair behind them must still be
    // read.
    const Case cases[] = {
        {"present", "9004:8178", nullptr, 1, {{0x9004, 0x8178}}, 1},
        {"no controllers", "", nullptr, 1, {{0x9004, 0x8178}}, 0},
        {"second of two present",
         "9004:8178, 1000:0001",
         nullptr,
         2,
         {{0x1234, 0x5678}, {0x1000, 0x0001}},
         1},
        {"hex letters in either case", "a0B1:C2d3", nullptr, 1, {{0xA0B1, 0xC2D3}}, 1},
        {"vendor and device of different pairs",
         "9004:0001",
         nullptr,
         2,
         {{0x9004, 0x8178}, {0x1000, 0x0001}},
         0},
        {"vendor and device swapped", "8178:9004", nullptr, 1, {{0x9004, 0x8178}}, 0},
        {"pair beyond the count", "1000:0001", nullptr, 1, {{0x9004, 0x8178}, {0x1000, 0x0001}}, 0},
        {"count zero", "9004:8178", nullptr, 0, {{0x9004, 0x8178}}, 0},
        {"tenth pair",
         "1000:000a",
         nullptr,
         10,
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {0x1000, 0xA}},
         1},
        // Read as an eleventh pair, the first device id and the found byte with the bytes
        // after it (zero in this row) would make the present pair 2222:00AB: more than 10
        // counts as 10.
        {"count above ten",
         "2222:00ab",
         nullptr,
         200,
         {{1, 0x2222}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}},
         0},
        {"bad pairs are left out",
         "90048178,zz:1,1000:0001:2,9004:8178",
         nullptr,
         1,
         {{0x9004, 0x8178}},
         1},
        {"forced 2", "9004:8178", "2", 1, {{0x9004, 0x8178}}, 2},
        {"forced 255", "", "255", 1, {{0x9004, 0x8178}}, 255},
        {"forced 0 although present", "9004:8178", "0", 1, {{0x9004, 0x8178}}, 0},
        {"forced in hex", "", "0x10", 1, {{0x9004, 0x8178}}, 16},
        {"a bad forced value forces nothing", "9004:8178", "256", 1, {{0x9004, 0x8178}}, 1},
    };
    for (const Case& c : cases) {
        // The driver reads its settings at each request, so the one loaded in SetUp serves every
        // row.
        SetPci(c.devices, "now", c.found);
        HANDLE h = OpenCheck(0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
        // Builds a new record for each of the two queries below, so the second cannot pass on a
        // found byte left by the first.
        const auto make = [&c] {
            std::vector<BYTE> r = Record(c.count, c.pairs);
            // Bytes 85 to 87 would otherwise hold 0xAB, and an eleventh device id read at 84 would
            // be 0xABABABAB, which no four-digit id can match. With zeros there it would be 0xAB,
            // so reading too far would turn this row's result into 1.
            if (c.count > 10)
                std::fill(r.begin() + sim::devices::kPciFoundOffset + 1, r.end(), 0);
            return r;
        };
        std::vector<BYTE> record = make();
        const std::vector<BYTE> before = record;
        DWORD bytes = 0xDEAD;
        ASSERT_TRUE(Query(h, record, &bytes, nullptr)) << c.name << ": " << GetLastError();
        EXPECT_EQ(Found(record), c.expected) << c.name;
        EXPECT_EQ(bytes, 4u) << c.name << ": never more than the stated output length";
        // Puts the one byte that may change back to its old value, so that comparing the whole
        // record covers all the others.
        record[sim::devices::kPciFoundOffset] = before[sim::devices::kPciFoundOffset];
        EXPECT_EQ(record, before) << c.name << ": nothing but the found byte is written";
        // The stated lengths do not matter: none at all reads the same record.
        record = make();
        ASSERT_TRUE(
            DeviceIoControl(h, kPciQueryCode, record.data(), 0, nullptr, 0, &bytes, nullptr));
        EXPECT_EQ(Found(record), c.expected) << c.name;
        // The driver still reports 88 bytes, cut down to an output length of 0, while the record
        // is filled in all the same.
        EXPECT_EQ(bytes, 0u) << c.name;
        CloseHandle(h);
    }
}

TEST_F(PciCheckTest, WhatTheDriverRefuses) {
    // Leaves out complete and found, so a request the driver accepted would finish at once and
    // write 1 into the record.
    SetPci("9004:8178");
    HANDLE h = OpenCheck(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<BYTE> record = Record(1, {{0x9004, 0x8178}});
    DWORD bytes = 0;
    // Another code, on the same record.
    EXPECT_FALSE(
        DeviceIoControl(h, kPciQueryCode + 4, record.data(), 4, record.data(), 4, &bytes, nullptr));
    // Adding 4 raises the function number by one and keeps the transfer method, so the driver is
    // refusing the code and not the way the buffer is passed.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    // The configured controller matches this record, so an untouched fill byte shows the driver
    // did not look at it.
    EXPECT_EQ(Found(record), kFill);
    // No record at all, with or without a length.
    for (DWORD length : {0u, 4u}) {
        EXPECT_FALSE(
            DeviceIoControl(h, kPciQueryCode, nullptr, length, nullptr, 0, &bytes, nullptr));
        // With length 0 there is no stated size to object to, so the driver's own check for NULL
        // must give this error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOACCESS)) << length;
    }
    // An OVERLAPPED whose event is no event.
    OVERLAPPED ov = {};
    ov.hEvent = reinterpret_cast<HANDLE>(0x12344);
    EXPECT_FALSE(Query(h, record, &bytes, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The event is checked before the request is made: the driver would have answered at once and
    // written 1.
    EXPECT_EQ(Found(record), kFill);
    CloseHandle(h);
    // Reads and writes mean nothing to the driver.
    h = Open("\\\\.\\VelPciCheck", kRw, 0, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The bad event has to go, or the calls below could fail because of it and not because of the
    // driver.
    ov.hEvent = nullptr;
    char buffer[8];
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &bytes, &ov));
    // Comes back at once although the handle is overlapped, since a refusal is a final answer and
    // not a pending one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_FALSE(WriteFile(h, buffer, sizeof buffer, &bytes, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    CloseHandle(h);
}

// complete=now, later and never on an overlapped handle, with an event as the setup
// program waits for it.
TEST_F(PciCheckTest, CompletionNowLaterOrNeverOnAnOverlappedHandle) {
    struct Case {
        const char* complete;
        bool pending; // the call answers ERROR_IO_PENDING
        bool completesOnWait;
    };
    // Letter case does not matter, and both an absent key and an unknown word behave as now. Only
    // "never" is pending and stays so after a wait, which is why two separate flags are needed.
    const Case cases[] = {
        {"now", false, false},   {nullptr, false, false}, // no key: now
        {"bogus", false, false},                          // counts as now
        {"later", true, true},   {"LATER", true, true},   {"never", true, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.complete ? c.complete : "(none)";
        SetPci("9004:8178", c.complete);
        HANDLE h = OpenCheck(FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        // Starts signalled so that the reset matters: without it the wait in the "never" row would
        // succeed on the old signal instead of timing out.
        HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr); // reset by the call
        OVERLAPPED ov = {};
        ov.hEvent = event;
        std::vector<BYTE> record = Record(1, {{0x9004, 0x8178}});
        DWORD bytes = 0xDEAD;
        SetLastError(0xBAD);
        const BOOL ok = Query(h, record, &bytes, &ov);
        if (!c.pending) {
            EXPECT_TRUE(ok) << name;
            EXPECT_EQ(Found(record), 1) << name;
            EXPECT_EQ(ov.Internal, 0u) << name;
            EXPECT_EQ(ov.InternalHigh, 4u) << name;
            // A time-out of 0 only looks at the event, so it must have been signalled before the
            // call returned.
            EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0))
                << name << ": a completed request signals its event";
        } else {
            EXPECT_FALSE(ok) << name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << name;
            EXPECT_EQ(ov.Internal, sim::devices::kStatusPending) << name;
            EXPECT_EQ(Found(record), kFill) << name << ": nothing is answered yet";
            DWORD got = 0;
            // Without waiting, this only reports the state and does not let the driver finish the
            // request, so "later" is still incomplete here.
            EXPECT_FALSE(GetOverlappedResult(h, &ov, &got, FALSE)) << name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE)) << name;
            // The wait lets the request complete, or times out at once.
            EXPECT_EQ(WaitForSingleObject(event, 5000),
                      c.completesOnWait ? WAIT_OBJECT_0 : WAIT_TIMEOUT)
                << name;
            if (c.completesOnWait) {
                EXPECT_EQ(Found(record), 1) << name;
                // The wait on the event has already completed the request, so the result is there
                // without waiting again.
                EXPECT_TRUE(GetOverlappedResult(h, &ov, &got, FALSE)) << name;
                EXPECT_EQ(got, 4u) << name;
            } else {
                // The driver was offered the request again during the wait and kept it pending, so
                // neither the record nor the OVERLAPPED may have changed.
                EXPECT_EQ(Found(record), kFill) << name;
                EXPECT_EQ(ov.Internal, sim::devices::kStatusPending) << name;
            }
        }
        CloseHandle(event);
        CloseHandle(h);
    }
}

// A pending request also completes when GetOverlappedResult waits, with or without an
// event; it is judged by what the machine says when it completes.
TEST_F(PciCheckTest, LaterCompletesInGetOverlappedResult) {
    // With no controller listed the answer is 0, which still differs from the fill byte, so the
    // check below can tell an answered record from an untouched one.
    SetPci("", "later");
    HANDLE h = OpenCheck(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    for (bool withEvent : {true, false}) {
        // An auto-reset event this time: one successful wait clears it, which the check at the end
        // of the pass relies on.
        HANDLE event = withEvent ? CreateEventA(nullptr, FALSE, FALSE, nullptr) : nullptr;
        OVERLAPPED ov = {};
        ov.hEvent = event;
        std::vector<BYTE> record = Record(1, {{0x9004, 0x8178}});
        DWORD bytes = 0;
        ASSERT_FALSE(Query(h, record, &bytes, &ov));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
        DWORD got = 0;
        // The last argument asks it to wait, and that wait is what gives the driver the chance to
        // complete the request, even when there is no event to signal.
        EXPECT_TRUE(GetOverlappedResult(h, &ov, &got, TRUE)) << withEvent;
        EXPECT_EQ(got, 4u);
        EXPECT_EQ(Found(record), 0) << "no controller present";
        if (event) {
            EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT))
                << "GetOverlappedResult's wait took the auto-reset signal";
            CloseHandle(event);
        }
    }
    CloseHandle(h);
}

// On a handle opened without FILE_FLAG_OVERLAPPED the request completes in the call.
TEST_F(PciCheckTest, LaterCompletesInTheCallOnASynchronousHandle) {
    SetPci("9004:8178", "later");
    HANDLE h = OpenCheck(0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov = {};
    ov.hEvent = event;
    // Passing an OVERLAPPED does not make the request overlapped when the handle is synchronous,
    // so both passes must finish inside the call.
    for (LPOVERLAPPED o : {static_cast<LPOVERLAPPED>(nullptr), &ov}) {
        std::vector<BYTE> record = Record(1, {{0x9004, 0x8178}});
        DWORD bytes = 0;
        EXPECT_TRUE(Query(h, record, &bytes, o));
        EXPECT_EQ(Found(record), 1);
    }
    // Only the second pass passes the event, and the request that completed in the call must have
    // signalled it.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(event);
    CloseHandle(h);
}

// A pending request goes with its handle, and one whose driver stopped stays pending.
TEST_F(PciCheckTest, PendingRequestsOfClosedHandlesOrStoppedDriversNeverComplete) {
    SetPci("9004:8178", "later");
    // The first pass closes the handle with the driver still loaded; the second stops the driver
    // with the handle still open.
    for (bool stop : {false, true}) {
        HANDLE h = OpenCheck(FILE_FLAG_OVERLAPPED);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        OVERLAPPED ov = {};
        ov.hEvent = event;
        std::vector<BYTE> record = Record(1, {{0x9004, 0x8178}});
        DWORD bytes = 0;
        ASSERT_FALSE(Query(h, record, &bytes, &ov));
        if (stop)
            UnloadDriver("VelPciCheck");
        else
            CloseHandle(h);
        // A wait would complete a "later" request that was still attached to its driver, so the
        // time-out shows it is no longer offered. The zero time-out keeps the test quick.
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << stop;
        EXPECT_EQ(Found(record), kFill) << stop;
        // The OVERLAPPED keeps its pending status: nothing writes to it once the handle or the
        // driver is gone.
        EXPECT_EQ(ov.Internal, sim::devices::kStatusPending) << stop;
        // In this pass the handle is still open and the driver is gone, so one is closed and the
        // other loaded again as SetUp left it.
        if (stop) {
            CloseHandle(h);
            ASSERT_EQ(LoadDriver("VelPciCheck", "pcicheck"), static_cast<DWORD>(NO_ERROR));
        }
        CloseHandle(event);
    }
}

using PciCheckDeathTest = PciCheckTest;

// The children of the death tests share this test's machine folder, which the parent
// removes.
TEST_F(PciCheckDeathTest, WaitingForARequestThatNeverCompletesStopsTheProgram) {
    // In this style the child is forked from the running test, so it has the attached machine, the
    // open handles and the pending request that the waits below need.
    GTEST_FLAG_SET(death_test_style, "fast");
    SetPci("9004:8178", "never");
    HANDLE h = OpenCheck(FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov = {};
    ov.hEvent = event;
    std::vector<BYTE> record = Record(1, {{0x9004, 0x8178}});
    DWORD bytes = 0;
    // Made in the parent, before the fork, so the child already finds the request outstanding.
    ASSERT_FALSE(Query(h, record, &bytes, &ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // The event can be signalled only by a request that "never" keeps pending, so an endless wait
    // cannot end. The child must stop with exit code 3 and name both the event and the request on
    // standard error.
    EXPECT_EXIT(
        WaitForSingleObject(event, INFINITE), ::testing::ExitedWithCode(3),
        R"re(waits without a time-out.*waiting for: WaitForSingleObject on a manual-reset )re"
        R"re(event \(handle 0x[0-9A-F]+\) that is not signalled; the device requests )re"
        R"re(that would signal it stay pending:.*    \\\\\.\\VelPciCheck: )re"
        R"re(DeviceIoControl code 2238467 \(0x00222803\))re");
    // A synchronous caller waits inside the call.
    HANDLE sync = OpenCheck(0);
    ASSERT_NE(sync, INVALID_HANDLE_VALUE);
    // The driver answers Pending and, offered the request again at once, Pending once more. There
    // is no later wait that could complete it, so the program ends inside DeviceIoControl.
    EXPECT_EXIT(Query(sync, record, &bytes, nullptr), ::testing::ExitedWithCode(3),
                R"re(a synchronous request that its driver does not complete: )re"
                R"re(\\\\\.\\VelPciCheck: DeviceIoControl code 2238467)re");
    // The child's exit does not touch the parent's handles, so they are closed here.
    CloseHandle(sync);
    CloseHandle(event);
    CloseHandle(h);
}

TEST(PciTemplateTest, NtMachinesHaveNoControllersAndAnswerAtOnce) {
    struct Case {
        sim::Template base;
        std::optional<std::string> devices;
        std::optional<std::string> complete;
    };
    // The NT templates write both keys out, with an empty device list, while Win95 has the section
    // without them. Comparing optionals keeps an empty value apart from an absent key.
    const Case cases[] = {
        {sim::Template::Nt4, "", "now"},
        {sim::Template::Nt351, "", "now"},
        {sim::Template::Win95, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        sim::testing::ScopedMachine m(c.base);
        sim::IniFile ini;
        // Reads the file itself and not the driver's view of it, since the driver treats an absent
        // key like its default and would hide the difference.
        ASSERT_TRUE(ini.Load(m.dir() / "machine.ini"));
        EXPECT_TRUE(ini.HasSection("pci"));
        EXPECT_EQ(ini.Get("pci", "devices"), c.devices);
        EXPECT_EQ(ini.Get("pci", "complete"), c.complete);
        // No template forces the found byte, so a new machine answers from its device list.
        EXPECT_EQ(ini.Get("pci", "found"), std::nullopt);
    }
}

} // namespace
