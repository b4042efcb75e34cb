#include "afx/cstring.h"

#include "afx/exceptions.h"
#include "afx/module.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// The text of a C string argument; NULL counts as empty, as in the real library.
std::string_view Text(LPCTSTR lpsz) {
    return lpsz != NULL ? std::string_view(lpsz) : std::string_view();
}

// The characters the run-time library's isspace accepts in the "C" locale.
bool IsSpace(TCHAR ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

int Sign(int n) {
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

} // namespace

// ---- Construction and assignment --------------------------------------------------------

CString::CString(const CString& stringSrc) {
    Assign(stringSrc.View());
}

CString::CString(CString&& stringSrc) noexcept
    : m_buf(std::move(stringSrc.m_buf)), m_nDataLength(stringSrc.m_nDataLength) {
    stringSrc.m_buf.clear();
    stringSrc.m_nDataLength = 0;
}

CString::CString(TCHAR ch, int nRepeat) {
    if (nRepeat > 0)
        Assign(std::string(static_cast<std::size_t>(nRepeat), ch));
}

CString::CString(LPCTSTR lpsz) {
    if (lpsz != NULL && IS_INTRESOURCE(lpsz)) {
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(lpsz)));
        return;
    }
    Assign(Text(lpsz));
}

CString::CString(LPCTSTR lpch, int nLength) {
    ASSERT(nLength >= 0);
    ASSERT(nLength == 0 || lpch != NULL);
    if (lpch != NULL && nLength > 0)
        Assign(std::string_view(lpch, static_cast<std::size_t>(nLength)));
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCTSTR>(psz)) {}

const CString& CString::operator=(const CString& stringSrc) {
    if (this != &stringSrc)
        Assign(stringSrc.View());
    return *this;
}

const CString& CString::operator=(CString&& stringSrc) noexcept {
    if (this != &stringSrc) {
        m_buf = std::move(stringSrc.m_buf);
        m_nDataLength = stringSrc.m_nDataLength;
        stringSrc.m_buf.clear();
        stringSrc.m_nDataLength = 0;
    }
    return *this;
}

const CString& CString::operator=(TCHAR ch) {
    Assign(std::string(1, ch));
    return *this;
}

const CString& CString::operator=(LPCTSTR lpsz) {
    // The source may point into this string; Assign copies before it replaces.
    Assign(Text(lpsz));
    return *this;
}

const CString& CString::operator=(const unsigned char* psz) {
    return *this = reinterpret_cast<LPCTSTR>(psz);
}

// Every change of the whole string comes through here, so that running out of memory
// becomes the class library's CMemoryException.
void CString::Assign(std::string&& text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        AfxThrowMemoryException();
    m_nDataLength = static_cast<int>(text.size());
    m_buf = std::move(text);
}

void CString::Empty() {
    std::string().swap(m_buf);
    m_nDataLength = 0;
}

// ---- Characters -------------------------------------------------------------------------

TCHAR CString::GetAt(int nIndex) const {
    ASSERT(nIndex >= 0 && nIndex < m_nDataLength);
    if (nIndex < 0 || nIndex >= m_nDataLength)
        return '\0';
    return m_buf[static_cast<std::size_t>(nIndex)];
}

void CString::SetAt(int nIndex, TCHAR ch) {
    ASSERT(nIndex >= 0 && nIndex < m_nDataLength);
    if (nIndex < 0 || nIndex >= m_nDataLength)
        return;
    m_buf[static_cast<std::size_t>(nIndex)] = ch;
}

// ---- Concatenation ----------------------------------------------------------------------

const CString& CString::operator+=(const CString& string) {
    return *this += static_cast<LPCTSTR>(string);
}

const CString& CString::operator+=(TCHAR ch) {
    std::string text(View());
    text += ch;
    Assign(std::move(text));
    return *this;
}

const CString& CString::operator+=(LPCTSTR lpsz) {
    std::string text(View());
    text += Text(lpsz);
    Assign(std::move(text));
    return *this;
}

CString AFXAPI operator+(const CString& string1, const CString& string2) {
    CString result(string1);
    result += string2;
    return result;
}

CString AFXAPI operator+(const CString& string, TCHAR ch) {
    CString result(string);
    result += ch;
    return result;
}

CString AFXAPI operator+(TCHAR ch, const CString& string) {
    CString result(ch);
    result += string;
    return result;
}

CString AFXAPI operator+(const CString& string, LPCTSTR lpsz) {
    CString result(string);
    result += lpsz;
    return result;
}

