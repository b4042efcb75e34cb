// progitems.cpp : program groups over DDE and shortcut files.
#include "system/progitems.h"

#include <cstdarg>
#include <cstring>

namespace {

// DDE notifications are of no interest to a client that only executes commands.
HDDEDATA CALLBACK DdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return (HDDEDATA)1;
}

// The wait is synchronous: a command to a server that doesn't answer holds the caller for up to
// this long before it counts as failed.
const DWORD DDE_TIMEOUT = 1000; // milliseconds for each transaction

const TCHAR szProgman[] = "PROGMAN";
const TCHAR szProgmanExe[] = "progman.exe";
const TCHAR szShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The cast to unsigned matters where char is signed: an accented letter such as E9 would be -23,
// below 0x20, and be taken for a control character. Tabs and line ends count as control
// characters; an empty text has none.
BOOL HasControlChar(LPCTSTR lpszText) {
    for (LPCTSTR p = lpszText; *p != '\0'; p++) {
        if ((unsigned char)*p < 0x20)
            return TRUE;
    }
    return FALSE;
}

// The "Programs" folder of the user's Shell Folders; empty when it is missing, not a
// string, or does not fit a path.
CString ReadUserProgramsFolder() {
    CString strFolder;
    HKEY hKey = NULL;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, szShellFolders, 0, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        return strFolder;
    char szValue[MAX_PATH];
    DWORD dwType = REG_NONE;
    // The size goes in as the room in the buffer and comes back as the bytes of the value. A value
    // longer than the buffer makes the query fail, so the folder stays empty and the caller takes
    // its fallback.
    DWORD cbValue = sizeof(szValue);
    if (::RegQueryValueExA(hKey, "Programs", NULL, &dwType, (LPBYTE)szValue, &cbValue) ==
            ERROR_SUCCESS &&
        dwType == REG_SZ && cbValue > 0) {
        // A registry string need not be stored with its closing NUL. A 10-byte value gets one at
        // index 10; a value that fills the whole buffer gives up its last byte for it.
        szValue[cbValue < sizeof(szValue) ? cbValue : sizeof(szValue) - 1] = '\0';
        strFolder = szValue;
    }
    ::RegCloseKey(hKey);
    return strFolder;
}

// The command text of a format, or FALSE when it would not fit PROGMAN_COMMAND_SIZE.
BOOL FormatCommandV(CString& strCommand, LPCTSTR lpszFormat, va_list argList) {
    va_list argCount;
    // Measuring the text uses up an argument list, so it works on a copy and leaves argList for
    // the real formatting below.
    va_copy(argCount, argList);
    const int nLength = _vscprintf(lpszFormat, argCount);
    va_end(argCount);
    // The length doesn't count the closing NUL, so the longest text accepted is
    // PROGMAN_COMMAND_SIZE - 1 characters. A negative length means the format failed. In both
    // cases strCommand keeps its earlier value.
    if (nLength < 0 || nLength >= PROGMAN_COMMAND_SIZE)
        return FALSE;
    char szBuffer[PROGMAN_COMMAND_SIZE];
    _vsnprintf(szBuffer, sizeof(szBuffer), lpszFormat, argList);
    szBuffer[nLength] = '\0';
    strCommand = szBuffer;
    return TRUE;
}

BOOL AFX_CDECL FormatCommand(CString& strCommand, LPCTSTR lpszFormat, ...) {
    va_list argList;
    va_start(argList, lpszFormat);
    const BOOL bFits = FormatCommandV(strCommand, lpszFormat, argList);
    va_end(argList);
    return bFits;
}

