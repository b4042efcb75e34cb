// The extended exception family with the program's own string table: every message
// table row, the conversion of the platform's exceptions and two reports in a row.
#include "errors/xexception.h"

#include "engine/multifile.h"
#include "resources/resource.h"
#include "setup_resources.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// A text of the program's own string table (setup.rc, compiled into the build).
std::string Text(UINT nID) {
    CString str;
    if (!str.LoadString(nID))
        return "<no text " + std::to_string(nID) + ">";
    return std::string(str);
}

// Deletes an exception with Delete(), as a catcher does.
struct ExceptionDeleter {
    void operator()(CException* e) const { e->Delete(); }
};
using ExceptionPtr = std::unique_ptr<CException, ExceptionDeleter>;

class XFamilyTest : public sim::testing::MachineTest {
protected:
    void SetUp() override { RegisterSetupResources(); }
};

// What a report shows for an exception: the class and code of the extended exception it
// is reported as, and its title and description.
struct ReportCase {
    const char* name;
    std::function<CException*()> make;
    const char* className;
    int nCode;
    UINT nTitleID;
    UINT nTextID;
};

CFileException* FileError(int cause) {
    return new CFileException(cause, -1, "C:\\SETUP\\X.DLL");
}

const ReportCase kReportCases[] = {
    // The platform's file exception, one row per cause.
    {"file none", [] { return FileError(CFileException::none); }, "CXFileException", 0,
     IDS_XERR_FILE, IDS_XERR_FILE_TEXT},
    {"file generic", [] { return FileError(CFileException::generic); }, "CXFileException", 1,
     IDS_XERR_FILE, IDS_XERR_FILE_TEXT},
    {"file not found", [] { return FileError(CFileException::fileNotFound); }, "CXFileException", 2,
     IDS_XERR_FILENOTFOUND, IDS_XERR_FILENOTFOUND_TEXT},
    {"file bad path", [] { return FileError(CFileException::badPath); }, "CXFileException", 3,
     IDS_XERR_BADPATH, IDS_XERR_BADPATH_TEXT},
    {"file too many open", [] { return FileError(CFileException::tooManyOpenFiles); },
     "CXFileException", 4, IDS_XERR_TOOMANYOPEN, IDS_XERR_TOOMANYOPEN_TEXT},
    {"file access denied", [] { return FileError(CFileException::accessDenied); },
     "CXFileException", 5, IDS_XERR_ACCESSDENIED, IDS_XERR_ACCESSDENIED_TEXT},
    {"file invalid", [] { return FileError(CFileException::invalidFile); }, "CXFileException", 6,
     IDS_XERR_INVALIDFILE, IDS_XERR_FILE_TEXT},
    {"file remove current dir", [] { return FileError(CFileException::removeCurrentDir); },
     "CXFileException", 7, IDS_XERR_REMOVECURRENTDIR, IDS_XERR_FILE_TEXT},
    {"file directory full", [] { return FileError(CFileException::directoryFull); },
     "CXFileException", 8, IDS_XERR_DIRECTORYFULL, IDS_XERR_DIRECTORYFULL_TEXT},
    {"file bad seek", [] { return FileError(CFileException::badSeek); }, "CXFileException", 9,
     IDS_XERR_BADSEEK, IDS_XERR_FILE_TEXT},
    {"file hardware", [] { return FileError(CFileException::hardIO); }, "CXFileException", 10,
     IDS_XERR_HARDIO, IDS_XERR_HARDIO_TEXT},
    {"file sharing", [] { return FileError(CFileException::sharingViolation); }, "CXFileException",
     11, IDS_XERR_SHARING, IDS_XERR_SHARING_TEXT},
    {"file locking", [] { return FileError(CFileException::lockViolation); }, "CXFileException", 12,
     IDS_XERR_LOCKING, IDS_XERR_LOCKING_TEXT},
    {"file disk full", [] { return FileError(CFileException::diskFull); }, "CXFileException", 13,
     IDS_XERR_DISKFULL, IDS_XERR_DISKFULL_TEXT},
    {"file end of file", [] { return FileError(CFileException::endOfFile); }, "CXFileException", 14,
     IDS_XERR_ENDOFFILE, IDS_XERR_FILE_TEXT},
    {"file cause out of range", [] { return FileError(99); }, "CXFileException", 99, IDS_XERR_FILE,
     IDS_XERR_FILE_TEXT},
    // Every archive cause gets the same texts and keeps its cause as the code.
    {"archive generic", [] { return new CArchiveException(CArchiveException::generic); },
     "CXArchiveException", 1, IDS_XERR_ARCHIVE, IDS_XERR_ARCHIVE_TEXT},
    {"archive bad schema", [] { return new CArchiveException(CArchiveException::badSchema); },
     "CXArchiveException", 7, IDS_XERR_ARCHIVE, IDS_XERR_ARCHIVE_TEXT},
    {"memory", [] { return new CMemoryException; }, "CXMemoryException", 0, IDS_XERR_MEMORY,
     IDS_XERR_MEMORY_TEXT},
    {"resource", [] { return new CResourceException; }, "CXResourceException", 0, IDS_XERR_RESOURCE,
     IDS_XERR_RESOURCE_TEXT},
    {"user cancel", [] { return new CUserException; }, "CXUserException", 0, IDS_XERR_USER,
     IDS_XERR_USER_TEXT},
    {"not supported", [] { return new CNotSupportedException; }, "CXNotSupportedException", 0,
     IDS_XERR_NOTSUPPORTED, IDS_XERR_NOTSUPPORTED_TEXT},
    // None of the six kinds.
    {"plain CException", [] { return new CException; }, "CXException", 1, IDS_XERR_UNKNOWN,
     IDS_XERR_UNKNOWN_TEXT},
    // The family itself, reported unchanged.
    {"CXException 0", [] { return new CXException; }, "CXException", 0, IDS_XERR_UNKNOWN,
     IDS_XERR_UNKNOWN_TEXT},
    {"CXException 42", [] { return new CXException(42); }, "CXException", 42, IDS_XERR_UNKNOWN,
     IDS_XERR_UNKNOWN_TEXT},
    {"install profile", [] { return new CInstallProfileException(0); }, "CInstallProfileException",
     0, IDS_PROFILE_TITLE, IDS_PROFILE_TEXT},
    {"multifile method", [] { return new CMultiFileException(1); }, "CMultiFileException", 1,
     IDS_XERR_METHOD, IDS_XERR_METHOD_TEXT},
    {"multifile not archive", [] { return new CMultiFileException(2); }, "CMultiFileException", 2,
     IDS_XERR_NOTARCHIVE, IDS_XERR_NOTARCHIVE_TEXT},
    {"multifile entry header", [] { return new CMultiFileException(3); }, "CMultiFileException", 3,
     IDS_XERR_NOENTRY, IDS_XERR_NOENTRY_TEXT},
    {"multifile table", [] { return new CMultiFileException(4); }, "CMultiFileException", 4,
     IDS_XERR_BADTABLE, IDS_XERR_BADTABLE_TEXT},
    {"multifile checksum", [] { return new CMultiFileException(5); }, "CMultiFileException", 5,
     IDS_XERR_CRC, IDS_XERR_CRC_TEXT},
    {"multifile 0: base texts", [] { return new CMultiFileException(0); }, "CMultiFileException", 0,
     IDS_XERR_UNKNOWN, IDS_XERR_UNKNOWN_TEXT},
    {"multifile 6: base texts", [] { return new CMultiFileException(6); }, "CMultiFileException", 6,
     IDS_XERR_UNKNOWN, IDS_XERR_UNKNOWN_TEXT},
    {"zlib unknown", [] { return new CZLibException(1); }, "CZLibException", 1, IDS_XERR_ZLIB,
     IDS_XERR_ZLIB_TEXT},
    {"zlib stream", [] { return new CZLibException(2); }, "CZLibException", 2, IDS_XERR_ZSTREAM,
     IDS_XERR_ZLIB_TEXT},
    {"zlib data", [] { return new CZLibException(3); }, "CZLibException", 3, IDS_XERR_ZDATA,
     IDS_XERR_ZLIB_TEXT},
    {"zlib buffer", [] { return new CZLibException(4); }, "CZLibException", 4, IDS_XERR_ZBUFFER,
     IDS_XERR_ZLIB_TEXT},
    {"zlib 5: base texts", [] { return new CZLibException(5); }, "CZLibException", 5,
     IDS_XERR_UNKNOWN, IDS_XERR_UNKNOWN_TEXT},
};