CString AFXAPI operator+(LPCTSTR lpsz, const CString& string) {
    CString result(lpsz);
    result += string;
    return result;
}

// ---- Comparison -------------------------------------------------------------------------

int CString::Compare(LPCTSTR lpsz) const {
    return Sign(std::strcmp(m_buf.c_str(), lpsz != NULL ? lpsz : ""));
}

int CString::CompareNoCase(LPCTSTR lpsz) const {
    return Sign(::lstrcmpiA(m_buf.c_str(), lpsz != NULL ? lpsz : ""));
}

int CString::Collate(LPCTSTR lpsz) const {
    return Sign(::lstrcmpA(m_buf.c_str(), lpsz != NULL ? lpsz : ""));
}

int CString::CollateNoCase(LPCTSTR lpsz) const {
    return CompareNoCase(lpsz);
}

bool AFXAPI operator==(const CString& s1, const CString& s2) {
    return s1.Compare(s2) == 0;
}
bool AFXAPI operator==(const CString& s1, LPCTSTR s2) {
    return s1.Compare(s2) == 0;
}
bool AFXAPI operator==(LPCTSTR s1, const CString& s2) {
    return s2.Compare(s1) == 0;
}
bool AFXAPI operator!=(const CString& s1, const CString& s2) {
    return s1.Compare(s2) != 0;
}
bool AFXAPI operator!=(const CString& s1, LPCTSTR s2) {
    return s1.Compare(s2) != 0;
}
bool AFXAPI operator!=(LPCTSTR s1, const CString& s2) {
    return s2.Compare(s1) != 0;
}
bool AFXAPI operator<(const CString& s1, const CString& s2) {
    return s1.Compare(s2) < 0;
}
bool AFXAPI operator<(const CString& s1, LPCTSTR s2) {
    return s1.Compare(s2) < 0;
}
bool AFXAPI operator<(LPCTSTR s1, const CString& s2) {
    return s2.Compare(s1) > 0;
}
bool AFXAPI operator>(const CString& s1, const CString& s2) {
    return s1.Compare(s2) > 0;
}
bool AFXAPI operator>(const CString& s1, LPCTSTR s2) {
    return s1.Compare(s2) > 0;
}
bool AFXAPI operator>(LPCTSTR s1, const CString& s2) {
    return s2.Compare(s1) < 0;
}
bool AFXAPI operator<=(const CString& s1, const CString& s2) {
    return s1.Compare(s2) <= 0;
}
bool AFXAPI operator<=(const CString& s1, LPCTSTR s2) {
    return s1.Compare(s2) <= 0;
}
bool AFXAPI operator<=(LPCTSTR s1, const CString& s2) {
    return s2.Compare(s1) >= 0;
}
bool AFXAPI operator>=(const CString& s1, const CString& s2) {
    return s1.Compare(s2) >= 0;
}
bool AFXAPI operator>=(const CString& s1, LPCTSTR s2) {
    return s1.Compare(s2) >= 0;
}
bool AFXAPI operator>=(LPCTSTR s1, const CString& s2) {
    return s2.Compare(s1) <= 0;
}

// ---- Extraction -------------------------------------------------------------------------

// A start before the string counts from its start, a count past its end stops at its end.
CString CString::Mid(int nFirst, int nCount) const {
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (nFirst > m_nDataLength)
        nFirst = m_nDataLength;
    if (nCount > m_nDataLength - nFirst)
        nCount = m_nDataLength - nFirst;
    CString result;
    result.Assign(
        View().substr(static_cast<std::size_t>(nFirst), static_cast<std::size_t>(nCount)));
    return result;
}

CString CString::Mid(int nFirst) const {
    return Mid(nFirst, m_nDataLength);
}

