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
class CInstallSite;

class CInstallMember : public CArchiveMember {
public:
    CInstallMember();

    // Puts the file whose entry was read last in place: extracts it next to its target,
    // replaces an older copy (now, or at the next restart when it is in use), writes the
    // install record and tells the program items where it went. A member for
    // destination -1 is passed over. Throws what extraction throws.
    void Install();
    // Creates the destination folder and picks the target and a new temporary file.
    void PrepareDestination();
    // The copy already installed: for the Windows and system folders (-2, -3) the
    // target's file name in the Windows folder, else in the system folder; for other
    // destinations the target itself. FALSE when there is none.
    BOOL FindExisting(CPathName& found) const;
    // Whether the extracted file (m_temp) should replace existing: by file version when
    // either has one, else by modification time.
    BOOL IsNewerThan(const CPathName& existing) const;
    void ReplaceTarget();
    void WriteInstallRecord();
    void RememberTarget();

    CInstallItem* m_pItem;  // the item the data comes from; not owned
    CPathName m_target;     // the destination folder with the source name's file name
    CPathName m_temp;       // the temporary file beside the target
    BOOL m_bMovedIntoPlace; // the new file was moved to m_target
    BOOL m_bReplacedOlder;  // an existing copy was older (replaced now or at restart)

protected:
    CInstallSite* GetSite() const;
    // Creates a new, empty file of a random eight-digit name beside m_target, which no
    // other file has; throws when none can be made.
    void CreateTempFile();
};

// How many names CreateTempFile tries before it gives up.
#define INSTALL_TEMP_TRIES 1000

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
