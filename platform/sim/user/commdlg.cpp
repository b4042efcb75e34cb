// commdlg.cpp : the Open and Save As common dialogs in their old (Windows 3.1) form, on
// the program's own template (OFN_ENABLETEMPLATE) with an optional hook procedure.
//
// The dialog works on the controls of that form (dlgs.h): the folder list lst2 holds the
// current folder's path, one line per level from the drive's root ("c:\", "setup",
// "disk01"), then the folders inside it; the drive list cmb2 the drives; stc1 the
// current folder as text ("c:\setup\disk01"); edt1 the file name; lst1 and cmb1 the files
// and the file types. Names are shown in lower case, as that form shows them.
//
// Opening a folder (double click on lst2, or OK or Enter while lst2 has the focus and
// another line is selected) makes it the current folder and refills the lists; the hook
// then gets LBSELCHSTRING for lst2 (a line merely selected there is not reported; a
// selection in the file list is). OK
// with a file name accepts it in the current folder once its folder exists, asks the
// hook with FILEOKSTRING, and ends the dialog; a name with wildcards becomes the file
// list's pattern; the name of a folder opens it.
//
// The Explorer form (OFN_EXPLORER) and the built-in templates are not offered: such a
// call says so on standard error and fails with CDERR_DIALOGFAILURE, as Windows does for
// a dialog it cannot make.
#include "win32/win32.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD g_dwExtendedError = 0;

struct FileDialog {
    LPOPENFILENAMEA ofn = nullptr;
    bool save = false;
    std::string folder; // the current folder, ending in a backslash
    std::string pattern = "*.*";
    int currentLine = 0;               // the current folder's line in lst2
    std::vector<std::string> patterns; // of the filter's types, in order
    UINT msgSelChange = 0;
    UINT msgFileOk = 0;
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool IsFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string FolderForm(std::string path) {
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

// The folder's full form ("C:\SETUP\"), or "" when the system cannot make one.
std::string FullFolder(const std::string& path) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full)
        return "";
    return FolderForm(full);
}

