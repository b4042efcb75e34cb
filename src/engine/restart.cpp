// restart.cpp : QueueReplaceAtRestart.
#include "engine/restart.h"

#include "engine/pathname.h"
#include "engine/rewriter.h"

BOOL QueueReplaceAtRestart(LPCTSTR lpszSource, LPCTSTR lpszTarget) {
    if (::MoveFileEx(lpszSource, lpszTarget,
                     MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
        return TRUE;

    // No delayed move on this system: Windows 95 reads wininit.ini at start.
    CPathName pathInit(CPathName::pathWindows);
    pathInit.SetFileName("wininit.ini");
    CRenameSectionWriter writer(pathInit.GetPath());
    return writer.AddEntry("rename", lpszTarget, lpszSource);
}
