#include "afx/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(CFileExceptionCause, FromSystemErrors) {
    struct Row {
        LONG error;
        int cause;
    };
    const Row rows[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_INVALID_DRIVE, CFileException::badPath},
        {ERROR_BAD_NETPATH, CFileException::badPath},
        {ERROR_INVALID_NAME, CFileException::badPath},
        {ERROR_DIRECTORY, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_WRITE_PROTECT, CFileException::accessDenied},
        {ERROR_FILE_EXISTS, CFileException::accessDenied},
        {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
        {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
        {ERROR_BAD_FORMAT, CFileException::invalidFile},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
        {ERROR_NOT_READY, CFileException::hardIO},
        {ERROR_CRC, CFileException::hardIO},
        {ERROR_READ_FAULT, CFileException::hardIO},
        {ERROR_WRITE_FAULT, CFileException::hardIO},
        {ERROR_SEEK, CFileException::badSeek},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DRIVE_LOCKED, CFileException::lockViolation},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_NO_SPOOL_SPACE, CFileException::directoryFull},
        {NO_ERROR, CFileException::none},
        {ERROR_INVALID_ACCESS, CFileException::accessDenied},
        {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
        {ERROR_NOT_SAME_DEVICE, CFileException::badPath},
        {ERROR_SECTOR_NOT_FOUND, CFileException::badSeek},
        {ERROR_BAD_UNIT, CFileException::hardIO},
        {ERROR_INVALID_FUNCTION, CFileException::generic},
        {ERROR_GEN_FAILURE, CFileException::generic},
        {ERROR_INVALID_PARAMETER, CFileException::generic},
        {-1, CFileException::generic},
        {123456, CFileException::generic},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CFileException::OsErrorToException(row.error), row.cause)
            << "error " << row.error;
}

TEST(CFileExceptionCause, FromErrnoValues) {
    struct Row {
        int nErrno;
        int cause;
    };
    const Row rows[] = {
        {EPERM, CFileException::accessDenied},  {EACCES, CFileException::accessDenied},
        {ENOENT, CFileException::fileNotFound}, {ENFILE, CFileException::fileNotFound},
        {EBADF, CFileException::invalidFile},   {EMFILE, CFileException::tooManyOpenFiles},
        {ENOSPC, CFileException::diskFull},     {EINVAL, CFileException::hardIO},
        {EIO, CFileException::hardIO},          {EDEADLK, CFileException::sharingViolation},
        {EEXIST, CFileException::generic},      {0, CFileException::generic},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CFileException::ErrnoToException(row.nErrno), row.cause)
            << "errno " << row.nErrno;
}

TEST(CFileExceptionThrow, CarriesCauseErrorAndName) {
    try {
        CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, "C:\\TEMP\\A.TXT");
        FAIL() << "nothing thrown";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e->m_lOsError, ERROR_SHARING_VIOLATION);
        EXPECT_STREQ(e->m_strFileName, "C:\\TEMP\\A.TXT");
        EXPECT_TRUE(e->m_bAutoDelete);
        e->Delete();
    }
    try {
        CFileException::ThrowErrno(ENOSPC);
        FAIL() << "nothing thrown";
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        auto* pFileError = static_cast<CFileException*>(e);
        EXPECT_EQ(pFileError->m_cause, CFileException::diskFull);
        EXPECT_EQ(pFileError->m_lOsError, -1);
        EXPECT_TRUE(pFileError->m_strFileName.IsEmpty());
        e->Delete();
    }
    // No error, nothing to throw.
    EXPECT_NO_THROW(CFileException::ThrowOsError(0, "X"));
    EXPECT_NO_THROW(CFileException::ThrowErrno(0, "X"));
}

TEST(AfxThrow, EveryHelperThrowsItsClassByPointer) {
    struct Row {
        const char* name;
        void (*pfnThrow)();
        const CRuntimeClass* pClass;
        BOOL bAutoDelete; // the out-of-memory family lives in static storage
    };
    const Row rows[] = {
        {"memory", [] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException), FALSE},
        {"not supported", [] { AfxThrowNotSupportedException(); },
         RUNTIME_CLASS(CNotSupportedException), FALSE},
        {"resource", [] { AfxThrowResourceException(); }, RUNTIME_CLASS(CResourceException), FALSE},
        {"user", [] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException), TRUE},
        {"file",
         [] { AfxThrowFileException(CFileException::badPath, ERROR_PATH_NOT_FOUND, "X:\\"); },
         RUNTIME_CLASS(CFileException), TRUE},
        {"archive", [] { AfxThrowArchiveException(CArchiveException::badSchema, "setup.dat"); },
         RUNTIME_CLASS(CArchiveException), TRUE},
    };
    for (const Row& row : rows) {
        CException* pCaught = NULL;
        try {
            row.pfnThrow();
        } catch (CException* e) {
            pCaught = e;
        }
        ASSERT_NE(pCaught, nullptr) << row.name;
        EXPECT_EQ(pCaught->GetRuntimeClass(), row.pClass) << row.name;
        EXPECT_EQ(pCaught->m_bAutoDelete, row.bAutoDelete) << row.name;
        pCaught->Delete(); // frees the heap ones; a static one must survive
    }

    CMemoryException* pFirst = NULL;
    CMemoryException* pSecond = NULL;
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        pFirst = e;
        e->Delete();
    }
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        pSecond = e;
        e->Delete();
    }
    EXPECT_EQ(pFirst, pSecond);

    try {
        AfxThrowArchiveException(CArchiveException::endOfFile, "setup.dat");
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        EXPECT_STREQ(e->m_strFileName, "setup.dat");
        e->Delete();
    }
}

