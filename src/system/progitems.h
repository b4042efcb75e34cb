// progitems.h : program items: Program Manager groups over DDE on systems before version
// 4, Start Menu shortcut files through the shell-link component from version 4 on.
//
// CProgramGroups hides which of the two serves; CreateProgramItems and RemoveProgramItems
// are what the install and uninstall sequences call. Nothing here shows a message or
// throws: results are returned, and an item that cannot be made safely is left out and
// told to the event log through the site.
#pragma once

#include "afx/afx.h"
#include "engine/pathname.h"
#include "setupinfo/setupinfo.h"
#include "win32/win32.h"

// What the program items need of the application object.
class CProgramItemSite {
public:
    virtual ~CProgramItemSite() {}
    // The program item records (the application's m_pProgramItems).
    virtual CProgramItemMap* GetProgramItems() = 0;
    // The destinations (m_pDestinations); destination 0 is the application's folder.
    virtual CDestinationMap* GetDestinations() = 0;
    // The program group's name (m_strGroupName).
    virtual CString GetGroupName() = 0;
    // Writes one event text into the event log.
    virtual void LogEvent(LPCTSTR lpszText) = 0;
    // Dispatches waiting messages so that the windows stay responsive.
    virtual void PumpMessages() = 0;
};

// The longest command text sent to Program Manager, with its terminating zero.
#define PROGMAN_COMMAND_SIZE 512

// One DDEML client conversation.
class CDdeClient {
public:
    CDdeClient();
    ~CDdeClient();

    BOOL Initialize();
    BOOL Connect(LPCTSTR lpszService, LPCTSTR lpszTopic);
    BOOL Disconnect();
    HDDEDATA Transact(LPBYTE pData, DWORD cbData, LPCTSTR lpszItem, UINT wType, UINT wFmt,
                      LPDWORD pdwResult);
    HDDEDATA Execute(LPBYTE pData, DWORD cbData, UINT wFmt);
    // Formats the command into a buffer of PROGMAN_COMMAND_SIZE characters and executes
    // it as CF_TEXT. A command that would not fit is not sent: FALSE.
    BOOL AFX_CDECL ExecuteFormat(LPCTSTR lpszFormat, ...);

    BOOL m_bInitialized;
    DWORD m_idInst;
    HCONV m_hConv;
};

// A DDE string handle of a text, held for one call.
class CDdeString {
public:
    CDdeString(CDdeClient& client, LPCTSTR lpszText);
    ~CDdeString();
    operator HSZ() const { return m_hsz; }

private:
    DWORD m_idInst;
    HSZ m_hsz;
};

// The Program Manager conversation and its commands.
class CProgmanClient {
public:
    explicit CProgmanClient(CProgramItemSite* pSite = NULL);
    virtual ~CProgmanClient();

    virtual BOOL AddProgramItem(LPCTSTR lpszGroup, LPCTSTR lpszProgramPath, LPCTSTR lpszArguments,
                                LPCTSTR lpszName, LPCTSTR lpszIconPath, int nIconIndex, int x,
                                int nShowCmd);
    virtual BOOL RemoveProgramItem(LPCTSTR lpszGroup, LPCTSTR lpszName);
    virtual BOOL RemoveProgramGroup(LPCTSTR lpszGroup);

    BOOL EnsureProgman(BOOL bStart);
    BOOL SendCreateGroup(LPCTSTR lpszGroup);
    BOOL SendDeleteGroup(LPCTSTR lpszGroup);
    BOOL SendReplaceItem(LPCTSTR lpszName);
    BOOL SendDeleteItem(LPCTSTR lpszName);
    BOOL SendAddItem(LPCTSTR lpszCommandLine, LPCTSTR lpszName, LPCTSTR lpszIconPath,
                     int nIconIndex, int x, int y, LPCTSTR lpszDefaultFolder, int nHotKey,
                     BOOL bMinimize);
    BOOL DisconnectProgman();

    // The command line of a program item: the path, quoted when it holds a blank or a
    // tab, then a blank and the arguments when arguments are given (also empty ones).
    static CString MakeCommandLine(LPCTSTR lpszProgramPath, LPCTSTR lpszArguments);

    CDdeClient m_dde;
    BOOL m_bConnected;

protected:
    void LogLeftOut(LPCTSTR lpszName, LPCTSTR lpszWhy);

    CProgramItemSite* m_pSite; // may be NULL: nothing is logged
    BOOL m_bStarted;           // progman.exe was started by this client
    BOOL m_bUnreachable;       // and could not be reached after that
};

// Program groups and their items, by whichever mechanism the system has.
class CProgramGroups : public CProgmanClient {
public:
    explicit CProgramGroups(CProgramItemSite* pSite = NULL);
    ~CProgramGroups() override;

    BOOL RemoveProgramItem(LPCTSTR lpszGroup, LPCTSTR lpszName) override;
    BOOL RemoveProgramGroup(LPCTSTR lpszGroup) override;
    virtual BOOL AddShortcut(LPCTSTR lpszGroup, LPCTSTR lpszProgramPath, LPCTSTR lpszArguments,
                             LPCTSTR lpszName, LPCTSTR lpszWorkingPath, int nIconIndex,
                             LPCTSTR lpszIconPath, int nShowCmd, int x);

    BOOL OpenShellLink(BOOL bStart);
    void CloseShellLink();
    CPathName GetGroupFolder(LPCTSTR lpszGroup) const;
    CPathName GetShortcutPath(LPCTSTR lpszGroup, LPCTSTR lpszName) const;

    BOOL m_bUseShortcuts;
    IShellLinkA* m_pShellLink;
    IPersistFile* m_pPersistFile;
    CPathName m_userPrograms;

protected:
    BOOL m_bComInitialized; // CoInitialize succeeded for the object held
};

// TRUE on version 4 and later, where the Start Menu shell keeps shortcut files.
BOOL IsNewShell();

// Makes an entry in the program group for every program item whose program was installed,
// and takes them and the group away again.
void CreateProgramItems(CProgramItemSite* pSite);
void RemoveProgramItems(CProgramItemSite* pSite);

// Whether a text may stand in a Program Manager command: unquoted, no quote, parenthesis,
// bracket, comma or control character; quoted, no quote or control character.
BOOL IsSafeUnquotedField(LPCTSTR lpszText);
BOOL IsSafeQuotedField(LPCTSTR lpszText);
// Whether a name is a plain file name: not empty, not only dots and blanks, and without
// a folder, a drive, wildcards, a quote, < > | or a control character.
BOOL IsPlainFileName(LPCTSTR lpszName);