CString CString::Left(int nCount) const {
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const {
    if (nCount < 0)
        nCount = 0;
    if (nCount > m_nDataLength)
        nCount = m_nDataLength;
    return Mid(m_nDataLength - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const {
    ASSERT(lpszCharSet != NULL);
    return Left(
        static_cast<int>(std::strspn(m_buf.c_str(), lpszCharSet != NULL ? lpszCharSet : "")));
}

CString CString::SpanExcluding(LPCTSTR lpszCharSet) const {
    ASSERT(lpszCharSet != NULL);
    return Left(
        static_cast<int>(std::strcspn(m_buf.c_str(), lpszCharSet != NULL ? lpszCharSet : "")));
}

// ---- Case and order ---------------------------------------------------------------------

void CString::MakeUpper() {
    if (m_nDataLength > 0)
        ::CharUpperBuffA(m_buf.data(), static_cast<DWORD>(m_nDataLength));
}

void CString::MakeLower() {
    if (m_nDataLength > 0)
        ::CharLowerBuffA(m_buf.data(), static_cast<DWORD>(m_nDataLength));
}

void CString::MakeReverse() {
    std::reverse(m_buf.begin(), m_buf.begin() + m_nDataLength);
}

// ---- Trimming ---------------------------------------------------------------------------

void CString::TrimRight() {
    std::string_view text = View();
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    Assign(text);
}

void CString::TrimRight(TCHAR chTarget) {
    std::string_view text = View();
    while (!text.empty() && text.back() == chTarget)
        text.remove_suffix(1);
    Assign(text);
}

void CString::TrimRight(LPCTSTR lpszTargets) {
    const std::string_view targets = Text(lpszTargets);
    std::string_view text = View();
    while (!text.empty() && targets.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    Assign(text);
}

void CString::TrimLeft() {
    std::string_view text = View();
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    Assign(text);
}

void CString::TrimLeft(TCHAR chTarget) {
    std::string_view text = View();
    while (!text.empty() && text.front() == chTarget)
        text.remove_prefix(1);
    Assign(text);
}

void CString::TrimLeft(LPCTSTR lpszTargets) {
    const std::string_view targets = Text(lpszTargets);
    std::string_view text = View();
    while (!text.empty() && targets.find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    Assign(text);
}

// ---- Editing ----------------------------------------------------------------------------

int CString::Replace(TCHAR chOld, TCHAR chNew) {
    if (chOld == chNew)
        return 0;
    int nCount = 0;
    for (int i = 0; i < m_nDataLength; ++i) {
        if (m_buf[static_cast<std::size_t>(i)] == chOld) {
            m_buf[static_cast<std::size_t>(i)] = chNew;
            ++nCount;
        }
    }
    return nCount;
}

// Matches are found left to right and do not overlap; the search goes on after each
// replacement, so the new text is never searched again.
int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew) {
    const std::string_view oldText = Text(lpszOld);
    if (oldText.empty())
        return 0;
    const std::string_view newText = Text(lpszNew);
    const std::string_view text = View();
    std::string result;
    int nCount = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(oldText, from);
        if (at == std::string_view::npos)
            break;
        result.append(text.substr(from, at - from));
        result.append(newText);
        from = at + oldText.size();
        ++nCount;
    }
    if (nCount == 0)
        return 0;
    result.append(text.substr(from));
    Assign(std::move(result));
    return nCount;
}

int CString::Remove(TCHAR chRemove) {
    std::string text(View());
    const auto end = std::remove(text.begin(), text.end(), chRemove);
    const int nCount = static_cast<int>(text.end() - end);
    text.erase(end, text.end());
    Assign(std::move(text));
    return nCount;
}

// An index before the string inserts at its start, one past its end appends.
int CString::Insert(int nIndex, TCHAR ch) {
    const TCHAR sz[2] = {ch, '\0'};
    return Insert(nIndex, sz);
}

int CString::Insert(int nIndex, LPCTSTR pstr) {
    nIndex = std::clamp(nIndex, 0, m_nDataLength);
    std::string text(View());
    text.insert(static_cast<std::size_t>(nIndex), Text(pstr));
    Assign(std::move(text));
    return m_nDataLength;
}

int CString::Delete(int nIndex, int nCount) {
    if (nIndex < 0)
        nIndex = 0;
    if (nCount > 0 && nIndex < m_nDataLength) {
        nCount = std::min(nCount, m_nDataLength - nIndex);
        std::string text(View());
        text.erase(static_cast<std::size_t>(nIndex), static_cast<std::size_t>(nCount));
        Assign(std::move(text));
    }
    return m_nDataLength;
}

// ---- Searching --------------------------------------------------------------------------
//
// Searches end at the first zero character, as the run-time library's string functions
// that the real library uses do.

int CString::Find(TCHAR ch) const {
    return Find(ch, 0);
}

int CString::Find(TCHAR ch, int nStart) const {
    if (nStart < 0)
        nStart = 0;
    if (nStart >= m_nDataLength)
        return -1;
    const char* found = std::strchr(m_buf.c_str() + nStart, ch);
    return found != NULL ? static_cast<int>(found - m_buf.c_str()) : -1;
}

int CString::Find(LPCTSTR lpszSub) const {
    return Find(lpszSub, 0);
}

int CString::Find(LPCTSTR lpszSub, int nStart) const {
    ASSERT(lpszSub != NULL);
    if (nStart < 0)
        nStart = 0;
    if (nStart > m_nDataLength)
        return -1;
    const char* found = std::strstr(m_buf.c_str() + nStart, lpszSub != NULL ? lpszSub : "");
    return found != NULL ? static_cast<int>(found - m_buf.c_str()) : -1;
}

int CString::ReverseFind(TCHAR ch) const {
    const char* found = std::strrchr(m_buf.c_str(), ch);
    return found != NULL ? static_cast<int>(found - m_buf.c_str()) : -1;
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const {
    ASSERT(lpszCharSet != NULL);
    const char* found = std::strpbrk(m_buf.c_str(), lpszCharSet != NULL ? lpszCharSet : "");
    return found != NULL ? static_cast<int>(found - m_buf.c_str()) : -1;
}

// ---- Formatting -------------------------------------------------------------------------

void AFX_CDECL CString::Format(LPCTSTR lpszFormat, ...) {
    va_list argList;
    va_start(argList, lpszFormat);
    FormatV(lpszFormat, argList);
    va_end(argList);
}

void AFX_CDECL CString::Format(UINT nFormatID, ...) {
    CString strFormat;
    VERIFY(strFormat.LoadString(nFormatID));
    va_list argList;
    va_start(argList, nFormatID);
    FormatV(strFormat, argList);
    va_end(argList);
}

// The text is measured first and then written into a buffer of exactly that size, so
// the result has no length limit.
void CString::FormatV(LPCTSTR lpszFormat, va_list argList) {
    ASSERT(lpszFormat != NULL);
    if (lpszFormat == NULL) {
        Empty();
        return;
    }
    va_list counting;
    va_copy(counting, argList);
    const int nLength = _vscprintf(lpszFormat, counting);
    va_end(counting);
    if (nLength <= 0) {
        Empty();
        return;
    }
    std::string text(static_cast<std::size_t>(nLength), '\0');
    // The buffer holds nLength characters and std::string's terminating zero.
    const int nWritten = _vsnprintf(text.data(), text.size() + 1, lpszFormat, argList);
    if (nWritten >= 0 && nWritten < nLength)
        text.resize(static_cast<std::size_t>(nWritten));
    Assign(std::move(text));
}

// ---- Resources --------------------------------------------------------------------------

// LoadString fills a buffer with as much of the string as fits; a string that fills the
// buffer to the last character may have been cut, so the buffer grows and the string is
// loaded again. A string table entry holds at most 65535 characters.
BOOL CString::LoadString(UINT nID) {
    constexpr int kMaxStringLength = 65535;
    std::vector<char> buffer;
    for (int nSize = 256;; nSize *= 2) {
        buffer.assign(static_cast<std::size_t>(nSize), '\0');
        const int nLength = ::LoadStringA(AfxGetResourceHandle(), nID, buffer.data(), nSize);
        if (nLength <= 0) {
            Empty();
            return FALSE;
        }
        if (nLength < nSize - 1 || nSize > kMaxStringLength) {
            Assign(std::string_view(buffer.data(),
                                    static_cast<std::size_t>(std::min(nLength, nSize - 1))));
            return TRUE;
        }
    }
}

// ---- Buffer access ----------------------------------------------------------------------

LPTSTR CString::GetBuffer(int nMinBufLength) {
    ASSERT(nMinBufLength >= 0);
    const std::size_t nWanted = static_cast<std::size_t>(std::max(nMinBufLength, m_nDataLength));
    if (nWanted > m_buf.size()) {
        try {
            m_buf.resize(nWanted, '\0');
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }
    return m_buf.data();
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
    ASSERT(nNewLength >= 0);
    if (nNewLength < 0)
        nNewLength = 0;
    GetBuffer(nNewLength);
    m_nDataLength = nNewLength;
    m_buf[static_cast<std::size_t>(nNewLength)] = '\0';
    return m_buf.data();
}

// A length past the buffer is cut to the buffer; a zero is looked for only inside it.
void CString::ReleaseBuffer(int nNewLength) {
    const int nBufLength = static_cast<int>(m_buf.size());
    if (nNewLength == -1)
        nNewLength = static_cast<int>(std::find(m_buf.begin(), m_buf.end(), '\0') - m_buf.begin());
    ASSERT(nNewLength >= 0 && nNewLength <= nBufLength);
    nNewLength = std::clamp(nNewLength, 0, nBufLength);
    m_nDataLength = nNewLength;
    m_buf[static_cast<std::size_t>(nNewLength)] = '\0';
}

void CString::FreeExtra() {
    m_buf.resize(static_cast<std::size_t>(m_nDataLength));
    m_buf.shrink_to_fit();
}
