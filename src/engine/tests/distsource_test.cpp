// The places a distribution file is looked for, in each caller's order.
#include "engine/distsource.h"

#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::testing::MachineTest;

std::vector<std::string> Folders(DistributionOrder order, LPCTSTR lpszSource, int nDiskette) {
    CStringArray folders;
    GetDistributionFolders(order, lpszSource, nDiskette, folders);
    std::vector<std::string> out;
    for (int i = 0; i < folders.GetSize(); i++)
        out.push_back(static_cast<LPCTSTR>(folders[i]));
    return out;
}

TEST(DistributionFolders, DiskettesAreTheSourceThenItsNumberedSibling) {
    struct Case {
        const char* source;
        int diskette;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"C:\\SETUP\\DISK01\\", 2, {"C:\\SETUP\\DISK01", "C:\\SETUP\\DISK02"}},
        {"C:\\SETUP\\DISK01", 12, {"C:\\SETUP\\DISK01", "C:\\SETUP\\DISK12"}},
        // The number is the last two characters, as atol reads them.
        {"C:\\SETUP\\DISK1", 3, {"C:\\SETUP\\DISK1"}},                     // "K1" is 0
        {"C:\\SETUP\\SET 1", 3, {"C:\\SETUP\\SET 1", "C:\\SETUP\\SET03"}}, // " 1" is 1
        {"C:\\SETUP\\DISKA1", 2, {"C:\\SETUP\\DISKA1"}},                   // "A1" is 0
        {"C:\\SETUP\\DISK00", 2, {"C:\\SETUP\\DISK00"}},                   // 0: no numbered set
        {"C:\\SETUP", 2, {"C:\\SETUP"}},
        {"A:\\", 2, {"A:\\"}}, // a root has no sibling
    };
    for (const Case& c : cases)
        EXPECT_EQ(Folders(distDiskettes, c.source, c.diskette), c.folders) << c.source;
}

class FixedStepsTest : public MachineTest {};

TEST_F(FixedStepsTest, CurrentFolderThenEveryDriveRoot) {
    struct Case {
        const char* current;
        const char* first;
    };
    const Case cases[] = {
        {"A:\\", "A:"}, // a root without its backslash: the names bring their own
        {"C:\\TEMP", "C:\\TEMP"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(::SetCurrentDirectoryA(c.current)) << c.current;
        const std::vector<std::string> folders = Folders(distFixedSteps, NULL, 0);
        ASSERT_EQ(folders.size(), 27u) << c.current;
        EXPECT_EQ(folders[0], c.first);
        EXPECT_EQ(folders[1], "a:");
        EXPECT_EQ(folders[26], "z:");
    }
}

} // namespace
