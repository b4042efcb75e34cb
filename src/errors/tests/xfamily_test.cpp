// The extended exception family with the program's own string table: every message
// table row, the conversion of the platform's exceptions and two reports in a row.
#include "errors/xexception.h"

#include "engine/multifile.h"
#include "setup_resources.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// The texts the tables refer to, exactly as the program shows them.
const std::map<UINT, std::string> kTexts = {
    {10, "Incomplete or missing profile."},
    {13, "The profile that holds application install information is missing or damaged. Possible "
         "causes:\r\n\r\n- damaged diskette 1\r\n- possible diskette alignment or hardware "
         "problem\r\n- insufficient disk space"},
    {24576, "An unkown error occured."},
    {24577, "The requested operation cannot be completed because an error occurred. There is no "
            "more information available about this error. Please record the error information "
            "shown at the bottom of this message (click on More>>)."},
    {24578, "Not enough memory available."},
    {24579, "There is insufficient memory available to complete this operation. Exit other running "
            "applications or close additional documents and try the operation again."},
    {24580, "File Error."},
    {24581, "An error occurred with one of the files used in this operation."},
    {24582, "Archive Error"},
    {24583, "An error occurred in saving or loading this application's data to or from disk."},
    {24584, "Resource Error."},
    {24585, "An error occurred while accessing the resources associated with this application. "
            "Possible causes:\r\n\r\n- A damaged .EXE or .DLL file\r\n- Not enough file "
            "handles\r\n- System resources are exhausted."},
    {24586, "Operation cancelled."},
    {24587, "You cancelled this operation."},
    {24588, "This operation is not supported."},
    {24589, "You have requested an operation that is not supported by this application."},
    {24590, "File not found."},
    {24591, "A file required for this operation was not found. This could be because the wrong "
            "location for the file was specified, or because the file has been deleted."},
    {24592, "Invalid path."},
    {24593, "The path specfied for accessing a file is invalid. "},
    {24594, "Too many files open."},
    {24595, "There are too many files open. You can terminate other running applications or close "
            "other documents to close files, then try this operation again."},
    {24596, "Access denied."},
    {24597, "You do not have access rights to work with this file. Contact your system "
            "administrator if you need access to this file."},
    {24598, "Invalid file."},
    {24599, "Cannot remove current directory."},
    {24600, "Directory full."},
    {24601, "The directory used for this operation cannot hold any more files. Please select "
            "another directory, or remove one or more files from this directory."},
    {24602, "Bad seek."},
    {24603, "Hardware error."},
    {24604, "There was a hardware error accessing your file system. Possible causes\r:\n- "
            "incompatible driver versions\n- power surge\r\n- hardware failure\r\n\r\nYou may want "
            "to shut down your computer and try again."},
    {24605, "Sharing violation."},
    {24606,
     "A sharing violation occured accessing a file. Possible causes:\r\n\r\n-- another application "
     "has loaded this file\r\n- another user on the network has loaded this file\r\n- SHARE.EXE is "
     "not loaded\r\n- A previous application didn't release this file"},
    {24607, "Locking violation."},
    {24608,
     "A locking violation occured accessing a file. Possible causes:\r\n\r\n-- another application "
     "has loaded this file\n- another user on the network has loaded this file\r\n- SHARE.EXE is "
     "not loaded\r\n- A previous application didn't release this file"},
    {24609, "Disk full"},
    {24610, "There is not enough space on the specified drive for this operation. Either select a "
            "different drive or remove one or more files."},
    {24611, "End of file."},
    {27648, "Unknown compression method."},
    {27649,
     "The file this application is trying to extract was compressed with an unknown method. "
     "Possible causes:\r\n- the file was compressed with a different version of the software\r\n- "
     "the file is damaged\r\n- there is a diskette alignment or hardware problem"},
    {27650, "File is not an archive file."},
    {27651, "The file this application is extracting does not appear to be an archive file (there "
            "is no archive header). Possible causes:\r\n- wrong file on install diskettes\r\n- "
            "file is damaged\r\n- possible diskette drive alignment or hardware error"},
    {27652, "Archive file damaged (missing entry header)."},
    {27653, "The archive file this application is extracting appears damaged (no entry header "
            "found). Possible causes:\r\n\r\n- file is damaged on install diskettes\r\n- diskette "
            "drive alignment or hardware error"},
    {27654, "Archive file damaged (corrupt table)."},
    {27655, "The archive file this application is extracting appears damaged (corrupt table). "
            "Possible causes:\r\n\r\n- file is damaged on install diskettes\r\n- diskette drive "
            "alignment or hardware error"},
    {27656, "Archive file damaged (CRC Mismatch)"},
    {27657, "The archive file this application is extracting appears damaged (CRC Mismacth). "
            "Possible causes:\r\n\r\n- file is damaged on install diskettes\r\n- diskette drive "
            "alignment or hardware error"},
    {27658, "Archive file damaged (unknown error)."},
    {27659,
     "The archive file this application is extracting appears damaged . Possible causes:\r\n\r\n- "
     "file is damaged on install diskettes\r\n- diskette drive alignment or hardware error"},
    {27660, "Archive file damaged (stream error)."},
    {27661, "Archive file damaged (data error)."},
    {27662, "Archive file damaged (buffer error)."},
};

