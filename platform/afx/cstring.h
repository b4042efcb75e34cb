// CString, the class library's ANSI string: counted, always terminated, and convertible
// to LPCTSTR wherever a C string is wanted.
//
// Index and count arguments out of range are clamped as the real library clamps them
// (Mid, Left and Right never reach past the string). Where the real library only asserts
// (GetAt, SetAt, ReleaseBuffer), this one asserts and then refuses or clamps, so that no
// call reads or writes outside the string.
//
// A CString cannot be passed to printf-style functions as it is (the compiler rejects
// it); pass (LPCTSTR)str, as well-written code for the real library does anyway.
#pragma once

#include "afx/base.h"

#include <cstdarg>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const CString& stringSrc);
    CString(CString&& stringSrc) noexcept;
    CString(TCHAR ch, int nRepeat = 1);
    // A NULL pointer gives an empty string; MAKEINTRESOURCE(id) loads string resource id.
    CString(LPCTSTR lpsz);
    CString(LPCTSTR lpch, int nLength);
    CString(const unsigned char* psz);
    ~CString() = default;

    const CString& operator=(const CString& stringSrc);
    const CString& operator=(CString&& stringSrc) noexcept;
    const CString& operator=(TCHAR ch);
    const CString& operator=(LPCTSTR lpsz);
    const CString& operator=(const unsigned char* psz);

    int GetLength() const { return m_nDataLength; }
    BOOL IsEmpty() const { return m_nDataLength == 0; }
    void Empty();

    TCHAR GetAt(int nIndex) const;
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, TCHAR ch);
    operator LPCTSTR() const { return m_buf.c_str(); }

    const CString& operator+=(const CString& string);
    const CString& operator+=(TCHAR ch);
    const CString& operator+=(LPCTSTR lpsz);

    friend CString AFXAPI operator+(const CString& string1, const CString& string2);
    friend CString AFXAPI operator+(const CString& string, TCHAR ch);
    friend CString AFXAPI operator+(TCHAR ch, const CString& string);
    friend CString AFXAPI operator+(const CString& string, LPCTSTR lpsz);
    friend CString AFXAPI operator+(LPCTSTR lpsz, const CString& string);

    // Byte-wise comparison, like strcmp: <0, 0 or >0.
    int Compare(LPCTSTR lpsz) const;
    // Comparison ignoring letter case on the system's code page (lstrcmpi).
    int CompareNoCase(LPCTSTR lpsz) const;
    int Collate(LPCTSTR lpsz) const;
    int CollateNoCase(LPCTSTR lpsz) const;

    CString Mid(int nFirst, int nCount) const;
    CString Mid(int nFirst) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCTSTR lpszCharSet) const;
    CString SpanExcluding(LPCTSTR lpszCharSet) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    void TrimRight();
    void TrimRight(TCHAR chTarget);
    void TrimRight(LPCTSTR lpszTargets);
    void TrimLeft();
    void TrimLeft(TCHAR chTarget);
    void TrimLeft(LPCTSTR lpszTargets);

    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
    int Remove(TCHAR chRemove);
    int Insert(int nIndex, TCHAR ch);
    int Insert(int nIndex, LPCTSTR pstr);
    int Delete(int nIndex, int nCount = 1);

    // Zero-based index of the first match, or -1.
    int Find(TCHAR ch) const;
    int Find(TCHAR ch, int nStart) const;
    int Find(LPCTSTR lpszSub) const;
    int Find(LPCTSTR lpszSub, int nStart) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR lpszCharSet) const;

    void AFX_CDECL Format(LPCTSTR lpszFormat, ...);
    void AFX_CDECL Format(UINT nFormatID, ...);
    void FormatV(LPCTSTR lpszFormat, va_list argList);

    // Loads a string resource of any length from AfxGetResourceHandle(). FALSE, with the
    // string left empty, when there is no such string.
    BOOL LoadString(UINT nID);

    // A buffer of at least nMinBufLength characters plus a terminating zero, holding the
    // string. Call ReleaseBuffer before any other member.
    LPTSTR GetBuffer(int nMinBufLength);
    // As GetBuffer, with the length set to nNewLength.
    LPTSTR GetBufferSetLength(int nNewLength);
    // Ends a GetBuffer: nNewLength characters are the string; -1 takes them up to the
    // first zero in the buffer.
    void ReleaseBuffer(int nNewLength = -1);
    void FreeExtra();
    int GetAllocLength() const { return static_cast<int>(m_buf.size()); }

private:
    std::string_view View() const { return std::string_view(m_buf.data(), m_nDataLength); }
    void Assign(std::string&& text);
    void Assign(std::string_view text) { Assign(std::string(text)); }

    // The characters; size() is the length of the buffer handed out by GetBuffer, at
    // least m_nDataLength. The character at m_nDataLength is always zero.
    std::string m_buf;
    int m_nDataLength = 0;
};

bool AFXAPI operator==(const CString& s1, const CString& s2);
bool AFXAPI operator==(const CString& s1, LPCTSTR s2);
bool AFXAPI operator==(LPCTSTR s1, const CString& s2);
bool AFXAPI operator!=(const CString& s1, const CString& s2);
bool AFXAPI operator!=(const CString& s1, LPCTSTR s2);
bool AFXAPI operator!=(LPCTSTR s1, const CString& s2);
bool AFXAPI operator<(const CString& s1, const CString& s2);
bool AFXAPI operator<(const CString& s1, LPCTSTR s2);
bool AFXAPI operator<(LPCTSTR s1, const CString& s2);
bool AFXAPI operator>(const CString& s1, const CString& s2);
bool AFXAPI operator>(const CString& s1, LPCTSTR s2);
bool AFXAPI operator>(LPCTSTR s1, const CString& s2);
bool AFXAPI operator<=(const CString& s1, const CString& s2);
bool AFXAPI operator<=(const CString& s1, LPCTSTR s2);
bool AFXAPI operator<=(LPCTSTR s1, const CString& s2);
bool AFXAPI operator>=(const CString& s1, const CString& s2);
bool AFXAPI operator>=(const CString& s1, LPCTSTR s2);
bool AFXAPI operator>=(LPCTSTR s1, const CString& s2);
