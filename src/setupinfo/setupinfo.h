// setupinfo.h : the installation model read from the setup information file, and the
// installation record written from it for the removal.
//
// The setup information file is a profile file; every value is one line of '|' fields:
//
//   [destinations]   id (16-bit)        = name | number | path (a folder, ending in '\')
//   [diskettes]      diskette number    = label | second text
//   [groups]         group key          = name | description | minimum | typical | custom
//   [<group key>]    file on a diskette = size | type | file count | diskette | dest. id | text
//   [targets]        program item key   = icon | number | minimized | name | arguments |
//                                         working folder | command path
//
// The installation record ("myapp.log") holds "destinations", "groups" and "targets" in
// the same formats, so the same readers read it back in a removal run.
//
// The collections own their records and delete them when they are destroyed. The
// application object holds one of each (CSetupModel gathers them for the reading step
// and the record).
#pragma once

#include "afx/afx.h"
#include "afx/afxcoll.h"
#include "engine/installitem.h"
#include "engine/pathname.h"

class CDestinationMap;

// Predefined destination ids; 0 and up come from the setup information file.
#define DEST_NOT_INSTALLED (-1)
#define DEST_WINDOWS (-2)
#define DEST_SYSTEM (-3)
#define DEST_TEMP (-4)

class CDestination : public CObject {
    DECLARE_DYNAMIC(CDestination)
public:
    CDestination(short nId, CDestinationMap* pMap);

    short m_nId;
    CString m_strName;
    short m_nNumber; // -1 until set; kept and written back
    CDestinationMap* m_pMap;
    CPathName m_path; // a folder, with its trailing backslash
};

class CGroup : public CObject {
    DECLARE_DYNAMIC(CGroup)
public:
    explicit CGroup(LPCTSTR lpszKey);

    CString m_strKey;
    CString m_strName;
    CString m_strDescription;
    BOOL m_bSelected; // FALSE when read
    BOOL m_bMinimum;
    BOOL m_bTypical;
    BOOL m_bCustom;
};

class CDiskette : public CObject {
    DECLARE_DYNAMIC(CDiskette)
public:
    CDiskette(LPCTSTR lpszLabel, LPCTSTR lpszText);

    CString m_strLabel;
    CString m_strText; // kept, not used
};

class CProgramItem : public CObject {
    DECLARE_DYNAMIC(CProgramItem)
public:
    explicit CProgramItem(LPCTSTR lpszKey);

    CString m_strKey; // as written in the file
    int m_nIconIndex;
    CString m_strName;
    CString m_strArguments;
    int m_nNumber; // kept and written back
    int m_bMinimized;
    CString m_strWorkDir;
    CPathName m_path; // the command path; may be filled in by the copy engine
};

// Destinations by 16-bit id. Starts with the three predefined destinations -2 (Windows
// folder), -3 (system folder) and -4 (temporary folder).
class CDestinationMap : public CMapWordToOb {
public:
    CDestinationMap();
    ~CDestinationMap() override;

    CDestination* Find(int nId) const;
    // The record of nId, created when there is none.
    CDestination* FindOrAdd(int nId);
    // The path of destination nId; empty for an id that no destination has.
    CString GetDestinationPath(int nId) const;
    void DeleteAll();

    // Throws CInstallProfileException (code 0) when the section is missing or empty.
    void ReadDestinations(const CPathName& file);
    // Destinations 0 and up, in map order; the predefined ones are never written.
    void WriteDestinations(const CPathName& file) const;
};

// Groups by key, case-sensitive, in the class library's map order.
class CGroupMap : public CMapStringToOb {
public:
    ~CGroupMap() override;

    CGroup* Find(LPCTSTR lpszKey) const;
    void DeleteAll();

    // Throws CInstallProfileException (code 0) for a group whose key names one of the
    // file's own sections ("destinations", "groups", "targets", "diskettes" or the event
    // log's "Events", in any letter case): its section would be shared.
    void ReadGroups(const CPathName& file);
    void WriteGroups(const CPathName& file) const;
};

class CDisketteArray : public CObArray {
public:
    ~CDisketteArray() override;

    // The label of diskette nDiskette; empty when it has no record.
    CString GetLabel(int nDiskette) const;
    CDiskette* GetDiskette(int nDiskette) const;
    void DeleteAll();

    void ReadDiskettes(const CPathName& file);
};

// Program items by their key in lower case.
class CProgramItemMap : public CMapStringToOb {
public:
    ~CProgramItemMap() override;

    // The item whose key is lpszFileName in any letter case, or NULL.
    CProgramItem* FindByFileName(LPCTSTR lpszFileName) const;
    void DeleteAll();

    void ReadProgramItems(const CPathName& file);
    // Items with a command path only, under their lower-case keys.
    void WriteProgramItems(const CPathName& file) const;
};

// The install items of all groups in installation order.
class CInstallItemList : public CObList {
public:
    ~CInstallItemList() override;

    // In front of the first listed item that GoesBefore the new one, else at the end.
    void InsertByDiskette(CInstallItem* pItem);
    void DeleteAll();

    // The sum of the items' EstimateSpace(nClusterSize): over all items when bAll is
    // TRUE, else over the items whose group is selected.
    int TotalRequired(int nClusterSize, BOOL bAll) const;

    // Reads the section of every group of *pGroups, in map order; the items are made
    // with pSite (which may be NULL) and belong to their group. Throws
    // CInstallProfileException (code 0) for an entry whose key is not a plain file name.
    void ReadGroupItems(const CPathName& file, CGroupMap* pGroups, CInstallSite* pSite);
};

// The key in lower case: letters A to Z, and double-byte characters through the
// system's mapping.
CString ProgramItemKey(LPCTSTR lpszKey);

// The model collections of the application object, which owns them.
struct CSetupModel {
    CDestinationMap* m_pDestinations;
    CGroupMap* m_pGroups;
    CProgramItemMap* m_pProgramItems;
    CInstallItemList* m_pInstallItems;
    CDisketteArray* m_pDiskettes;
    CInstallSite* m_pSite; // given to the install items; may be NULL
};

// Called after each reader so that the windows stay alive (the page passes its message
// pump); may be NULL.
typedef void (*PFN_AFTERREADER)();

// Fills the model from the setup information file (or the installation record), in the
// order destinations, groups, program items, group items, diskettes, calling
// pfnAfterReader after each. Throws CInstallProfileException when the file has no
// destinations; nothing else is read then.
void ReadSetupInformation(const CSetupModel& model, const CPathName& file,
                          PFN_AFTERREADER pfnAfterReader = NULL);

// Writes destinations, groups and program items into the installation record.
void SaveInstallRecord(const CSetupModel& model, const CPathName& logPath);