TEST_F(XFamilyTest, EachExceptionGetsTheTextsOfItsRow) {
    for (const ReportCase& c : kReportCases) {
        // Every row names texts the string table has.
        ASSERT_FALSE(Text(c.nTitleID).empty()) << c.name;
        ASSERT_EQ(Text(c.nTitleID).rfind("<no text", 0), std::string::npos) << c.name;
        ASSERT_EQ(Text(c.nTextID).rfind("<no text", 0), std::string::npos) << c.name;
        ExceptionPtr caught(c.make());
        // As a report does: the family unchanged, anything else converted.
        ExceptionPtr converted;
        CXException* pX;
        if (caught->IsKindOf(RUNTIME_CLASS(CXException))) {
            pX = static_cast<CXException*>(caught.get());
        } else {
            pX = ConvertToXException(caught.get());
            converted.reset(pX);
        }
        pX->LoadMessageTexts();
        EXPECT_STREQ(pX->GetRuntimeClass()->m_lpszClassName, c.className) << c.name;
        EXPECT_EQ(pX->m_nCode, c.nCode) << c.name;
        EXPECT_EQ(std::string(CXException::s_strErrorTitle), Text(c.nTitleID)) << c.name;
        EXPECT_EQ(std::string(CXException::s_strErrorText), Text(c.nTextID)) << c.name;
    }
}