// Calls f for each of the site's program items that names a file, letting the site pump
// its messages after each, so that the window stays alive over a long list.
template <typename F>
void ForEachProgramItem(CProgramItemSite* pSite, F&& f) {
    CProgramItemMap* pItems = pSite->GetProgramItems();
    POSITION pos = pItems->GetStartPosition();
    while (pos != NULL) {
        CString strKey;
        CObject* pObject = NULL;
        // GetNextAssoc moves pos on before the item is looked at, so the continue below can't loop
        // on the same item.
        pItems->GetNextAssoc(pos, strKey, pObject);
        CProgramItem* pItem = (CProgramItem*)pObject;
        // A target line that stops before its path field, such as "Read.Me=0|0|0|Read me", makes
        // an item without a file. Creation and removal both walk through here, so they pass over
        // the same items.
        if (pItem->m_path.GetPath().IsEmpty())
            continue;
        f(pItem);
        pSite->PumpMessages();
    }
}

} // namespace

// ---- Field checks -------------------------------------------------------------------------

BOOL IsSafeUnquotedField(LPCTSTR lpszText) {
    // For text that stands bare in a command, where these characters part the fields or end the
    // command: a name "Setup, new" would reach ReplaceItem as two arguments. NULL is refused, an
    // empty text passes.
    return lpszText != NULL && !HasControlChar(lpszText) && strpbrk(lpszText, "\"()[],") == NULL;
}

BOOL IsSafeQuotedField(LPCTSTR lpszText) {
    // Between quotes only another quote ends the field, so "Tools (new)" passes here though it
    // fails the unquoted check.
    return lpszText != NULL && !HasControlChar(lpszText) && strchr(lpszText, '"') == NULL;
}

BOOL IsPlainFileName(LPCTSTR lpszName) {
    if (lpszName == NULL || *lpszName == '\0' || HasControlChar(lpszName) ||
        strpbrk(lpszName, "\\/:*?\"<>|") != NULL)
        return FALSE;
    // "." and ".." name folders, and the system drops trailing dots and blanks.
    for (LPCTSTR p = lpszName; *p != '\0'; p++) {
        // One character other than a dot or blank is enough: ".profile" passes, while "...", ". ."
        // and a lone blank run to the end of the loop and are refused.
        if (*p != '.' && *p != ' ')
            return TRUE;
    }
    return FALSE;
}

// ---- CDdeClient ---------------------------------------------------------------------------

CDdeClient::CDdeClient() : m_bInitialized(FALSE), m_idInst(0), m_hConv(NULL) {}

CDdeClient::~CDdeClient() {
    if (m_bInitialized)
        ::DdeUninitialize(m_idInst);
}

BOOL CDdeClient::Initialize() {
    // Callers may repeat this freely, as the library is set up once per client. After a failure
    // the flag stays FALSE, so the next call tries again.
    if (!m_bInitialized)
        m_bInitialized = ::DdeInitializeA(&m_idInst, DdeCallback, 0, 0) == DMLERR_NO_ERROR;
    return m_bInitialized;
}

BOOL CDdeClient::Connect(LPCTSTR lpszService, LPCTSTR lpszTopic) {
    // This has to come before the strings are made: CDdeString copies m_idInst in its initializer
    // list, ahead of its own call to Initialize, and until the client is initialized that id is 0.
    if (!Initialize())
        return FALSE;
    CDdeString service(*this, lpszService);
    CDdeString topic(*this, lpszTopic);
    m_hConv = ::DdeConnect(m_idInst, service, topic, NULL);
    return m_hConv != NULL;
}

BOOL CDdeClient::Disconnect() {
    const BOOL bDone = ::DdeDisconnect(m_hConv);
    // The handle is kept when the call fails, so that the disconnect can be tried again on the
    // same conversation.
    if (bDone)
        m_hConv = NULL;
    return bDone;
}

HDDEDATA CDdeClient::Transact(LPBYTE pData, DWORD cbData, LPCTSTR lpszItem, UINT wType, UINT wFmt,
                              LPDWORD pdwResult) {
    if (!Initialize())
        return NULL;
    // The string handle lives until the end of this function, and so through the whole synchronous
    // transaction.
    CDdeString item(*this, lpszItem);
    return ::DdeClientTransaction(pData, cbData, m_hConv, item, wFmt, wType, DDE_TIMEOUT,
                                  pdwResult);
}

