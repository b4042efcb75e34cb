// The driver-service operations on fresh machines, with driver images of the simulated
// kernel's "aspi" model (a driver that creates a device named after its service).
#include "aspi/drvsvc.h"

#include "sim/kernel/journal.h"
#include "sim/kernel/pe_writer.h"
#include "sim/testing/machine_fixture.h"

#include "readback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using aspi_test::ServiceValue;

// SetUp writes a loadable image to both paths. The second one exists so that a repeated
// registration can offer a path that differs from the first.
constexpr const char* kDriver = "C:\\WINNT\\system32\\drivers\\VeAspi32.sys";
constexpr const char* kOtherDriver = "C:\\WINNT\\system32\\drivers\\Other.sys";

// Each test starts with both images on the machine's disk and an open service manager in
// m_hManager, which the operations under test take as their first argument.
class DriverServiceTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        WriteDriver(kDriver, "aspi");
        WriteDriver(kOtherDriver, "aspi");
        m_hManager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // the handle for NULL.
        ASSERT_NE(m_hManager, (SC_HANDLE)NULL) << GetLastError();
    }
    void TearDown() override {
        if (m_hManager != NULL)
            CloseServiceHandle(m_hManager);
    }

    // A kernel driver image whose version resource names `model`; no model, no string.
    void WriteDriver(const char* path, const char* model) {
        sim::pe::StandardStrings strings;
        strings.fileName = "VEASPI32.SYS";
        // Without a model the version resource is still written, only without the SimDriverModel
        // string; ADriverThatCannotLoadDoesNotStart relies on that.
        if (model != nullptr)
            strings.extra.emplace_back("SimDriverModel", model);
        sim::pe::ImageOptions options;
        options.kind = sim::pe::ImageKind::Driver;
        options.version = sim::pe::MakeVersionInfo({4, 71, 0, 2}, {4, 71, 0, 2}, strings);
        // A fatal assertion leaves only this helper: the calling test is marked failed but runs
        // on.
        ASSERT_TRUE(sim::pe::WriteImage(machine_.HostPath(path), options));
    }

    // Flattens each journal entry to its kind, a space and its first field, as in "driver-start
    // VelAspi32", so that a test can compare kinds, services and order in one list.
    static std::vector<std::string> JournalKinds() {
        std::vector<std::string> kinds;
        for (const sim::JournalEntry& e : sim::ReadJournal())
            kinds.push_back(e.kind + " " + (e.fields.empty() ? "" : e.fields[0]));
        return kinds;
    }

    // Owned by the fixture. A test that closes it must put a new handle or NULL here, since
    // TearDown closes whatever it finds.
    SC_HANDLE m_hManager = NULL;
};

TEST_F(DriverServiceTest, RegistersAnAutomaticKernelDriverNamedAfterItself) {
    ASSERT_TRUE(CreateDriverService(m_hManager, "VelAspi32", kDriver));
    // ServiceValue gives numbers as decimal text. In the Win32 service constants, type 1 is a
    // kernel driver, start 2 is automatic and error control 1 is normal.
    EXPECT_EQ(ServiceValue("VelAspi32", "Type"), "1");
    EXPECT_EQ(ServiceValue("VelAspi32", "Start"), "2");
    EXPECT_EQ(ServiceValue("VelAspi32", "ErrorControl"), "1");
    EXPECT_EQ(ServiceValue("VelAspi32", "ImagePath"), kDriver);
    EXPECT_EQ(ServiceValue("VelAspi32", "DisplayName"), "VelAspi32");
    EXPECT_TRUE(JournalKinds().empty()) << "registering starts nothing";
}