std::string Text(UINT nID) {
    auto it = kTexts.find(nID);
    return it != kTexts.end() ? it->second : std::string("<no text " + std::to_string(nID) + ">");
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

TEST_F(XFamilyTest, StringTableHoldsEveryTextOfTheTables) {
    for (const auto& [nID, text] : kTexts) {
        CString str;
        EXPECT_TRUE(str.LoadString(nID)) << nID;
        EXPECT_EQ(std::string(str), text) << nID;
    }
}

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
    {"file none", [] { return FileError(CFileException::none); }, "CXFileException", 0, 24580,
     24581},
    {"file generic", [] { return FileError(CFileException::generic); }, "CXFileException", 1, 24580,
     24581},
    {"file not found", [] { return FileError(CFileException::fileNotFound); }, "CXFileException", 2,
     24590, 24591},
    {"file bad path", [] { return FileError(CFileException::badPath); }, "CXFileException", 3,
     24592, 24593},
    {"file too many open", [] { return FileError(CFileException::tooManyOpenFiles); },
     "CXFileException", 4, 24594, 24595},
    {"file access denied", [] { return FileError(CFileException::accessDenied); },
     "CXFileException", 5, 24596, 24597},
    {"file invalid", [] { return FileError(CFileException::invalidFile); }, "CXFileException", 6,
     24598, 24581},
    {"file remove current dir", [] { return FileError(CFileException::removeCurrentDir); },
     "CXFileException", 7, 24599, 24581},
    {"file directory full", [] { return FileError(CFileException::directoryFull); },
     "CXFileException", 8, 24600, 24601},
    {"file bad seek", [] { return FileError(CFileException::badSeek); }, "CXFileException", 9,
     24602, 24581},
    {"file hardware", [] { return FileError(CFileException::hardIO); }, "CXFileException", 10,
     24603, 24604},
    {"file sharing", [] { return FileError(CFileException::sharingViolation); }, "CXFileException",
     11, 24605, 24606},
    {"file locking", [] { return FileError(CFileException::lockViolation); }, "CXFileException", 12,
     24607, 24608},
    {"file disk full", [] { return FileError(CFileException::diskFull); }, "CXFileException", 13,
     24609, 24610},
    {"file end of file", [] { return FileError(CFileException::endOfFile); }, "CXFileException", 14,
     24611, 24581},
    {"file cause out of range", [] { return FileError(99); }, "CXFileException", 99, 24580, 24581},
    // Every archive cause gets the same texts and keeps its cause as the code.
    {"archive generic", [] { return new CArchiveException(CArchiveException::generic); },
     "CXArchiveException", 1, 24582, 24583},
    {"archive bad schema", [] { return new CArchiveException(CArchiveException::badSchema); },
     "CXArchiveException", 7, 24582, 24583},
    {"memory", [] { return new CMemoryException; }, "CXMemoryException", 0, 24578, 24579},
    {"resource", [] { return new CResourceException; }, "CXResourceException", 0, 24584, 24585},
    {"user cancel", [] { return new CUserException; }, "CXUserException", 0, 24586, 24587},
    {"not supported", [] { return new CNotSupportedException; }, "CXNotSupportedException", 0,
     24588, 24589},
    // None of the six kinds.
    {"plain CException", [] { return new CException; }, "CXException", 1, 24576, 24577},
    // The family itself, reported unchanged.
    {"CXException 0", [] { return new CXException; }, "CXException", 0, 24576, 24577},
    {"CXException 42", [] { return new CXException(42); }, "CXException", 42, 24576, 24577},
    {"install profile", [] { return new CInstallProfileException(0); }, "CInstallProfileException",
     0, 10, 13},
    {"multifile method", [] { return new CMultiFileException(1); }, "CMultiFileException", 1, 27648,
     27649},
    {"multifile not archive", [] { return new CMultiFileException(2); }, "CMultiFileException", 2,
     27650, 27651},
    {"multifile entry header", [] { return new CMultiFileException(3); }, "CMultiFileException", 3,
     27652, 27653},
    {"multifile table", [] { return new CMultiFileException(4); }, "CMultiFileException", 4, 27654,
     27655},
    {"multifile checksum", [] { return new CMultiFileException(5); }, "CMultiFileException", 5,
     27656, 27657},
    {"multifile 0: base texts", [] { return new CMultiFileException(0); }, "CMultiFileException", 0,
     24576, 24577},
    {"multifile 6: base texts", [] { return new CMultiFileException(6); }, "CMultiFileException", 6,
     24576, 24577},
    {"zlib unknown", [] { return new CZLibException(1); }, "CZLibException", 1, 27658, 27659},
    {"zlib stream", [] { return new CZLibException(2); }, "CZLibException", 2, 27660, 27659},
    {"zlib data", [] { return new CZLibException(3); }, "CZLibException", 3, 27661, 27659},
    {"zlib buffer", [] { return new CZLibException(4); }, "CZLibException", 4, 27662, 27659},
    {"zlib 5: base texts", [] { return new CZLibException(5); }, "CZLibException", 5, 24576, 24577},
};

TEST_F(XFamilyTest, EachExceptionGetsTheTextsOfItsRow) {
    for (const ReportCase& c : kReportCases) {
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
    EXPECT_EQ(std::string(CXException::s_strErrorTitle), Text(27660));
    EXPECT_EQ(std::string(CXException::s_strErrorText), Text(27659));

    // A code with no row of its own falls back on the base texts, not the previous ones.
    ExceptionPtr third(new CMultiFileException(0));
    static_cast<CXException*>(third.get())->LoadMessageTexts();
    EXPECT_EQ(std::string(CXException::s_strErrorTitle), Text(24576));
    EXPECT_EQ(std::string(CXException::s_strErrorText), Text(24577));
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
