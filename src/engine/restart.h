// restart.h : replacing a file in use at the next system start.
#pragma once

#include "afx/afx.h"
#include "win32/win32.h"

// Asks for lpszSource (the new file) to replace lpszTarget (the file in use) at the next
// start; both are full paths. The system's delayed move is used where there is one;
// otherwise the entry "target=source" is added to the [rename] section of wininit.ini in
// the Windows folder. TRUE when the request is recorded (an identical wininit.ini entry
// already there counts); FALSE when neither way could record it. Throws the
// CFileException of creating the new wininit.ini. The caller sets the application's
// restart-needed flag.
BOOL QueueReplaceAtRestart(LPCTSTR lpszSource, LPCTSTR lpszTarget);
