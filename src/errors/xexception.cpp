#include "errors/xexception.h"

IMPLEMENT_DYNAMIC(CXException, CException)

CString CXException::s_strErrorTitle;
CString CXException::s_strErrorText;

// 24576 "An unkown error occured." / 24577, for every code.
const XERRORENTRY CXException::s_table[] = {
    {-1, 24576, 24577},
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

// 10 "Incomplete or missing profile." / 13, for every code.
const XERRORENTRY CInstallProfileException::s_table[] = {
    {-1, 10, 13},
};

CInstallProfileException::CInstallProfileException(int nCode) : CXException(nCode) {}

void CInstallProfileException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

// ---- The platform's exceptions ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CXMemoryException, CXException)

// 24578 "Not enough memory available." / 24579.
const XERRORENTRY CXMemoryException::s_table[] = {
    {-1, 24578, 24579},
};

CXMemoryException::CXMemoryException() : CXException(0) {}

void CXMemoryException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXFileException, CXException)

// One row per cause from fileNotFound to endOfFile; the causes without a description of
// their own (invalid file, current directory, bad seek, end of file) share 24581, and
// none, generic and anything else get 24580 "File Error." / 24581.
const XERRORENTRY CXFileException::s_table[] = {
    {CFileException::fileNotFound, 24590, 24591},
    {CFileException::badPath, 24592, 24593},
    {CFileException::tooManyOpenFiles, 24594, 24595},
    {CFileException::accessDenied, 24596, 24597},
    {CFileException::invalidFile, 24598, 24581},
    {CFileException::removeCurrentDir, 24599, 24581},
    {CFileException::directoryFull, 24600, 24601},
    {CFileException::badSeek, 24602, 24581},
    {CFileException::hardIO, 24603, 24604},
    {CFileException::sharingViolation, 24605, 24606},
    {CFileException::lockViolation, 24607, 24608},
    {CFileException::diskFull, 24609, 24610},
    {CFileException::endOfFile, 24611, 24581},
    {-1, 24580, 24581},
};

CXFileException::CXFileException(const CFileException* pException)
    : CXException(pException != NULL ? pException->m_cause : CFileException::generic) {}

void CXFileException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXArchiveException, CXException)

// 24582 "Archive Error" / 24583, whatever the cause.
const XERRORENTRY CXArchiveException::s_table[] = {
    {-1, 24582, 24583},
};

CXArchiveException::CXArchiveException(const CArchiveException* pException)
    : CXException(pException != NULL ? pException->m_cause : CArchiveException::generic) {}

void CXArchiveException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXResourceException, CXException)

// 24584 "Resource Error." / 24585.
const XERRORENTRY CXResourceException::s_table[] = {
    {-1, 24584, 24585},
};

CXResourceException::CXResourceException() : CXException(0) {}

void CXResourceException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXUserException, CXException)

// 24586 "Operation cancelled." / 24587.
const XERRORENTRY CXUserException::s_table[] = {
    {-1, 24586, 24587},
};

CXUserException::CXUserException() : CXException(0) {}

void CXUserException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CXNotSupportedException, CXException)

// 24588 "This operation is not supported." / 24589.
const XERRORENTRY CXNotSupportedException::s_table[] = {
    {-1, 24588, 24589},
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
