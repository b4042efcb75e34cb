// The kernel drivers VeAspi32.sys and VPciChk.sys in a real driver host: registered as
// kernel-driver services, started, opened as \\.\SERVICE, asked, stopped and removed, as
// the setup program does it.
#include "aspi/conditions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPoison = 0xdeadbeef;

// The folder of the build's images: <build>\bin, beside <build>\tests where this runs.
std::string BuildBinDir() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    dir.erase(dir.find_last_of('\\'));
    dir.erase(dir.find_last_of('\\') + 1);
    return dir + "bin\\";
}

std::string DriversDir() {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\drivers\\";
}

// A kernel-driver service for one image, removed again at the end; Devices, when given,
// is written to the service key's Parameters before the start.
class DriverService {
public:
    DriverService(const std::string& service, const std::string& image, const char* devices) {
        const std::string target = DriversDir() + image;
        EXPECT_TRUE(CopyFileA((BuildBinDir() + image).c_str(), target.c_str(), FALSE))
            << image << " error " << GetLastError();
        manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        EXPECT_NE(manager_, nullptr) << GetLastError();
        // Wine's driver host wants the image under \SystemRoot, not a relative path.
        const std::string imagePath = "\\SystemRoot\\system32\\drivers\\" + image;
        service_ = CreateServiceA(manager_, service.c_str(), service.c_str(), SERVICE_ALL_ACCESS,
                                  SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                  imagePath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(service_, nullptr) << service << " error " << GetLastError();
        if (devices) {
            const std::string key =
                "SYSTEM\\CurrentControlSet\\Services\\" + service + "\\Parameters";
            HKEY h = nullptr;
            EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &h), ERROR_SUCCESS);
            EXPECT_EQ(RegSetValueExA(h, "Devices", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(devices),
                                     static_cast<DWORD>(std::strlen(devices) + 1)),
                      ERROR_SUCCESS);
            RegCloseKey(h);
        }
        started_ = service_ && StartServiceA(service_, 0, nullptr);
        EXPECT_TRUE(started_) << service << " error " << GetLastError();
    }
    ~DriverService() {
        SERVICE_STATUS status{};
        if (started_) {
            EXPECT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &status)) << GetLastError();
        }
        if (service_) {
            EXPECT_TRUE(DeleteService(service_)) << GetLastError();
            CloseServiceHandle(service_);
        }
        if (manager_)
            CloseServiceHandle(manager_);
    }
    DriverService(const DriverService&) = delete;
    DriverService& operator=(const DriverService&) = delete;

    bool started() const { return started_; }

private:
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
    bool started_ = false;
};

