// Our win32/*.h against the system's headers, for the values only a running program can
// compare (the rest stop the build; see platform/win32/compat).
#include "win32/compat/checks.h"

#include <gtest/gtest.h>

TEST(Win32Headers, ValuesMadeByCastsAgree) {
    const char* differing = RunPointerChecks();
    EXPECT_EQ(differing, nullptr) << differing;
}
