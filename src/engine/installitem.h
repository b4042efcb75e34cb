// installitem.h : CInstallItem, one item of the file list (a plain file or an archive)
// and its installation: reading its volumes (moving on to the next diskette in the
// middle of a member), reporting progress every 4096 bytes, and putting its files in
// place one CInstallMember at a time.
//
// The item asks the application object for what only it knows through CInstallSite: the
// folder the diskettes are read from, the prompt that makes a diskette's file reachable
// there, the progress receiver, the destinations and program items of the model, the
// installation record, the outcome flags, the shared-DLL counts and the error report.
#pragma once

#include "afx/afx.h"
#include "engine/archive.h"
#include "engine/pathname.h"

class CGroup;
class CInstallItem;
class CCopyProgressPage;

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

    // What the copy engine needs besides. The archive tools implement only the three
    // above, so these answer as a site without a model does: no destinations (a file
    // cannot be placed), no record, nothing counted, errors end the installation.

    // The folder of destination nId, in folder form; FALSE when the model has none.
    virtual BOOL GetDestinationFolder(int nId, CPathName& folder);
    // The section of the installation record that pGroup's files are listed under.
    virtual CString GetGroupKey(const CGroup* pGroup);
    // The installation record file; NULL when there is none.
    virtual CPathName* GetLogPath();
    // The application's m_bSuccess, and clearing it.
    virtual BOOL IsInstallSucceeding();
    virtual void MarkInstallFailed();
    // Sets the application's m_bRestartNeeded.
    virtual void SetRestartNeeded();
    // One more user of the shared DLL lpszPath (a full path).
    virtual void IncrementSharedDllCount(LPCTSTR lpszPath);
    // The program item keyed by lpszFileName (any letter case), if there is one, gets
    // lpszPath as its installed command path.
    virtual void SetProgramItemPath(LPCTSTR lpszFileName, LPCTSTR lpszPath);
    // Reports an item that could not be installed (message 17 with lpszFileName and the
    // exception's details, Continue or Cancel); TRUE when the user chose to continue.
    virtual BOOL AskContinueAfterError(CException* pException, LPCTSTR lpszFileName);
    // Dispatches the messages waiting for the program's windows.
    virtual void PumpWaitingMessages();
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

    // Installs the item's files; every error is reported here (Continue or Cancel) and
    // none leaves it. Afterwards the site's IsInstallSucceeding says whether to go on.
    // pPage (may be NULL) is told the file being installed and a cancel.
    void Install(CCopyProgressPage* pPage);
    // The bytes the item takes on a drive with clusters of nClusterSize bytes (0: the
    // plain byte count).
    int EstimateSpace(int nClusterSize) const;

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

protected:
    void InstallArchiveFiles(CCopyProgressPage* pPage);
    void InstallPlainFile(CCopyProgressPage* pPage, const CPathName& path);
};

// The name of the volume after lpszFileName: its last character one higher. FALSE when
// there is none (an empty name, or a last character that cannot go higher).
BOOL NextVolumeName(LPCTSTR lpszFileName, CString& strNext);
