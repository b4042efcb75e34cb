#include "setupinfo/profile.h"

#include "win32/win32.h"

#include <new>
#include <string.h>

// ---- CProfileSetting --------------------------------------------------------------------

CProfileSetting::CProfileSetting() : m_bWriteOnDestroy(FALSE), m_bReadOnCreate(FALSE) {}

CProfileSetting::CProfileSetting(LPCTSTR lpszSection, LPCTSTR lpszKey, const CPathName* pFile,
                                 BOOL bWriteOnDestroy, BOOL bReadOnCreate)
    : m_bWriteOnDestroy(bWriteOnDestroy), m_bReadOnCreate(bReadOnCreate), m_strSection(lpszSection),
      m_strKey(lpszKey) {
    if (pFile != NULL)
        m_filePath = *pFile;
}

CProfileSetting::~CProfileSetting() {}

// The application's own profile is what the class library's application object uses:
// the program's file title with extension INI, a bare name, which the profile calls look
// up in the Windows folder.
static BOOL ProfileFileOf(const CPathName& path, CString& strFile) {
    if (!path.GetPath().IsEmpty()) {
        strFile = path.GetPath();
        return TRUE;
    }
    CPathName module;
    module.SetToModulePath();
    CString strTitle;
    module.GetFileTitle(strTitle);
    if (strTitle.IsEmpty())
        return FALSE;
    strFile = strTitle + ".INI";
    return TRUE;
}

BOOL CProfileSetting::GetProfileFile(CString& strFile) const {
    return ProfileFileOf(m_filePath, strFile);
}

// ---- CProfileEntry ----------------------------------------------------------------------

CProfileEntry::CProfileEntry() {}

CProfileEntry::CProfileEntry(LPCTSTR lpszValue, LPCTSTR lpszSection, LPCTSTR lpszKey,
                             const CPathName* pFile, BOOL bWriteOnDestroy, BOOL bReadOnCreate)
    : CProfileSetting(lpszSection, lpszKey, pFile, bWriteOnDestroy, bReadOnCreate),
      m_strValue(lpszValue) {
    if (m_bReadOnCreate && !m_strSection.IsEmpty() && !m_strKey.IsEmpty())
        Read();
}

CProfileEntry::~CProfileEntry() {
    if (m_bWriteOnDestroy && IsModified())
        Write();
}

BOOL CProfileEntry::IsModified() {
    return m_strValue != m_strLoaded;
}