HDDEDATA CDdeClient::Execute(LPBYTE pData, DWORD cbData, UINT wFmt) {
    // An execute transaction has no item, so the name passed is empty. The server's answer is just
    // success or failure, which the handle returned tells.
    return Transact(pData, cbData, "", XTYP_EXECUTE, wFmt, NULL);
}

BOOL AFX_CDECL CDdeClient::ExecuteFormat(LPCTSTR lpszFormat, ...) {
    CString strCommand;
    va_list argList;
    va_start(argList, lpszFormat);
    const BOOL bFits = FormatCommandV(strCommand, lpszFormat, argList);
    va_end(argList);
    if (!bFits)
        return FALSE;
    // The count includes the closing NUL, so "[DeleteItem (Setup)]" goes out as 21 bytes for its
    // 20 characters.
    return Execute((LPBYTE)(LPCTSTR)strCommand, strCommand.GetLength() + 1, CF_TEXT) != NULL;
}

// ---- CDdeString ---------------------------------------------------------------------------

CDdeString::CDdeString(CDdeClient& client, LPCTSTR lpszText)
    : m_idInst(client.m_idInst), m_hsz(NULL) {
    if (client.Initialize())
        m_hsz = ::DdeCreateStringHandleA(m_idInst, lpszText, CP_WINANSI);
}

CDdeString::~CDdeString() {
    // The handle belongs to the client's DDE instance, so a CDdeString has to go before its client
    // does; as locals of the client's own methods they do.
    if (m_hsz != NULL)
        ::DdeFreeStringHandle(m_idInst, m_hsz);
}

// ---- CProgmanClient -----------------------------------------------------------------------

CProgmanClient::CProgmanClient(CProgramItemSite* pSite)
    : m_bConnected(FALSE), m_pSite(pSite), m_bStarted(FALSE), m_bUnreachable(FALSE) {}

CProgmanClient::~CProgmanClient() {
    DisconnectProgman();
}

// Connects while not connected; when that fails and bStart is set, starts Program Manager
// and tries once more. Program Manager is started once for the client's life: when it
// cannot be reached after that start, no later command tries again.
BOOL CProgmanClient::EnsureProgman(BOOL bStart) {
    // At most two rounds: the first connects or starts Program Manager, and the second connects or
    // gives up. With bStart FALSE and nothing started yet there is a single try.
    while (!m_bConnected) {
        if (m_bUnreachable)
            return FALSE;
        if (m_dde.Connect(szProgman, szProgman)) {
            m_bConnected = TRUE;
            return TRUE;
        }
        // Only a failure after the start counts as final. A failed try with bStart FALSE leaves
        // the flag alone, so a later command may still start Program Manager.
        if (m_bStarted)
            m_bUnreachable = TRUE;
        if (!bStart || m_bStarted)
            return FALSE;
        ::WinExec(szProgmanExe, SW_SHOW);
        m_bStarted = TRUE;
        bStart = FALSE;
    }
    return TRUE;
}

BOOL CProgmanClient::SendCreateGroup(LPCTSTR lpszGroup) {
    // The result isn't needed: without a connection the conversation handle is NULL, and the
    // command below fails and reports it.
    EnsureProgman(TRUE);
    return m_dde.ExecuteFormat("[CreateGroup (\"%s\")]", lpszGroup);
}

BOOL CProgmanClient::SendDeleteGroup(LPCTSTR lpszGroup) {
    EnsureProgman(TRUE);
    return m_dde.ExecuteFormat("[DeleteGroup(\"%s\")]", lpszGroup);
}

BOOL CProgmanClient::SendReplaceItem(LPCTSTR lpszName) {
    // Unlike the group commands, this and SendDeleteItem don't connect and act on the active
    // group. SendCreateGroup has to run first, since it makes the connection and makes the group
    // the active one, also when the group already exists.
    return m_dde.ExecuteFormat("[ReplaceItem (%s)]", lpszName);
}

