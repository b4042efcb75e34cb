// Switch T: the setup type given on the command line selects the groups once the setup
// information is read; without it, or with a value that is no setup type, none is.
#include "app_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using wnsetup::testing::AppTest;

class SetupTypeTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        theApp.m_pSourcePath = new CPathName("C:\\SETUP\\");
        theApp.m_pSetupInfoPath = new CPathName("C:\\SETUP\\WNSETUP.INI");
        theApp.m_pLogPath = new CPathName("C:\\WINNT\\myapp.log");
        // minimum, typical, custom
        const GroupFlags groups[] = {{"Base", TRUE, TRUE, TRUE},
                                     {"Docs", FALSE, TRUE, TRUE},
                                     {"Extra", FALSE, FALSE, FALSE}};
        MakeGroups(groups);
    }
    void TearDown() override {
        delete theApp.m_pSourcePath;
        delete theApp.m_pSetupInfoPath;
        delete theApp.m_pLogPath;
        delete theApp.m_pGroups;
        theApp.m_pSourcePath = NULL;
        theApp.m_pSetupInfoPath = NULL;
        theApp.m_pLogPath = NULL;
        theApp.m_pGroups = NULL;
        theApp.m_nSetupType = -1;
        AppTest::TearDown();
    }
    static std::string Selected() {
        std::string s;
        for (const char* key : {"Base", "Docs", "Extra"})
            s += theApp.m_pGroups->Find(key)->m_bSelected ? '1' : '0';
        return s;
    }
};

TEST_F(SetupTypeTest, TheSwitchSelectsTheGroupsOfItsType) {
    const struct {
        const char* commandLine;
        const char* selected; // Base, Docs, Extra
        bool logged;          // an event names the value that is no setup type
    } cases[] = {
        {"", "000", false},           {"/B", "000", false},   {"/T:4", "111", false},
        {"/B /T:2 /I", "110", false}, {"/T:1", "100", false}, {"/T:0", "000", false},
        {"/T:3", "110", false},       {"/T:5", "000", true},  {"/T:", "000", true},
        {"/T:12", "000", true},       {"/T:x", "000", true},  {"/T:-1", "000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        ::DeleteFileA("C:\\WINNT\\myapp.log");
        theApp.m_nSetupType = -1;
        for (const char* key : {"Base", "Docs", "Extra"})
            theApp.m_pGroups->Find(key)->m_bSelected = FALSE;
        theApp.m_lpCmdLine = const_cast<LPTSTR>(c.commandLine);

        theApp.ParseSwitches();
        // Nothing is selected before the setup information is read.
        EXPECT_EQ(Selected(), "000");
        theApp.ApplySetupType();

        EXPECT_EQ(Selected(), c.selected);
        char events[512] = {};
        ::GetPrivateProfileSectionA("Events", events, sizeof events, "C:\\WINNT\\myapp.log");
        EXPECT_EQ(std::string(events).find("is not 0 to 4") != std::string::npos, c.logged)
            << events;
    }
}

} // namespace
