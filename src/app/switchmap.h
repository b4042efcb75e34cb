// switchmap.h : CSwitchMap, the command line as a map of switches.
//
// The command line is split at spaces (a run of spaces separates like one; there is no
// quoting). A token that begins with the switch character is a switch:
//
//   "/"          ignored
//   "/PP:C:\X"   key "PP", value "C:\X"  (the text up to the first colon is the key)
//   "/U"         key "U", value ""       (no colon: the key is the one character after
//   "/Dabc"      key "D", value "abc"     the switch character, the rest is the value)
//
// Any other token is a positional argument, stored under "#0", "#1", ... in the order
// of the positional arguments. Keys are case-sensitive; a later occurrence of a key
// replaces the earlier value.
#pragma once

#include "afx/afx.h"
#include "afx/afxcoll.h"

class CSwitchMap : public CMapStringToString {
public:
    CSwitchMap();
    // Parses lpszCommandLine (which may be NULL) with chSwitch as the switch character.
    CSwitchMap(LPCTSTR lpszCommandLine, TCHAR chSwitch);

    // Adds the switches and positional arguments of lpszCommandLine.
    void Parse(LPCTSTR lpszCommandLine, TCHAR chSwitch);
    // TRUE when the key was given (with any value).
    BOOL HasSwitch(LPCTSTR lpszKey) const;

protected:
    void AddToken(const CString& strToken, TCHAR chSwitch);

    int m_nPositional; // positional arguments seen so far
};