BOOL CProgmanClient::SendDeleteItem(LPCTSTR lpszName) {
    return m_dde.ExecuteFormat("[DeleteItem (%s)]", lpszName);
}

BOOL CProgmanClient::SendAddItem(LPCTSTR lpszCommandLine, LPCTSTR lpszName, LPCTSTR lpszIconPath,
                                 int nIconIndex, int x, int y, LPCTSTR lpszDefaultFolder,
                                 int nHotKey, BOOL bMinimize) {
    EnsureProgman(TRUE);
    CString strHotKey;
    // A hot key of -1 stands for none and leaves its field empty; the commas around it stay,
    // because Program Manager tells the fields by position.
    if (nHotKey != -1)
        strHotKey.Format("%d", nHotKey);
    const BOOL bMin = bMinimize ? 1 : 0;
    return m_dde.ExecuteFormat(
        "[AddItem (%s,\"%s\",%s,%d,%d,%d,%s,%s,%d)]", lpszCommandLine, lpszName,
        lpszIconPath != NULL && *lpszIconPath != '\0' ? lpszIconPath : lpszCommandLine, nIconIndex,
        x, y, lpszDefaultFolder != NULL ? lpszDefaultFolder : "", (LPCTSTR)strHotKey, bMin);
}

CString CProgmanClient::MakeCommandLine(LPCTSTR lpszProgramPath, LPCTSTR lpszArguments) {
    CString strCommandLine;
    // A path with a blank needs quotes, or the program name would end at the blank: C:\My
    // App\A.EXE with /x becomes "C:\My App\A.EXE" /x.
    if (strpbrk(lpszProgramPath, " \t") != NULL)
        strCommandLine.Format("\"%s\"", lpszProgramPath);
    else
        strCommandLine = lpszProgramPath;
    // NULL leaves the arguments out altogether, while an empty text still adds the parting blank.
    if (lpszArguments != NULL) {
        strCommandLine += ' ';
        strCommandLine += lpszArguments;
    }
    return strCommandLine;
}

void CProgmanClient::LogLeftOut(LPCTSTR lpszName, LPCTSTR lpszWhy) {
    // A client may be made without a site; its messages are then dropped.
    if (m_pSite == NULL)
        return;
    CString strText;
    strText.Format("Program item %s left out: %s", lpszName, lpszWhy);
    m_pSite->LogEvent(strText);
}

// Every field is checked before anything is sent, so an item that cannot be made leaves
// Program Manager as it was: no command can be ended early or a second one slipped in by
// a field, and none is cut short.
BOOL CProgmanClient::AddProgramItem(LPCTSTR lpszGroup, LPCTSTR lpszProgramPath,
                                    LPCTSTR lpszArguments, LPCTSTR lpszName, LPCTSTR lpszIconPath,
                                    int nIconIndex, int x, int nShowCmd) {
    const CString strCommandLine = MakeCommandLine(lpszProgramPath, lpszArguments);
    // The group name appears between quotes only, so the milder check will do. The item name also
    // goes bare into ReplaceItem and therefore has to pass the stricter one below.
    if (!IsSafeQuotedField(lpszGroup)) {
        LogLeftOut(lpszName, "the group name would break a Program Manager command");
        return FALSE;
    }
    // The raw path and arguments are checked, not strCommandLine: the quotes that MakeCommandLine
    // puts around a path with blanks would fail the check, though they come in a pair and do no
    // harm.
    if (!IsSafeUnquotedField(lpszName) || !IsSafeUnquotedField(lpszProgramPath) ||
        (lpszArguments != NULL && !IsSafeUnquotedField(lpszArguments)) ||
        (lpszIconPath != NULL && !IsSafeUnquotedField(lpszIconPath))) {
        LogLeftOut(lpszName, "a field would break a Program Manager command");
        return FALSE;
    }
    const int y = (nShowCmd == SW_SHOWMINIMIZED || nShowCmd == SW_MINIMIZE) ? 1 : 0;
    // The same choice is made in SendAddItem. The two have to agree, or the length tried below
    // would not be that of the command sent.
    const LPCTSTR lpszIcon =
        lpszIconPath != NULL && *lpszIconPath != '\0' ? lpszIconPath : (LPCTSTR)strCommandLine;
    // These texts are trials for their length and are thrown away. The formats have to match those
    // in the Send methods, and the last values \"\", \"\" and 0 are what SendAddItem makes of
    // NULL, -1 and FALSE.
    CString strCommand;
    if (!FormatCommand(strCommand, "[CreateGroup (\"%s\")]", lpszGroup) ||
        !FormatCommand(strCommand, "[ReplaceItem (%s)]", lpszName) ||
        !FormatCommand(strCommand, "[AddItem (%s,\"%s\",%s,%d,%d,%d,%s,%s,%d)]",
                       (LPCTSTR)strCommandLine, lpszName, lpszIcon, nIconIndex, x, y, "", "", 0)) {
        LogLeftOut(lpszName, "its Program Manager command would be too long");
        return FALSE;
    }

    EnsureProgman(TRUE);
    SendCreateGroup(lpszGroup);
    // ReplaceItem removes an item of this name and keeps its place for the next AddItem, so the
    // two must follow each other. Its result is ignored, since on a first installation there is
    // nothing to replace; the outcome of AddItem alone decides.
    SendReplaceItem(lpszName);
    return SendAddItem(strCommandLine, lpszName, lpszIconPath, nIconIndex, x, y, NULL, -1, FALSE);
}