HANDLE OpenDevice(const std::string& name) {
    return CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

CONTROLLER_QUERY Query(std::initializer_list<CONTROLLER_ID> pairs, BYTE count) {
    CONTROLLER_QUERY q;
    std::memset(&q, 0, sizeof q);
    int i = 0;
    for (const CONTROLLER_ID& id : pairs) {
        q.dwVendorId[i] = id.dwVendorId;
        q.dwDeviceId[i] = id.dwDeviceId;
        i++;
    }
    q.nCount = count;
    q.bFound = 0x5A; // must be overwritten
    return q;
}

struct QueryCase {
    int row;
    const char* devices; // Parameters\Devices; nullptr: no such value
    CONTROLLER_QUERY query;
    BYTE found;
};

TEST(PciCheckDriver, AnswersTheQueryFromItsServiceKey) {
    const QueryCase cases[] = {
        {1, "9004:8178", Query({{0x9004, 0x8178}}, 1), 1},
        {2, "9004:8178, 1000:0001", Query({{0x9004, 0x7178}, {0x1000, 0x0001}}, 2), 1},
        {3, "9004:8178", Query({{0x9004, 0x8178}}, 0), 0},
        {4, "9004:8178", Query({{0x9004, 0x7178}}, 1), 0},
        {5, "9004:8178", Query({{0x1000, 0x8178}}, 1), 0},
        {6, nullptr, Query({{0x9004, 0x8178}}, 1), 0},
        {7, "zz:1, 9004:81ab,", Query({{0x9004, 0x81AB}}, 1), 1},
        {8, "1000:0001", Query({{1, 1}, {2, 2}, {0x1000, 0x0001}}, 2), 0},
        {9, "1000:0001",
         Query({{1, 1},
                {1, 2},
                {1, 3},
                {1, 4},
                {1, 5},
                {1, 6},
                {1, 7},
                {1, 8},
                {1, 9},
                {0x1000, 0x0001}},
               200),
         1},
        {10, "  1000 : 0001  ", Query({{0x1000, 0x0001}}, 1), 1},
        {11, "10000:0001", Query({{0x10000, 0x0001}}, 1), 0},
    };
    for (const QueryCase& c : cases) {
        DriverService service("VelPciCheck", "VPciChk.sys", c.devices);
        if (!service.started())
            continue;
        HANDLE device = OpenDevice("VelPciCheck");
        ASSERT_NE(device, INVALID_HANDLE_VALUE) << "row " << c.row << " error " << GetLastError();
        CONTROLLER_QUERY q = c.query;
        DWORD returned = kPoison;
        EXPECT_TRUE(DeviceIoControl(device, IOCTL_CONTROLLER_QUERY, &q, sizeof q, &q, sizeof q,
                                    &returned, nullptr))
            << "row " << c.row << " error " << GetLastError();
        EXPECT_EQ(returned, sizeof q) << "row " << c.row;
        EXPECT_EQ(q.bFound, c.found) << "row " << c.row;
        // Everything but the found byte comes back as it went.
        CONTROLLER_QUERY expected = c.query;
        expected.bFound = q.bFound;
        EXPECT_EQ(std::memcmp(&q, &expected, sizeof q), 0) << "row " << c.row;
        CloseHandle(device);
    }
}

struct RefusalCase {
    int row;
    DWORD code;
    DWORD inSize;
    DWORD outSize;
    DWORD error;
};

TEST(PciCheckDriver, RefusesShortRecordsAndOtherRequests) {
    DriverService service("VelPciCheck", "VPciChk.sys", "9004:8178");
    ASSERT_TRUE(service.started());
    HANDLE device = OpenDevice("VelPciCheck");
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    const RefusalCase cases[] = {
        {1, IOCTL_CONTROLLER_QUERY, 4, 4, ERROR_INSUFFICIENT_BUFFER},
        {2, IOCTL_CONTROLLER_QUERY, 88, 87, ERROR_INSUFFICIENT_BUFFER},
        {3, IOCTL_CONTROLLER_QUERY, 87, 88, ERROR_INSUFFICIENT_BUFFER},
        {4, CTL_CODE(FILE_DEVICE_UNKNOWN, 0xA01, METHOD_NEITHER, FILE_ANY_ACCESS), 88, 88,
         ERROR_INVALID_FUNCTION},
        {5, CTL_CODE(FILE_DEVICE_UNKNOWN, 0xA00, METHOD_BUFFERED, FILE_ANY_ACCESS), 88, 88,
         ERROR_INVALID_FUNCTION},
    };
    for (const RefusalCase& c : cases) {
        CONTROLLER_QUERY q = Query({{0x9004, 0x8178}}, 1);
        DWORD returned = kPoison;
        SetLastError(kPoison);
        EXPECT_FALSE(
            DeviceIoControl(device, c.code, &q, c.inSize, &q, c.outSize, &returned, nullptr))
            << "row " << c.row;
        EXPECT_EQ(GetLastError(), c.error) << "row " << c.row;
        EXPECT_EQ(q.bFound, 0x5A) << "row " << c.row << ": nothing written";
    }
    char buffer[16];
    DWORD done = kPoison;
    SetLastError(kPoison);
    EXPECT_FALSE(ReadFile(device, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    CloseHandle(device);
}

// The ASPI driver's device is named after whatever service runs it, and refuses every
// request it is sent.
TEST(AspiDriver, OneDeviceNamedAfterItsServiceRefusingRequests) {
    for (const char* name : {"VelAspi32", "OtherAspi"}) {
        DriverService service(name, "VeAspi32.sys", nullptr);
        ASSERT_TRUE(service.started()) << name;
        HANDLE device = OpenDevice(name);
        ASSERT_NE(device, INVALID_HANDLE_VALUE) << name << " error " << GetLastError();
        char buffer[16] = {};
        DWORD done = kPoison;
        SetLastError(kPoison);
        EXPECT_FALSE(DeviceIoControl(device, IOCTL_CONTROLLER_QUERY, buffer, sizeof buffer, buffer,
                                     sizeof buffer, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION)) << name;
        SetLastError(kPoison);
        EXPECT_FALSE(ReadFile(device, buffer, sizeof buffer, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION)) << name;
        SetLastError(kPoison);
        EXPECT_FALSE(WriteFile(device, buffer, sizeof buffer, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION)) << name;
        CloseHandle(device);
    }
    // Stopped, the device is gone with its driver.
    SetLastError(kPoison);
    EXPECT_EQ(OpenDevice("VelAspi32"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
