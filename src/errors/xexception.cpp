#include "errors/xexception.h"

#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CXException, CException)

CString CXException::s_strErrorTitle;
CString CXException::s_strErrorText;

// The same texts for every code.
const XERRORENTRY CXException::s_table[] = {
    {-1, IDS_XERR_UNKNOWN, IDS_XERR_UNKNOWN_TEXT},
};

CXException::CXException() : m_nCode(0) {}

CXException::CXException(int nCode) : m_nCode(nCode) {}

CXException::~CXException() {}

void CXException::LoadMessageTexts() {
    s_strErrorTitle.Empty();
    s_strErrorText.Empty();
    LookupMessage();
}

void CXException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
}

void CXException::LookupInTable(const XERRORENTRY* pTable, int nRows) {
    for (int i = 0; i < nRows; i++) {
        const XERRORENTRY& row = pTable[i];
        if (row.nCode != -1 && row.nCode != m_nCode)
            continue;
        // A missing string loads as an empty text, which a later table may still fill.
        if (row.nTitleID != 0 && s_strErrorTitle.IsEmpty())
            s_strErrorTitle.LoadString(row.nTitleID);
        if (row.nTextID != 0 && s_strErrorText.IsEmpty())
            s_strErrorText.LoadString(row.nTextID);
        return;
    }
}

IMPLEMENT_DYNAMIC(CInstallProfileException, CXException)

// The same texts for every code.
const XERRORENTRY CInstallProfileException::s_table[] = {
    {-1, IDS_PROFILE_TITLE, IDS_PROFILE_TEXT},
};

CInstallProfileException::CInstallProfileException(int nCode) : CXException(nCode) {}

void CInstallProfileException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

// ---- The platform's exceptions ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CXMemoryException, CXException)

const XERRORENTRY CXMemoryException::s_table[] = {
    {-1, IDS_XERR_MEMORY, IDS_XERR_MEMORY_TEXT},
};

CXMemoryException::CXMemoryException() : CXException(0) {}

void CXMemoryException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXFileException, CXException)

// One row per cause from fileNotFound to endOfFile; the causes without a description of
// their own (invalid file, current directory, bad seek, end of file) share the general
// one, and none, generic and anything else get the general title and description.
const XERRORENTRY CXFileException::s_table[] = {
    {CFileException::fileNotFound, IDS_XERR_FILENOTFOUND, IDS_XERR_FILENOTFOUND_TEXT},
    {CFileException::badPath, IDS_XERR_BADPATH, IDS_XERR_BADPATH_TEXT},
    {CFileException::tooManyOpenFiles, IDS_XERR_TOOMANYOPEN, IDS_XERR_TOOMANYOPEN_TEXT},
    {CFileException::accessDenied, IDS_XERR_ACCESSDENIED, IDS_XERR_ACCESSDENIED_TEXT},
    {CFileException::invalidFile, IDS_XERR_INVALIDFILE, IDS_XERR_FILE_TEXT},
    {CFileException::removeCurrentDir, IDS_XERR_REMOVECURRENTDIR, IDS_XERR_FILE_TEXT},
    {CFileException::directoryFull, IDS_XERR_DIRECTORYFULL, IDS_XERR_DIRECTORYFULL_TEXT},
    {CFileException::badSeek, IDS_XERR_BADSEEK, IDS_XERR_FILE_TEXT},
    {CFileException::hardIO, IDS_XERR_HARDIO, IDS_XERR_HARDIO_TEXT},
    {CFileException::sharingViolation, IDS_XERR_SHARING, IDS_XERR_SHARING_TEXT},
    {CFileException::lockViolation, IDS_XERR_LOCKING, IDS_XERR_LOCKING_TEXT},
    {CFileException::diskFull, IDS_XERR_DISKFULL, IDS_XERR_DISKFULL_TEXT},
    {CFileException::endOfFile, IDS_XERR_ENDOFFILE, IDS_XERR_FILE_TEXT},
    {-1, IDS_XERR_FILE, IDS_XERR_FILE_TEXT},
};

CXFileException::CXFileException(const CFileException* pException)
    : CXException(pException != NULL ? pException->m_cause : CFileException::generic) {}

void CXFileException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXArchiveException, CXException)

// The same texts whatever the cause.
const XERRORENTRY CXArchiveException::s_table[] = {
    {-1, IDS_XERR_ARCHIVE, IDS_XERR_ARCHIVE_TEXT},
};

CXArchiveException::CXArchiveException(const CArchiveException* pException)
    : CXException(pException != NULL ? pException->m_cause : CArchiveException::generic) {}

void CXArchiveException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXResourceException, CXException)

const XERRORENTRY CXResourceException::s_table[] = {
    {-1, IDS_XERR_RESOURCE, IDS_XERR_RESOURCE_TEXT},
};

CXResourceException::CXResourceException() : CXException(0) {}

void CXResourceException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXUserException, CXException)

const XERRORENTRY CXUserException::s_table[] = {
    {-1, IDS_XERR_USER, IDS_XERR_USER_TEXT},
};

CXUserException::CXUserException() : CXException(0) {}

void CXUserException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXNotSupportedException, CXException)

const XERRORENTRY CXNotSupportedException::s_table[] = {
    {-1, IDS_XERR_NOTSUPPORTED, IDS_XERR_NOTSUPPORTED_TEXT},
};

CXNotSupportedException::CXNotSupportedException() : CXException(0) {}

void CXNotSupportedException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

// ---- Conversion -------------------------------------------------------------------------------

CXException* AFXAPI ConvertToXException(const CException* pException) {
    if (pException == NULL)
        return new CXException(1);
    if (pException->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        return new CXMemoryException;
    if (pException->IsKindOf(RUNTIME_CLASS(CFileException)))
        return new CXFileException(static_cast<const CFileException*>(pException));
    if (pException->IsKindOf(RUNTIME_CLASS(CArchiveException)))
        return new CXArchiveException(static_cast<const CArchiveException*>(pException));
    if (pException->IsKindOf(RUNTIME_CLASS(CNotSupportedException)))
        return new CXNotSupportedException;
    if (pException->IsKindOf(RUNTIME_CLASS(CResourceException)))
        return new CXResourceException;
    if (pException->IsKindOf(RUNTIME_CLASS(CUserException)))
        return new CXUserException;
    return new CXException(1);
}