BOOL CProgmanClient::RemoveProgramItem(LPCTSTR lpszGroup, LPCTSTR lpszName) {
    if (!IsSafeQuotedField(lpszGroup) || !IsSafeUnquotedField(lpszName)) {
        LogLeftOut(lpszName, "its name would break a Program Manager command");
        return FALSE;
    }
    EnsureProgman(TRUE);
    // CreateGroup serves here to make the group active, because DeleteItem takes no group name and
    // works on the active group.
    SendCreateGroup(lpszGroup);
    return SendDeleteItem(lpszName);
}

BOOL CProgmanClient::RemoveProgramGroup(LPCTSTR lpszGroup) {
    if (!IsSafeQuotedField(lpszGroup)) {
        LogLeftOut(lpszGroup, "the group name would break a Program Manager command");
        return FALSE;
    }
    return SendDeleteGroup(lpszGroup);
}

BOOL CProgmanClient::DisconnectProgman() {
    if (!m_bConnected)
        return FALSE;
    const BOOL bDone = m_dde.Disconnect();
    // The flag follows the real state: after a failed disconnect the client still counts as
    // connected. m_bStarted stays set in either case, so connecting again later won't start
    // Program Manager a second time.
    if (bDone)
        m_bConnected = FALSE;
    return bDone;
}

// ---- CProgramGroups -----------------------------------------------------------------------

CProgramGroups::CProgramGroups(CProgramItemSite* pSite)
    : CProgmanClient(pSite), m_bUseShortcuts(IsNewShell()), m_pShellLink(NULL),
      m_pPersistFile(NULL), m_bComInitialized(FALSE) {
    const CString strPrograms = ReadUserProgramsFolder();
    if (!strPrograms.IsEmpty()) {
        m_userPrograms.SetFolderPath(strPrograms);
    } else {
        // Without a usable registry value the folder is put together from the usual place, for
        // example C:\WINDOWS\Start Menu\Programs.
        m_userPrograms.SetToWindowsDirectory();
        m_userPrograms.AppendFolder("Start Menu");
        m_userPrograms.AppendFolder("Programs");
    }
}

CProgramGroups::~CProgramGroups() {
    // With Program Manager none of these is set, and the base class destructor ends the
    // conversation instead.
    if (m_pShellLink != NULL || m_pPersistFile != NULL || m_bComInitialized)
        CloseShellLink();
}