BOOL CProfileEntry::Read() {
    CString strFile;
    if (!GetProfileFile(strFile))
        return FALSE;
    // A value that does not fit comes back cut, with the length size - 1; any such result
    // is asked again with twice the room, so a value is read back whole, whatever its
    // length (the record's writers do not cut theirs either).
    DWORD nSize = 256;
    for (;;) {
        char* pValue = NULL;
        try {
            pValue = new char[nSize];
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        pValue[0] = '\0';
        const DWORD nLength =
            GetPrivateProfileStringA(m_strSection, m_strKey, m_strValue, pValue, nSize, strFile);
        if (nLength < nSize - 1) {
            pValue[nLength] = '\0';
            m_strValue = pValue;
            m_strLoaded = m_strValue;
            delete[] pValue;
            return nLength > 0;
        }
        delete[] pValue;
        if (nSize > 0x7FFFFFFF)
            AfxThrowMemoryException();
        nSize *= 2;
    }
}

BOOL CProfileEntry::Write() {
    CString strFile;
    if (!GetProfileFile(strFile))
        return FALSE;
    return WritePrivateProfileStringA(m_strSection, m_strKey, m_strValue, strFile);
}

// ---- CProfileSection --------------------------------------------------------------------

CProfileSection::CProfileSection(LPCTSTR lpszSection)
    : m_strSection(lpszSection), m_pKeys(NULL), m_pNextKey(NULL) {}

CProfileSection::~CProfileSection() {
    FreeKeys();
}

void CProfileSection::FreeKeys() {
    delete[] m_pKeys;
    m_pKeys = NULL;
    m_pNextKey = NULL;
}

BOOL CProfileSection::First(CProfileEntry& entry) {
    FreeKeys();
    CString strFile;
    if (!ProfileFileOf(m_filePath, strFile))
        return FALSE;

    // A list that did not fit comes back cut, with the length size - 2; a list that
    // fits exactly has that length too, so any such result is asked again with twice
    // the room. The list grows with the section; only memory limits it.
    DWORD nSize = 256;
    for (;;) {
        try {
            m_pKeys = new char[nSize];
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
        const DWORD nLength =
            GetPrivateProfileStringA(m_strSection, NULL, "", m_pKeys, nSize, strFile);
        if (nLength < nSize - 2)
            break;
        delete[] m_pKeys;
        m_pKeys = NULL;
        if (nSize > 0x7FFFFFFF)
            AfxThrowMemoryException();
        nSize *= 2;
    }

    m_pNextKey = m_pKeys;
    if (*m_pNextKey == '\0') {
        FreeKeys();
        return FALSE;
    }
    FillEntry(entry);
    return TRUE;
}

BOOL CProfileSection::Next(CProfileEntry& entry) {
    if (m_pNextKey == NULL)
        return FALSE;
    if (*m_pNextKey == '\0') {
        FreeKeys();
        return FALSE;
    }
    FillEntry(entry);
    return TRUE;
}

void CProfileSection::FillEntry(CProfileEntry& entry) {
    entry.m_strSection = m_strSection;
    entry.SetFile(m_filePath);
    entry.m_strKey = m_pNextKey;
    m_pNextKey += strlen(m_pNextKey) + 1;
}

// ---- Fields -----------------------------------------------------------------------------

namespace {

// The start of field nField in lpszValue, or NULL when the value has fewer separators.
LPCTSTR FindField(LPCTSTR lpszValue, int nField, TCHAR chSeparator) {
    if (lpszValue == NULL || nField < 0)
        return NULL;
    LPCTSTR p = lpszValue;
    for (int i = 0; i < nField; i++) {
        p = strchr(p, chSeparator);
        if (p == NULL)
            return NULL;
        p++;
    }
    return p;
}

BOOL GetNumberField(LONG& nNumber, LPCTSTR lpszValue, int nField, TCHAR chSeparator) {
    CString strField;
    if (!GetField(strField, lpszValue, nField, chSeparator))
        return FALSE;
    nNumber = ProfileTextToLong(strField);
    return TRUE;
}

} // namespace

BOOL GetField(CString& strField, LPCTSTR lpszValue, int nField, TCHAR chSeparator) {
    LPCTSTR pStart = FindField(lpszValue, nField, chSeparator);
    if (pStart == NULL) {
        strField.Empty();
        return FALSE;
    }
    LPCTSTR pEnd = strchr(pStart, chSeparator);
    const int nLength =
        pEnd != NULL ? static_cast<int>(pEnd - pStart) : static_cast<int>(strlen(pStart));
    strField = CString(pStart, nLength);
    return TRUE;
}

BOOL GetShortField(short& nOutput, LPCTSTR lpszValue, int nField, TCHAR chSeparator) {
    LONG nNumber = 0;
    if (!GetNumberField(nNumber, lpszValue, nField, chSeparator))
        return FALSE;
    nOutput = static_cast<short>(static_cast<WORD>(static_cast<DWORD>(nNumber) & 0xFFFF));
    return TRUE;
}

BOOL GetLongField(LONG& nOutput, LPCTSTR lpszValue, int nField, TCHAR chSeparator) {
    return GetNumberField(nOutput, lpszValue, nField, chSeparator);
}

BOOL GetBoolField(int& nOutput, LPCTSTR lpszValue, int nField, TCHAR chSeparator) {
    LONG nNumber = 0;
    if (!GetNumberField(nNumber, lpszValue, nField, chSeparator))
        return FALSE;
    nOutput = nNumber != 0 ? 1 : 0;
    return TRUE;
}

// Digits beyond the 32-bit range wrap instead of overflowing, so a huge number in a
// file gives a defined (if meaningless) value.
LONG ProfileTextToLong(LPCTSTR lpszText) {
    if (lpszText == NULL)
        return 0;
    LPCTSTR p = lpszText;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    BOOL bNegative = FALSE;
    if (*p == '-' || *p == '+')
        bNegative = *p++ == '-';
    DWORD dwTotal = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        dwTotal = dwTotal * 10 + static_cast<DWORD>(*p - '0');
    if (bNegative)
        dwTotal = 0u - dwTotal;
    return static_cast<LONG>(dwTotal);
}

// ---- Formatting -------------------------------------------------------------------------

int FormatTextV(CString& strOutput, LPCTSTR lpszFormat, va_list argList) {
    char szText[PROFILE_TEXT_MAX + 1];
    szText[0] = '\0';
    // _vsnprintf leaves a text of exactly the count, or a cut one, without its zero;
    // the last byte is kept for it.
    _vsnprintf(szText, PROFILE_TEXT_MAX, lpszFormat, argList);
    szText[PROFILE_TEXT_MAX] = '\0';
    strOutput = szText;
    return strOutput.GetLength();
}

int AFX_CDECL FormatText(CString& strOutput, LPCTSTR lpszFormat, ...) {
    va_list argList;
    va_start(argList, lpszFormat);
    const int nLength = FormatTextV(strOutput, lpszFormat, argList);
    va_end(argList);
    return nLength;
}

int AFX_CDECL FormatResourceText(CString& strOutput, UINT nFormatID, ...) {
    CString strFormat;
    if (!strFormat.LoadString(nFormatID))
        return 0;
    va_list argList;
    va_start(argList, nFormatID);
    const int nLength = FormatTextV(strOutput, strFormat, argList);
    va_end(argList);
    return nLength;
}

CString LoadResourceText(UINT nID) {
    CString strText;
    strText.LoadString(nID);
    return strText;
}
