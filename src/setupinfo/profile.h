// profile.h : the toolkit for profile (INI-style) files: a setting bound to its file,
// section and key; an enumerator over the keys of a section; the accessors of the
// '|'-separated fields packed into one value; and printf-style formatting into
// 512-byte buffers.
//
// Every file access goes through the system's private-profile calls, which read the file
// on every call; nothing here caches a file. An empty file path stands for the
// application's own profile file (the program's name with extension INI, in the Windows
// folder).
//
// The reading loop every reader of the setup information uses:
//
//     CProfileSection section("groups");
//     section.m_filePath = file;
//     CProfileEntry entry;
//     for (BOOL bMore = section.First(entry); bMore; bMore = section.Next(entry)) {
//         entry.Read();
//         GetField(strName, entry.GetValue(), 0, '|');
//         ...
//     }
#pragma once

#include "afx/afx.h"
#include "engine/pathname.h"

// Longest formatted text: FormatText and its relatives format into 512 bytes.
#define PROFILE_TEXT_MAX 511

// A setting that lives in a profile file.
class CProfileSetting {
public:
    CProfileSetting();
    CProfileSetting(LPCTSTR lpszSection, LPCTSTR lpszKey, const CPathName* pFile,
                    BOOL bWriteOnDestroy, BOOL bReadOnCreate);
    virtual ~CProfileSetting();

    virtual BOOL IsModified() = 0;
    virtual BOOL Read() = 0;
    virtual BOOL Write() = 0;

    void SetFile(const CPathName& path) { m_filePath = path; }
    void SetSection(LPCTSTR lpszSection) { m_strSection = lpszSection; }
    void SetKey(LPCTSTR lpszKey) { m_strKey = lpszKey; }

    BOOL m_bWriteOnDestroy; // write back on destruction when modified
    BOOL m_bReadOnCreate;   // read at construction (with a section and a key)
    CString m_strSection;
    CString m_strKey;
    CPathName m_filePath; // empty: the application's own profile file

protected:
    // The file to hand to the profile calls: m_filePath, or the application's own
    // profile file when it is empty. FALSE when there is no file to use.
    BOOL GetProfileFile(CString& strFile) const;
};

// A setting whose value is text.
class CProfileEntry : public CProfileSetting {
public:
    CProfileEntry();
    CProfileEntry(LPCTSTR lpszValue, LPCTSTR lpszSection, LPCTSTR lpszKey, const CPathName* pFile,
                  BOOL bWriteOnDestroy, BOOL bReadOnCreate);
    ~CProfileEntry() override;

    void SetValue(LPCTSTR lpszValue) { m_strValue = lpszValue; }
    const CString& GetValue() const { return m_strValue; }

    // The value differs from the one last read (exact comparison).
    BOOL IsModified() override;
    // Reads the whole value, whatever its length, with the current value as the default;
    // TRUE when the value read (or the default) is not empty.
    BOOL Read() override;
    // Writes the value; m_strLoaded stays as it was.
    BOOL Write() override;

    CString m_strValue;
    CString m_strLoaded;
};

// Enumerates the keys of one section in the order they stand in the file.
class CProfileSection {
public:
    explicit CProfileSection(LPCTSTR lpszSection);
    ~CProfileSection();
    CProfileSection(const CProfileSection&) = delete;
    CProfileSection& operator=(const CProfileSection&) = delete;

    // Fetches all key names and puts the first into entry (section, file and key; the
    // value is not read). FALSE for a missing or empty section.
    BOOL First(CProfileEntry& entry);
    // The next key into entry; FALSE (and the key list freed) after the last.
    BOOL Next(CProfileEntry& entry);
    void FreeKeys();

    CPathName m_filePath; // set by the caller before First; empty: the application's file
    CString m_strSection;
    char* m_pKeys;    // key names, each ended by a zero, the list by an empty one; owned
    char* m_pNextKey; // into m_pKeys: the key Next gives

private:
    void FillEntry(CProfileEntry& entry);
};

// The '|' fields of a value (callers pass '|' as the separator). Field nField counts
// from 0; a field is missing when the value has fewer than nField separators.
// GetField empties the output for a missing field; the typed accessors leave it alone.
// Numbers are read as atol reads them: leading white space, one sign, decimal digits up
// to the first other character (0 when there are none).
BOOL GetField(CString& strField, LPCTSTR lpszValue, int nField, TCHAR chSeparator);
BOOL GetShortField(short& nOutput, LPCTSTR lpszValue, int nField, TCHAR chSeparator);
BOOL GetLongField(LONG& nOutput, LPCTSTR lpszValue, int nField, TCHAR chSeparator);
BOOL GetBoolField(int& nOutput, LPCTSTR lpszValue, int nField, TCHAR chSeparator);

// The decimal conversion of the field accessors, in 32-bit arithmetic that wraps as the
// old run-time library's atol did.
LONG ProfileTextToLong(LPCTSTR lpszText);

// printf-style formatting (the Windows run-time library's rules) into a 512-byte buffer:
// a longer text is cut to 511 characters. The result is assigned to strOutput; the
// return value is its length.
int AFX_CDECL FormatText(CString& strOutput, LPCTSTR lpszFormat, ...);
int FormatTextV(CString& strOutput, LPCTSTR lpszFormat, va_list argList);
// As FormatText with string nFormatID of the string table as the format; 0 and the
// output unchanged when there is no such string.
int AFX_CDECL FormatResourceText(CString& strOutput, UINT nFormatID, ...);
// String nID of the string table; empty when there is none.
CString LoadResourceText(UINT nID);