BOOL CProgramGroups::OpenShellLink(BOOL bStart) {
    if (!m_bUseShortcuts)
        return EnsureProgman(bStart);
    // Each shortcut gets a fresh object: the one of the last shortcut goes first.
    CloseShellLink();
    // A CoInitialize that succeeds, even because COM was already running on the thread, has to be
    // matched by one CoUninitialize; a failed one must not be. The flag records which it was.
    // Creation is tried in both cases, as COM may be running in another mode.
    m_bComInitialized = SUCCEEDED(::CoInitialize(NULL));
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  (LPVOID*)&m_pShellLink))) {
        m_pShellLink = NULL;
        return FALSE;
    }
    // A failure here leaves the link object and COM open. The next OpenShellLink or the destructor
    // releases them through CloseShellLink.
    if (FAILED(m_pShellLink->QueryInterface(IID_IPersistFile, (void**)&m_pPersistFile))) {
        m_pPersistFile = NULL;
        return FALSE;
    }
    return TRUE;
}

void CProgramGroups::CloseShellLink() {
    if (!m_bUseShortcuts) {
        DisconnectProgman();
        return;
    }
    // Both interfaces have to be released before CoUninitialize, which may unload the code behind
    // them. Each pointer holds a reference of its own, so each needs its own Release, and setting
    // it to NULL lets this method run again without harm.
    if (m_pPersistFile != NULL) {
        m_pPersistFile->Release();
        m_pPersistFile = NULL;
    }
    if (m_pShellLink != NULL) {
        m_pShellLink->Release();
        m_pShellLink = NULL;
    }
    if (m_bComInitialized) {
        ::CoUninitialize();
        m_bComInitialized = FALSE;
    }
}

CPathName CProgramGroups::GetGroupFolder(LPCTSTR lpszGroup) const {
    CPathName folder(m_userPrograms);
    folder.AppendFolder(lpszGroup);
    return folder;
}

CPathName CProgramGroups::GetShortcutPath(LPCTSTR lpszGroup, LPCTSTR lpszName) const {
    // AddShortcut and RemoveProgramItem both get the path from here, so removal looks for the very
    // file that was created: item Setup in group Main is Main\Setup.lnk under the user's programs
    // folder.
    CPathName path = GetGroupFolder(lpszGroup);
    path.SetFileTitle(lpszName);
    path.SetExtension("lnk");
    return path;
}

BOOL CProgramGroups::AddShortcut(LPCTSTR lpszGroup, LPCTSTR lpszProgramPath, LPCTSTR lpszArguments,
                                 LPCTSTR lpszName, LPCTSTR lpszWorkingPath, int nIconIndex,
                                 LPCTSTR lpszIconPath, int nShowCmd, int x) {
    if (!m_bUseShortcuts) {
        // Program Manager's item takes the working path in the icon path's place, and the
        // show command in x's, as the older setup did.
        (void)lpszIconPath;
        return AddProgramItem(lpszGroup, lpszProgramPath, lpszArguments, lpszName, lpszWorkingPath,
                              nIconIndex, nShowCmd, x);
    }
    // The group and the name become a folder and a file name: anything else could put a
    // shortcut outside the group's folder.
    if (!IsPlainFileName(lpszGroup) || !IsPlainFileName(lpszName)) {
        LogLeftOut(lpszName, "the group or item name is not a plain file name");
        return FALSE;
    }
    if (!OpenShellLink(TRUE))
        return FALSE;
    const CPathName folder = GetGroupFolder(lpszGroup);
    // The folder has to exist before Save, which doesn't make missing folders. Its result isn't
    // checked because a missing folder makes Save fail.
    folder.CreateFolder(TRUE);

    m_pShellLink->SetPath(lpszProgramPath);
    m_pShellLink->SetArguments(lpszArguments);
    m_pShellLink->SetDescription(lpszName);

    const CPathName shortcut = GetShortcutPath(lpszGroup, lpszName);
    const CString& strPath = shortcut.GetPath();
    // The shell saves to a wide-character path. This first call only counts, and with a length of
    // -1 the count includes the closing NUL: "A.lnk" gives 6. Zero means the conversion failed.
    const int nLength = ::MultiByteToWideChar(CP_ACP, 0, strPath, -1, NULL, 0);
    if (nLength <= 0)
        return FALSE;
    WCHAR* pszWide = new WCHAR[nLength + 1];
    ::MultiByteToWideChar(CP_ACP, 0, strPath, -1, pszWide, nLength);
    pszWide[nLength] = 0;
    const HRESULT hr = m_pPersistFile->Save((LPCOLESTR)pszWide, TRUE);
    // Freed before the result is looked at, so a failed Save doesn't leak the buffer.
    delete[] pszWide;
    return SUCCEEDED(hr);
}