// What a search finds in folder: the subfolders, or the files matching pattern.
std::vector<std::string> List(const std::string& folder, const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const HANDLE h = FindFirstFileA((folder + pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::string name = data.cFileName;
        if (isFolder != folders || name == "." || name == "..")
            continue;
        names.push_back(Lower(name));
    } while (FindNextFileA(h, &data));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// The levels of a folder: "c:\", then each folder's name.
std::vector<std::string> Levels(const std::string& folder) {
    std::vector<std::string> levels;
    if (folder.size() < 3)
        return levels;
    levels.push_back(Lower(folder.substr(0, 3)));
    std::size_t from = 3;
    while (from < folder.size()) {
        const std::size_t end = folder.find('\\', from);
        levels.push_back(Lower(folder.substr(from, end - from)));
        from = end + 1;
    }
    return levels;
}

UINT_PTR CallHook(HWND hDlg, const FileDialog* d, UINT msg, WPARAM wp, LPARAM lp) {
    if ((d->ofn->Flags & OFN_ENABLEHOOK) == 0 || d->ofn->lpfnHook == nullptr)
        return 0;
    return d->ofn->lpfnHook(hDlg, msg, wp, lp);
}

void NotifySelection(HWND hDlg, const FileDialog* d, int id, int index) {
    CallHook(hDlg, d, d->msgSelChange, static_cast<WPARAM>(id),
             MAKELPARAM(static_cast<WORD>(index), CD_LBSELCHANGE));
}

void Fill(HWND hDlg, FileDialog* d) {
    const HWND folders = GetDlgItem(hDlg, lst2);
    SendMessageA(folders, LB_RESETCONTENT, 0, 0);
    const std::vector<std::string> levels = Levels(d->folder);
    // Inserted where they stand, so that a sorted list keeps the path's order.
    int line = 0;
    for (const std::string& level : levels)
        SendMessageA(folders, LB_INSERTSTRING, static_cast<WPARAM>(line++),
                     reinterpret_cast<LPARAM>(level.c_str()));
    d->currentLine = static_cast<int>(levels.size()) - 1;
    for (const std::string& name : List(d->folder, "*", true))
        SendMessageA(folders, LB_INSERTSTRING, static_cast<WPARAM>(line++),
                     reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageA(folders, LB_SETCURSEL, static_cast<WPARAM>(d->currentLine), 0);

    const HWND files = GetDlgItem(hDlg, lst1);
    SendMessageA(files, LB_RESETCONTENT, 0, 0);
    std::string patterns = d->pattern;
    // A type's pattern may list several, separated by ';'.
    std::size_t from = 0;
    while (from <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(';', from), patterns.size());
        const std::string one = Trim(patterns.substr(from, end - from));
        if (!one.empty())
            for (const std::string& name : List(d->folder, one, false))
                if (SendMessageA(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(name.c_str())) == LB_ERR)
                    SendMessageA(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        from = end + 1;
    }

    std::string text = d->folder.size() > 3 ? d->folder.substr(0, d->folder.size() - 1) : d->folder;
    SetDlgItemTextA(hDlg, stc1, Lower(text).c_str());
    const std::string drive = Lower(d->folder.substr(0, 2));
    SendMessageA(GetDlgItem(hDlg, cmb2), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                 reinterpret_cast<LPARAM>(drive.c_str()));
}

// Makes folder the current one; FALSE (and a beep) when it cannot be listed.
bool ChangeFolder(HWND hDlg, FileDialog* d, const std::string& folder) {
    const std::string full = FullFolder(folder);
    if (full.empty() || !IsFolder(full)) {
        MessageBeep(MB_ICONEXCLAMATION);
        Fill(hDlg, d); // puts the lists back as they were
        return false;
    }
    d->folder = full;
    Fill(hDlg, d);
    NotifySelection(hDlg, d, lst2, d->currentLine);
    return true;
}

void OpenFolderLine(HWND hDlg, FileDialog* d, int line) {
    const std::vector<std::string> levels = Levels(d->folder);
    if (line < 0)
        return;
    std::string folder;
    if (line < static_cast<int>(levels.size())) {
        folder = d->folder.substr(0, 3);
        for (int i = 1; i <= line; i++)
            folder += levels[static_cast<std::size_t>(i)] + "\\";
    } else {
        char name[MAX_PATH] = {};
        const HWND folders = GetDlgItem(hDlg, lst2);
        if (SendMessageA(folders, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0) >= MAX_PATH)
            return;
        SendMessageA(folders, LB_GETTEXT, static_cast<WPARAM>(line),
                     reinterpret_cast<LPARAM>(name));
        folder = d->folder + name + "\\";
    }
    ChangeFolder(hDlg, d, folder);
}

void Message(HWND hDlg, const std::string& text) {
    char caption[128] = {};
    GetWindowTextA(hDlg, caption, sizeof caption);
    MessageBoxA(hDlg, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

// OK: opens a folder, takes a pattern, or accepts the file and ends the dialog.
void OnOk(HWND hDlg, FileDialog* d) {
    const HWND folders = GetDlgItem(hDlg, lst2);
    if (GetFocus() == folders) {
        const int line = static_cast<int>(SendMessageA(folders, LB_GETCURSEL, 0, 0));
        if (line != LB_ERR && line != d->currentLine) {
            OpenFolderLine(hDlg, d, line);
            return;
        }
    }
    char text[MAX_PATH] = {};
    GetDlgItemTextA(hDlg, edt1, text, sizeof text);
    const std::string name = Trim(text);
    if (name.empty()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (name.find_first_of("*?") != std::string::npos) {
        d->pattern = name;
        Fill(hDlg, d);
        return;
    }
    const bool absolute = name.size() >= 2 && (name[1] == ':' || name[0] == '\\');
    std::string path = absolute ? name : d->folder + name;
    if (IsFolder(path)) {
        ChangeFolder(hDlg, d, path);
        SetDlgItemTextA(hDlg, edt1, d->pattern.c_str());
        return;
    }
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) {
        Message(hDlg, name + "\nThe file name is not valid.");
        return;
    }
    path = full;
    std::size_t offset = path.rfind('\\') + 1;
    if (path.find('.', offset) == std::string::npos && d->ofn->lpstrDefExt != nullptr &&
        *d->ofn->lpstrDefExt != '\0')
        path += std::string(".") + d->ofn->lpstrDefExt;
    if (!IsFolder(path.substr(0, offset))) {
        Message(hDlg, path + "\nPath does not exist.\nPlease verify the correct path was given.");
        return;
    }
    const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if ((d->ofn->Flags & OFN_FILEMUSTEXIST) != 0 && !exists) {
        Message(hDlg, path + "\nFile not found.\nPlease verify the correct file name was given.");
        return;
    }
    if (d->save && exists && (d->ofn->Flags & OFN_OVERWRITEPROMPT) != 0) {
        char caption[128] = {};
        GetWindowTextA(hDlg, caption, sizeof caption);
        if (MessageBoxA(hDlg, (path + " already exists.\nDo you want to replace it?").c_str(),
                        caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }

    // The answer goes into the caller's buffers before the hook is asked, as Windows
    // does, so that the hook can look at it.
    OPENFILENAMEA* ofn = d->ofn;
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile <= path.size()) {
        // Too small: the first two bytes say how large it must be.
        if (ofn->lpstrFile != nullptr && ofn->nMaxFile >= 2) {
            const WORD need = static_cast<WORD>(path.size() + 1);
            std::memcpy(ofn->lpstrFile, &need, sizeof need);
        }
        g_dwExtendedError = FNERR_BUFFERTOOSMALL;
        EndDialog(hDlg, IDABORT);
        return;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(offset);
    const std::size_t dot = path.find('.', offset);
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0)
        lstrcpynA(ofn->lpstrFileTitle, path.c_str() + offset, static_cast<int>(ofn->nMaxFileTitle));
    if (CallHook(hDlg, d, d->msgFileOk, 0, reinterpret_cast<LPARAM>(ofn)) != 0)
        return; // the hook refused the name and keeps the dialog open
    EndDialog(hDlg, IDOK);
}

void InitDialog(HWND hDlg, FileDialog* d) {
    // The lists tell the dialog about selections and double clicks.
    for (int id : {lst1, lst2}) {
        const HWND list = GetDlgItem(hDlg, id);
        if (list != NULL)
            SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LBS_NOTIFY);
    }
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; i++)
        if ((drives & (1u << i)) != 0) {
            const char drive[3] = {static_cast<char>('a' + i), ':', '\0'};
            SendMessageA(GetDlgItem(hDlg, cmb2), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
        }
    // The filter: pairs of texts, description then pattern.
    if (d->ofn->lpstrFilter != nullptr) {
        for (LPCSTR p = d->ofn->lpstrFilter; *p != '\0';) {
            const std::string description = p;
            p += description.size() + 1;
            const std::string pattern = Trim(p);
            p += std::strlen(p) + (*p != '\0' ? 1 : 0);
            SendMessageA(GetDlgItem(hDlg, cmb1), CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(description.c_str()));
            d->patterns.push_back(pattern);
        }
    }
    const DWORD index = d->ofn->nFilterIndex != 0 ? d->ofn->nFilterIndex - 1 : 0;
    if (index < d->patterns.size()) {
        d->pattern = d->patterns[index];
        SendMessageA(GetDlgItem(hDlg, cmb1), CB_SETCURSEL, index, 0);
    }
    std::string initial;
    if (d->ofn->lpstrFile != nullptr)
        initial = d->ofn->lpstrFile;
    SetDlgItemTextA(hDlg, edt1, initial.empty() ? d->pattern.c_str() : initial.c_str());
    if (d->ofn->lpstrTitle != nullptr)
        SetWindowTextA(hDlg, d->ofn->lpstrTitle);
    if ((d->ofn->Flags & OFN_HIDEREADONLY) != 0 && GetDlgItem(hDlg, chx1) != NULL)
        ShowWindow(GetDlgItem(hDlg, chx1), SW_HIDE);
    if ((d->ofn->Flags & OFN_SHOWHELP) == 0 && GetDlgItem(hDlg, pshHelp) != NULL)
        ShowWindow(GetDlgItem(hDlg, pshHelp), SW_HIDE);
    Fill(hDlg, d);
}

INT_PTR CALLBACK FileDialogProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* d = reinterpret_cast<FileDialog*>(lp);
        SetWindowLongPtrA(hDlg, DWLP_USER, lp);
        InitDialog(hDlg, d);
        // The hook sees the caller's structure; its answer decides the focus.
        if ((d->ofn->Flags & OFN_ENABLEHOOK) == 0 || d->ofn->lpfnHook == nullptr)
            return TRUE;
        return static_cast<INT_PTR>(
            d->ofn->lpfnHook(hDlg, WM_INITDIALOG, wp, reinterpret_cast<LPARAM>(d->ofn)));
    }
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtrA(hDlg, DWLP_USER));
    if (d == nullptr)
        return FALSE;
    if (CallHook(hDlg, d, msg, wp, lp) != 0)
        return TRUE;
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wp);
    const int code = HIWORD(wp);
    switch (id) {
    case IDOK:
        OnOk(hDlg, d);
        return TRUE;
    case IDCANCEL:
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
    case lst2: {
        const int line = static_cast<int>(SendMessageA(GetDlgItem(hDlg, lst2), LB_GETCURSEL, 0, 0));
        // Selecting a line only marks it; the hook hears of the folder list when a
        // folder is opened and the list is filled with it.
        if (code == LBN_DBLCLK)
            OpenFolderLine(hDlg, d, line);
        return TRUE;
    }
    case lst1: {
        const HWND files = GetDlgItem(hDlg, lst1);
        const int line = static_cast<int>(SendMessageA(files, LB_GETCURSEL, 0, 0));
        char name[MAX_PATH] = {};
        if (line != LB_ERR &&
            SendMessageA(files, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0) < MAX_PATH) {
            SendMessageA(files, LB_GETTEXT, static_cast<WPARAM>(line),
                         reinterpret_cast<LPARAM>(name));
            SetDlgItemTextA(hDlg, edt1, name);
        }
        if (code == LBN_SELCHANGE)
            NotifySelection(hDlg, d, lst1, line);
        else if (code == LBN_DBLCLK)
            OnOk(hDlg, d);
        return TRUE;
    }
    case cmb2:
        if (code == CBN_SELCHANGE) {
            const HWND combo = GetDlgItem(hDlg, cmb2);
            const int line = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
            char drive[8] = {};
            if (line != CB_ERR &&
                SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(line), 0) < 8) {
                SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(line),
                             reinterpret_cast<LPARAM>(drive));
                ChangeFolder(hDlg, d, std::string(drive) + "\\");
            }
        }
        return TRUE;
    case cmb1:
        if (code == CBN_SELCHANGE) {
            const int line =
                static_cast<int>(SendMessageA(GetDlgItem(hDlg, cmb1), CB_GETCURSEL, 0, 0));
            if (line >= 0 && static_cast<std::size_t>(line) < d->patterns.size()) {
                d->pattern = d->patterns[static_cast<std::size_t>(line)];
                SetDlgItemTextA(hDlg, edt1, d->pattern.c_str());
                Fill(hDlg, d);
            }
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save) {
    g_dwExtendedError = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        g_dwExtendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if ((ofn->Flags & OFN_EXPLORER) != 0 || (ofn->Flags & OFN_ENABLETEMPLATE) == 0 ||
        ofn->lpTemplateName == nullptr) {
        std::fprintf(stderr,
                     "%s: only the old-style dialog on the caller's template "
                     "(OFN_ENABLETEMPLATE without OFN_EXPLORER) is offered\n",
                     save ? "GetSaveFileNameA" : "GetOpenFileNameA");
        g_dwExtendedError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) != 0 && ofn->lpfnHook == nullptr) {
        g_dwExtendedError = CDERR_NOHOOK;
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    d.msgSelChange = RegisterWindowMessageA(LBSELCHSTRINGA);
    d.msgFileOk = RegisterWindowMessageA(FILEOKSTRINGA);
    std::string start;
    if (ofn->lpstrInitialDir != nullptr && *ofn->lpstrInitialDir != '\0')
        start = FullFolder(ofn->lpstrInitialDir);
    if (start.empty() || !IsFolder(start)) {
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof current, current);
        start = FolderForm(current);
    }
    d.folder = start;
    const INT_PTR result = DialogBoxParamA(ofn->hInstance, ofn->lpTemplateName, ofn->hwndOwner,
                                           FileDialogProc, reinterpret_cast<LPARAM>(&d));
    if (result == -1) {
        g_dwExtendedError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    if (result == IDOK && (ofn->Flags & OFN_NOCHANGEDIR) == 0)
        SetCurrentDirectoryA(d.folder.c_str());
    return result == IDOK;
}

} // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) {
    return RunFileDialog(lpofn, false);
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    return RunFileDialog(lpofn, true);
}

DWORD WINAPI CommDlgExtendedError(void) {
    return g_dwExtendedError;
}