TEST_F(XFamilyTest, SecondReportShowsNothingOfTheFirst) {
    // The second exception's table has rows with both texts, so texts left over from
    // the first report would win if they were not emptied first.
    ExceptionPtr first(new CInstallProfileException(0));
    static_cast<CXException*>(first.get())->LoadMessageTexts();
    ExceptionPtr second(new CZLibException(2));
    static_cast<CXException*>(second.get())->LoadMessageTexts();
    EXPECT_EQ(std::string(CXException::s_strErrorTitle), Text(IDS_XERR_ZSTREAM));
    EXPECT_EQ(std::string(CXException::s_strErrorText), Text(IDS_XERR_ZLIB_TEXT));

    // A code with no row of its own falls back on the base texts, not the previous ones.
    ExceptionPtr third(new CMultiFileException(0));
    static_cast<CXException*>(third.get())->LoadMessageTexts();
    EXPECT_EQ(std::string(CXException::s_strErrorTitle), Text(IDS_XERR_UNKNOWN));
    EXPECT_EQ(std::string(CXException::s_strErrorText), Text(IDS_XERR_UNKNOWN_TEXT));
}

TEST_F(XFamilyTest, ConversionLeavesTheArgumentAloneAndGivesTheCallerANewObject) {
    CFileException file(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, "C:\\A.DLL");
    CXException* pX = ConvertToXException(&file);
    ASSERT_NE(pX, nullptr);
    EXPECT_NE(static_cast<void*>(pX), static_cast<void*>(&file));
    EXPECT_TRUE(pX->m_bAutoDelete);
    EXPECT_EQ(pX->m_nCode, CFileException::sharingViolation);
    EXPECT_EQ(file.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(file.m_lOsError, ERROR_SHARING_VIOLATION);
    EXPECT_STREQ(file.m_strFileName, "C:\\A.DLL");
    pX->Delete(); // ASan reports a leak if the copy were not freed here

    // The library's static memory exception (not auto-deleted) gives a copy that is.
    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        EXPECT_FALSE(e->m_bAutoDelete);
        CXException* pCopy = ConvertToXException(e);
        EXPECT_TRUE(pCopy->IsKindOf(RUNTIME_CLASS(CXMemoryException)));
        EXPECT_TRUE(pCopy->m_bAutoDelete);
        pCopy->Delete();
        e->Delete();
    }

    // No exception at all reads as an unknown one.
    CXException* pNone = ConvertToXException(NULL);
    EXPECT_STREQ(pNone->GetRuntimeClass()->m_lpszClassName, "CXException");
    EXPECT_EQ(pNone->m_nCode, 1);
    pNone->Delete();
}

TEST_F(XFamilyTest, EveryClassDerivesFromCXException) {
    const CRuntimeClass* classes[] = {
        RUNTIME_CLASS(CXMemoryException),        RUNTIME_CLASS(CXFileException),
        RUNTIME_CLASS(CXArchiveException),       RUNTIME_CLASS(CXResourceException),
        RUNTIME_CLASS(CXUserException),          RUNTIME_CLASS(CXNotSupportedException),
        RUNTIME_CLASS(CInstallProfileException), RUNTIME_CLASS(CMultiFileException),
        RUNTIME_CLASS(CZLibException),
    };
    for (const CRuntimeClass* pClass : classes) {
        EXPECT_TRUE(pClass->IsDerivedFrom(RUNTIME_CLASS(CXException))) << pClass->m_lpszClassName;
        EXPECT_EQ(pClass->m_pBaseClass, RUNTIME_CLASS(CXException)) << pClass->m_lpszClassName;
        EXPECT_EQ(pClass->m_nObjectSize, static_cast<int>(sizeof(CXException)))
            << pClass->m_lpszClassName;
    }
}

} // namespace
