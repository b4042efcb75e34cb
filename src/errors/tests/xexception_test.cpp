// CXException: the message-table lookup and the shared texts.
#include "errors/xexception.h"

#include "errors/tests/string_table.h"
#include "resources/resource.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

namespace {

// A family member with a table of its own, to see the derived-then-base order.
class CTestException : public CXException {
public:
    explicit CTestException(int nCode) : CXException(nCode) {}

protected:
    void LookupMessage() override {
        static const XERRORENTRY table[] = {{1, 100, 101}, {2, 102, 0}, {3, 999, 998}};
        LookupInTable(table, sizeof(table) / sizeof(table[0]));
        CXException::LookupMessage();
    }
};

class XExceptionTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        wnsetup::testing::RegisterStringTable({{100, "title one"},
                                               {101, "text one"},
                                               {102, "title two"},
                                               {IDS_XERR_UNKNOWN, "base title"},
                                               {IDS_XERR_UNKNOWN_TEXT, "base text"}});
    }
    void TearDown() override { sim::RegisterResources({}); }
};

TEST_F(XExceptionTest, BaseHasOneRowForEveryCode) {
    for (int nCode : {0, 1, -1, 12345}) {
        CXException e(nCode);
        e.LoadMessageTexts();
        EXPECT_STREQ(CXException::s_strErrorTitle, "base title") << nCode;
        EXPECT_STREQ(CXException::s_strErrorText, "base text") << nCode;
    }
    EXPECT_EQ(CXException().m_nCode, 0);
    EXPECT_TRUE(CXException().IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_STREQ(RUNTIME_CLASS(CXException)->m_lpszClassName, "CXException");
}

TEST_F(XExceptionTest, DerivedRowWinsAndBaseFillsTheRest) {
    struct Case {
        const char* name;
        int nCode;
        const char* title;
        const char* text;
    } cases[] = {
        {"both texts from the derived row", 1, "title one", "text one"},
        {"row without text id: base text", 2, "title two", "base text"},
        {"ids without strings: base texts", 3, "base title", "base text"},
        {"no row: base texts", 7, "base title", "base text"},
    };
    for (const Case& c : cases) {
        CTestException e(c.nCode);
        e.LoadMessageTexts();
        EXPECT_STREQ(CXException::s_strErrorTitle, c.title) << c.name;
        EXPECT_STREQ(CXException::s_strErrorText, c.text) << c.name;
    }
}

TEST_F(XExceptionTest, EachReportStartsFromEmptyTexts) {
    CTestException(1).LoadMessageTexts();
    sim::RegisterResources({});
    CTestException(1).LoadMessageTexts();
    EXPECT_STREQ(CXException::s_strErrorTitle, "");
    EXPECT_STREQ(CXException::s_strErrorText, "");
}

TEST_F(XExceptionTest, HeapExceptionsDeleteThemselves) {
    CXException* e = new CTestException(2);
    EXPECT_TRUE(e->m_bAutoDelete);
    try {
        throw e;
    } catch (CException* caught) {
        EXPECT_TRUE(caught->IsKindOf(RUNTIME_CLASS(CXException)));
        caught->Delete(); // ASan reports a leak if this did not free it
    }
}

TEST_F(XExceptionTest, InstallProfileExceptionHasOneRowForEveryCode) {
    wnsetup::testing::RegisterStringTable({{IDS_PROFILE_TITLE, "profile title"},
                                           {IDS_PROFILE_TEXT, "profile text"},
                                           {IDS_XERR_UNKNOWN, "base title"},
                                           {IDS_XERR_UNKNOWN_TEXT, "base text"}});
    for (int nCode : {0, 1, -1}) {
        CInstallProfileException e(nCode);
        e.LoadMessageTexts();
        EXPECT_STREQ(CXException::s_strErrorTitle, "profile title") << nCode;
        EXPECT_STREQ(CXException::s_strErrorText, "profile text") << nCode;
        EXPECT_EQ(e.m_nCode, nCode);
    }
    CInstallProfileException e(0);
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CXException)));
    EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CInstallProfileException");
}

} // namespace