TEST_F(DriverServiceTest, TheLifeOfADriver) {
    EXPECT_FALSE(OpenDriverDevice("VelAspi32")) << "not registered";
    ASSERT_TRUE(CreateDriverService(m_hManager, "VelAspi32", kDriver));
    EXPECT_FALSE(OpenDriverDevice("VelAspi32")) << "registered, not started";
    ASSERT_TRUE(StartDriverService(m_hManager, "VelAspi32"));
    EXPECT_TRUE(OpenDriverDevice("VelAspi32"));
    EXPECT_TRUE(OpenDriverDevice("velaspi32")) << "device names ignore letter case";
    // The probe left no handle open: an exclusive open still succeeds.
    HANDLE hDevice = CreateFileA("\\\\.\\VelAspi32", GENERIC_READ | GENERIC_WRITE, 0, NULL,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(hDevice, INVALID_HANDLE_VALUE);
    // The handle above was opened with share mode 0, so the probe's own open is refused although
    // the driver runs: FALSE does not always mean stopped.
    EXPECT_FALSE(OpenDriverDevice("VelAspi32")) << "held exclusively by another handle";
    CloseHandle(hDevice);

    ASSERT_TRUE(StopDriverService(m_hManager, "VelAspi32"));
    EXPECT_FALSE(OpenDriverDevice("VelAspi32")) << "stopped";
    ASSERT_TRUE(DeleteDriverService(m_hManager, "VelAspi32"));
    // ServiceValue answers none for a missing key and a missing value alike; registration writes
    // Type, so its absence stands for the whole key.
    EXPECT_EQ(ServiceValue("VelAspi32", "Type"), std::nullopt) << "the key is gone";
    // Comparing the whole list also shows that registering, probing and deleting leave no entries
    // of their own.
    EXPECT_EQ(JournalKinds(),
              (std::vector<std::string>{"driver-start VelAspi32", "driver-stop VelAspi32"}));
}

// Repeating an operation answers FALSE and leaves the service as the first call left it.
TEST_F(DriverServiceTest, RepeatsAnswerFalseAndChangeNothing) {
    ASSERT_TRUE(CreateDriverService(m_hManager, "VelAspi32", kDriver));
    // The other path makes an overwrite visible: with kDriver again, the ImagePath check below
    // could not tell a refused call from one that replaced the value.
    EXPECT_FALSE(CreateDriverService(m_hManager, "VelAspi32", kOtherDriver));
    EXPECT_EQ(ServiceValue("VelAspi32", "ImagePath"), kDriver) << "the first path stays";

    ASSERT_TRUE(StartDriverService(m_hManager, "VelAspi32"));
    EXPECT_FALSE(StartDriverService(m_hManager, "VelAspi32")) << "already running";
    EXPECT_TRUE(OpenDriverDevice("VelAspi32")) << "still running";

    ASSERT_TRUE(StopDriverService(m_hManager, "VelAspi32"));
    EXPECT_FALSE(StopDriverService(m_hManager, "VelAspi32")) << "already stopped";

    ASSERT_TRUE(DeleteDriverService(m_hManager, "VelAspi32"));
    EXPECT_FALSE(DeleteDriverService(m_hManager, "VelAspi32")) << "already gone";
    // The refused second start and second stop must not be journaled either, or the count would
    // exceed 2.
    EXPECT_EQ(JournalKinds().size(), 2u) << "one start and one stop";
}

TEST_F(DriverServiceTest, ServicesThatAreNotRegisteredAnswerFalse) {
    EXPECT_FALSE(StartDriverService(m_hManager, "VelPciCheck"));
    EXPECT_FALSE(StopDriverService(m_hManager, "VelPciCheck"));
    EXPECT_FALSE(DeleteDriverService(m_hManager, "VelPciCheck"));
    EXPECT_EQ(ServiceValue("VelPciCheck", "Type"), std::nullopt) << "nothing was created";
    EXPECT_TRUE(JournalKinds().empty());
}

// A driver removed while it runs keeps running until it stops; then its key goes.
TEST_F(DriverServiceTest, DeletingARunningDriverTakesEffectWhenItStops) {
    ASSERT_TRUE(CreateDriverService(m_hManager, "VelAspi32", kDriver));
    ASSERT_TRUE(StartDriverService(m_hManager, "VelAspi32"));
    // The delete succeeds at once although the driver runs; the probe after it shows that the
    // device is still there.
    ASSERT_TRUE(DeleteDriverService(m_hManager, "VelAspi32"));
    EXPECT_TRUE(OpenDriverDevice("VelAspi32"));
    EXPECT_FALSE(CreateDriverService(m_hManager, "VelAspi32", kDriver))
        << "marked for delete, not yet gone";
    ASSERT_TRUE(StopDriverService(m_hManager, "VelAspi32"));
    // No second delete is made: the stop alone completes the pending one and frees the name.
    EXPECT_EQ(ServiceValue("VelAspi32", "Type"), std::nullopt);
    EXPECT_TRUE(CreateDriverService(m_hManager, "VelAspi32", kDriver)) << "gone now";
}

TEST_F(DriverServiceTest, ADriverThatCannotLoadDoesNotStart) {
    struct Case {
        const char* what;
        const char* model; // nullptr: an image without a model; "" : no file at all
    } cases[] = {
        {"no driver model in the image", nullptr},
        {"a model the kernel does not know", "no-such-model"},
        {"no image file", ""},
    };
    // All cases share one path and one service name, so each pass must remove both the file and
    // the service or the next would start from its leftovers.
    for (const Case& c : cases) {
        const char* path = "C:\\WINNT\\system32\\drivers\\Broken.sys";
        // In the third pass this removes the image that the second wrote, which makes the "no
        // image file" case true. The result is ignored because the first pass has nothing to
        // delete.
        DeleteFileA(path);
        // The NULL test comes first so that the empty-string test never dereferences a null model.
        if (c.model == nullptr || *c.model != '\0')
            WriteDriver(path, c.model);
        // Registering succeeds even with no file at the path; the image first matters at the
        // start.
        ASSERT_TRUE(CreateDriverService(m_hManager, "Broken", path)) << c.what;
        EXPECT_FALSE(StartDriverService(m_hManager, "Broken")) << c.what;
        EXPECT_FALSE(OpenDriverDevice("Broken")) << c.what;
        EXPECT_FALSE(StopDriverService(m_hManager, "Broken")) << c.what << ": not running";
        ASSERT_TRUE(DeleteDriverService(m_hManager, "Broken")) << c.what;
    }
    EXPECT_TRUE(JournalKinds().empty());
}

// Device names up to 59 characters fit the probe's 64-character path; a longer one is
// refused instead of being cut to another name.
TEST_F(DriverServiceTest, ProbeNamesUpTo59Characters) {
    const std::string longest(59, 'D');
    ASSERT_TRUE(CreateDriverService(m_hManager, longest.c_str(), kDriver));
    ASSERT_TRUE(StartDriverService(m_hManager, longest.c_str()));
    EXPECT_TRUE(OpenDriverDevice(longest.c_str()));
    // The device with the 59-character name is running, so a probe that cut the 60th character
    // would find it and wrongly answer TRUE.
    EXPECT_FALSE(OpenDriverDevice((longest + "D").c_str()));
    ASSERT_TRUE(StopDriverService(m_hManager, longest.c_str()));
}

// What one process registered and started, the next one on the machine finds running.
TEST_F(DriverServiceTest, TheStateOutlivesTheProcess) {
    ASSERT_TRUE(CreateDriverService(m_hManager, "VelAspi32", kDriver));
    ASSERT_TRUE(StartDriverService(m_hManager, "VelAspi32"));
    // The old handle is closed before the switch and replaced after it, so TearDown closes only
    // the new one.
    CloseServiceHandle(m_hManager);
    machine_.Reattach();
    m_hManager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(m_hManager, (SC_HANDLE)NULL);
    EXPECT_TRUE(OpenDriverDevice("VelAspi32"));
    EXPECT_FALSE(StartDriverService(m_hManager, "VelAspi32")) << "still running";
    EXPECT_TRUE(StopDriverService(m_hManager, "VelAspi32"));
}

} // namespace
