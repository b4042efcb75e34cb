/*
 * Cuts a command line into tokens at spaces and stores each as a key and value in the inherited
 * string map, so later queries are plain map lookups.
 */
#include "app/switchmap.h"

#include "setupinfo/profile.h"

CSwitchMap::CSwitchMap() : m_nPositional(0) {}

CSwitchMap::CSwitchMap(LPCTSTR lpszCommandLine, TCHAR chSwitch) : m_nPositional(0) {
    Parse(lpszCommandLine, chSwitch);
}

void CSwitchMap::Parse(LPCTSTR lpszCommandLine, TCHAR chSwitch) {
    if (lpszCommandLine == NULL)
        return;
    // The copy may raise the class library's memory exception; the caller lets it go.
    const CString strLine(lpszCommandLine);
    const int nLength = strLine.GetLength();
    int nStart = 0;
    while (nStart < nLength) {
        if (strLine[nStart] == ' ') {
            nStart++;
            continue;
        }
        int nEnd = strLine.Find(' ', nStart);
        if (nEnd < 0)
            nEnd = nLength;
        // The token is never empty, as AddToken's look at its first character requires.
        AddToken(strLine.Mid(nStart, nEnd - nStart), chSwitch);
        nStart = nEnd;
    }
}

void CSwitchMap::AddToken(const CString& strToken, TCHAR chSwitch) {
    if (strToken[0] != chSwitch) {
        CString strKey;
        // The count carries on over repeated Parse calls, so earlier arguments keep their keys.
        FormatText(strKey, "#%d", m_nPositional++);
        SetAt(strKey, strToken);
        return;
    }
    if (strToken.GetLength() == 1)
        return;
    const int nColon = strToken.Find(':');
    if (nColon >= 0) {
        // For "/PP:C:\X" nColon is 3: two characters make the key, and later colons stay in the
        // value.
        SetAt(strToken.Mid(1, nColon - 1), strToken.Mid(nColon + 1));
        return;
    }
    // "/UB" gives key "U" with value "B", not two switches.
    SetAt(strToken.Mid(1, 1), strToken.Mid(2));
}

BOOL CSwitchMap::HasSwitch(LPCTSTR lpszKey) const {
    CString strValue;
    return Lookup(lpszKey, strValue);
}
