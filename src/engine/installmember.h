// installmember.h : CInstallMember, one file of an install item on its way into place,
// and the page that watches the copying.
//
// While a file is installed, the copying page's current member designates it: every
// 4096 bytes read from the item the page reads the member's write count
// (m_nWriteCount), its entry's unpacked size (m_header.dwUnpackedSize) and its target
// (m_target) for its gauge and texts.
#pragma once

#include "engine/archive.h"
#include "engine/pathname.h"

class CInstallItem;

class CInstallMember : public CArchiveMember {
public:
    CInstallMember();

    CInstallItem* m_pItem;   // the item the data comes from; not owned
    CPathName m_target;      // the destination folder with the source name's file name
    CPathName m_temp;        // the temporary file beside the target
    BOOL m_bMovedIntoPlace;  // the new file was moved to m_target
    BOOL m_bReplacedOlder;   // an existing copy was older (replaced now or at restart)
};

// The page that shows the copying (the copying page): the engine names the file it is
// installing, and says when the user cancelled the installation.
class CCopyProgressPage {
public:
    virtual ~CCopyProgressPage() {}
    // pMember while a file is installed, NULL between files.
    virtual void SetCurrentMember(CInstallMember* pMember) = 0;
    // The installation was cancelled (the insert-diskette prompt, the page's question):
    // the page's next page becomes the one that reports an incomplete installation.
    virtual void OnInstallCancelled() = 0;
};