TEST(CExceptionDelete, HonoursAutoDelete) {
    // On the stack: Delete must leave it alone (the sanitizer reports a bad delete).
    CFileException onStack(CFileException::generic);
    onStack.m_bAutoDelete = FALSE;
    onStack.Delete();
    EXPECT_EQ(onStack.m_cause, CFileException::generic);

    CUserException notAuto(FALSE, 0);
    notAuto.Delete();
    EXPECT_FALSE(notAuto.m_bAutoDelete);

    // On the heap: Delete frees it (the sanitizer reports a leak otherwise).
    CException* pHeap = new CFileException(CFileException::endOfFile);
    EXPECT_TRUE(pHeap->m_bAutoDelete);
    pHeap->Delete();
}

// ---- Messages ---------------------------------------------------------------------------

constexpr char kPoison = '\x5A';

std::string MessageOf(CException& e, UINT nMax, UINT* pnHelp = NULL) {
    char buffer[512];
    std::memset(buffer, kPoison, sizeof(buffer));
    e.GetErrorMessage(buffer, nMax, pnHelp);
    return std::string(buffer, std::min<std::size_t>(std::strlen(buffer), nMax));
}

TEST(CExceptionMessage, FileMessagesNameTheFile) {
    for (int cause = CFileException::generic; cause <= CFileException::endOfFile; ++cause) {
        CFileException e(cause, -1, "C:\\WINNT\\SETUP.LOG");
        UINT nHelp = 0;
        const std::string text = MessageOf(e, 512, &nHelp);
        EXPECT_NE(text.find("C:\\WINNT\\SETUP.LOG"), std::string::npos) << "cause " << cause;
        EXPECT_EQ(text.find("%1"), std::string::npos) << "cause " << cause;
        EXPECT_EQ(nHelp, static_cast<UINT>(AFX_IDP_FILE_NONE + cause)) << "cause " << cause;
    }
    CFileException unnamed(CFileException::fileNotFound);
    EXPECT_NE(MessageOf(unnamed, 512).find("an unnamed file"), std::string::npos);
    CFileException strange(99, -1, "X");
    EXPECT_EQ(MessageOf(strange, 512),
              MessageOf(*std::make_unique<CFileException>(CFileException::generic, -1, "X"), 512));

    CArchiveException archive(CArchiveException::badClass, "SETUP.DAT");
    UINT nHelp = 0;
    EXPECT_NE(MessageOf(archive, 512, &nHelp).find("SETUP.DAT"), std::string::npos);
    EXPECT_EQ(nHelp, static_cast<UINT>(AFX_IDP_ARCH_NONE + CArchiveException::badClass));
}

TEST(CExceptionMessage, BufferIsTerminatedAndNeverOverrun) {
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "A:\\DISK1.ID");
    const std::string full = MessageOf(e, 512);
    ASSERT_GT(full.size(), 4u);
    struct Row {
        const char* name;
        UINT nMax;
        std::string expected;
    };
    const Row rows[] = {
        {"exact fit", static_cast<UINT>(full.size() + 1), full},
        {"one short", static_cast<UINT>(full.size()), full.substr(0, full.size() - 1)},
        {"room for 3", 4, full.substr(0, 3)},
        {"room for none", 1, ""},
    };
    for (const Row& row : rows) {
        char buffer[512];
        std::memset(buffer, kPoison, sizeof(buffer));
        EXPECT_TRUE(e.GetErrorMessage(buffer, row.nMax)) << row.name;
        EXPECT_EQ(std::string(buffer), row.expected) << row.name;
        EXPECT_EQ(buffer[row.nMax], kPoison) << row.name << ": wrote past the buffer";
    }
    char untouched[4];
    std::memset(untouched, kPoison, sizeof(untouched));
    e.GetErrorMessage(untouched, 0);
    EXPECT_EQ(untouched[0], kPoison) << "a buffer of 0 characters gets nothing";
}

TEST(CExceptionMessage, SimpleAndBaseExceptions) {
    CMemoryException memory;
    CNotSupportedException notSupported;
    CResourceException resource;
    CUserException user;
    for (CException* e :
         std::initializer_list<CException*>{&memory, &notSupported, &resource, &user}) {
        char buffer[128];
        std::memset(buffer, kPoison, sizeof(buffer));
        UINT nHelp = 77;
        EXPECT_TRUE(e->GetErrorMessage(buffer, sizeof(buffer), &nHelp))
            << e->GetRuntimeClass()->m_lpszClassName;
        EXPECT_GT(std::strlen(buffer), 0u) << e->GetRuntimeClass()->m_lpszClassName;
        EXPECT_EQ(nHelp, 0u);
    }
    EXPECT_NE(MessageOf(memory, 128), MessageOf(notSupported, 128));

    class CPlain : public CException {};
    CPlain plain;
    char buffer[16];
    std::memset(buffer, kPoison, sizeof(buffer));
    UINT nHelp = 77;
    EXPECT_FALSE(plain.GetErrorMessage(buffer, sizeof(buffer), &nHelp));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(nHelp, 0u);
}

} // namespace
