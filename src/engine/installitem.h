// installitem.h : CInstallItem, the archive reader of one item of the file list, as far
// as reading its volumes goes: moving on to the next diskette in the middle of a member,
// and reporting progress every 4096 bytes.
//
// The item asks the application object for what only it knows through CInstallSite: the
// folder the diskettes are read from, the prompt that makes a diskette's file reachable
// there, and the progress receiver. The copy engine adds the item's file-list fields and
// its Install operation to this class.
#pragma once

#include "afx/afx.h"
#include "engine/archive.h"
#include "engine/pathname.h"

class CGroup;
class CInstallItem;

// Implemented by the application object (CSetupApp).
class CInstallSite {
public:
    virtual ~CInstallSite() {}

    // Makes the file lpszFileName of diskette nDiskette reachable in the source folder
    // (which it may change to the diskette's own folder); FALSE when the user cancelled.
    virtual BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) = 0;
    // The folder the diskettes' files are read from (the application's m_pSourcePath).
    virtual CPathName GetSourcePath() = 0;
    // Every 4096 bytes read through the item; while the installation is succeeding and
    // a progress receiver is registered, the receiver updates its gauge, may pump
    // messages and may call the item's Abort.
    virtual void OnItemProgress(CInstallItem* pItem) = 0;
};

class CInstallItem : public CArchiveFile {
public:
    explicit CInstallItem(CInstallSite* pSite);

    // Progress to the site.
    void OnBlockBoundary() override;
    // A short read: closes the volume; while a member that continues is being
    // extracted, opens the next volume (next diskette) and returns FALSE.
    BOOL OnVolumeEnd() override;

    // The list order (CInstallItemList::InsertByDiskette puts a new item in front of the
    // first listed item for which this is TRUE with the new item as pOther): this item's
    // diskette is higher, or the same and this item continues onto the next diskette
    // while pOther does not.
    BOOL GoesBefore(const CInstallItem* pOther) const;

    int m_nDiskette; // the diskette that holds the current volume
    CInstallSite* m_pSite;

    // The entry of the group's file list (read by setupinfo's ReadGroupItems).
    CString m_strName;  // the key: a plain file name on its diskette, checked when read
    int m_nType;        // 0 plain file, 1 archive
    LONG m_nSize;       // bytes (unpacked bytes of an archive)
    int m_nFileCount;   // files in the archive
    BOOL m_bContinues;  // the archive continues onto the next diskette
    int m_nDestination; // destination id of a plain file (16-bit value)
    CString m_strText;  // kept, not used
    CGroup* m_pGroup;   // the group whose file list holds the item; not owned
};

// The name of the volume after lpszFileName: its last character one higher. FALSE when
// there is none (an empty name, or a last character that cannot go higher).
BOOL NextVolumeName(LPCTSTR lpszFileName, CString& strNext);