BOOL CProgramGroups::RemoveProgramItem(LPCTSTR lpszGroup, LPCTSTR lpszName) {
    if (!m_bUseShortcuts)
        return CProgmanClient::RemoveProgramItem(lpszGroup, lpszName);
    if (!IsPlainFileName(lpszGroup) || !IsPlainFileName(lpszName)) {
        LogLeftOut(lpszName, "the group or item name is not a plain file name");
        return FALSE;
    }
    // Deleting the file is enough, so no shell link object is opened for it.
    return GetShortcutPath(lpszGroup, lpszName).DeleteFile(TRUE);
}

BOOL CProgramGroups::RemoveProgramGroup(LPCTSTR lpszGroup) {
    if (!m_bUseShortcuts)
        return CProgmanClient::RemoveProgramGroup(lpszGroup);
    // This check guards more than one item: with an empty name or "." the folder would be the
    // programs folder itself, and with ".." the one above it.
    if (!IsPlainFileName(lpszGroup)) {
        LogLeftOut(lpszGroup, "the group name is not a plain file name");
        return FALSE;
    }
    return GetGroupFolder(lpszGroup).RemoveFolder();
}

// ---- Free operations ----------------------------------------------------------------------

BOOL IsNewShell() {
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof(info));
    // GetVersionExA uses this size to tell which structure it was given and fails when it isn't
    // set.
    info.dwOSVersionInfoSize = sizeof(info);
    // An unknown version counts as the old shell, so the items go to Program Manager.
    if (!::GetVersionExA(&info))
        return FALSE;
    // Windows NT 3.51 has major version 3 and gets Program Manager groups; Windows 95 and NT 4.0
    // have 4 and get shortcuts.
    return info.dwMajorVersion > 3;
}

void CreateProgramItems(CProgramItemSite* pSite) {
    // One object serves the whole list, so the connection is shared and Program Manager is started
    // once at most. Its destructor closes whatever is open when the function ends.
    CProgramGroups groups(pSite);
    const CString strGroup = pSite->GetGroupName();
    // Destination 0 is the folder the work folders are relative to; without a record for it the
    // path is empty.
    const CString strApplication = pSite->GetDestinations()->GetDestinationPath(0);
    ForEachProgramItem(pSite, [&](CProgramItem* pItem) {
        CPathName workingPath;
        if (!pItem->m_strWorkDir.IsEmpty()) {
            workingPath.SetPath(strApplication);
            workingPath.SetFileName(pItem->m_strWorkDir);
        }
        // The result is dropped on purpose of the loop: an item that can't be made doesn't keep
        // the ones after it from being tried.
        groups.AddShortcut(strGroup, pItem->m_path.GetPath(), pItem->m_strArguments,
                           pItem->m_strName, workingPath.GetPath(), pItem->m_nIconIndex, NULL,
                           pItem->m_bMinimized ? SW_SHOWMINIMIZED : SW_SHOW, 5);
    });
}

void RemoveProgramItems(CProgramItemSite* pSite) {
    CProgramGroups groups(pSite);
    const CString strGroup = pSite->GetGroupName();
    ForEachProgramItem(
        pSite, [&](CProgramItem* pItem) { groups.RemoveProgramItem(strGroup, pItem->m_strName); });
    // The group goes last, after its items have been removed from it. This call is made even when
    // the list held no items.
    groups.RemoveProgramGroup(strGroup);
}
