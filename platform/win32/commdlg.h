// The common dialog subset of Win32 (comdlg32.dll): the Open and Save As dialogs in their
// old, Windows 3.1 form (a folder list, a drive list and the current folder as text),
// with a custom template and a hook procedure. The Explorer form is not offered.
#pragma once

#include "win32/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// 32-bit Windows lays the common dialogs' structures out byte by byte.
#if !defined(_WIN64) && !defined(__LP64__)
#pragma pack(push, 1)
#endif
typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance; // the module of lpTemplateName (OFN_ENABLETEMPLATE)
    LPCSTR lpstrFilter;  // pairs of zero-terminated texts, ending in an empty one
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // from 1
    LPSTR lpstrFile;    // in: the initial file name; out: the full path chosen
    DWORD nMaxFile;
    LPSTR lpstrFileTitle; // out: the file name without its folder
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;    // out: where the file name begins in lpstrFile
    WORD nFileExtension; // out: where the extension begins (after the dot)
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    // Windows 2000 added these; the system's headers carry them whatever version they
    // are told to target, so a program's sizeof(OPENFILENAMEA) includes them.
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;
#if !defined(_WIN64) && !defined(__LP64__)
#pragma pack(pop)
#endif

typedef OPENFILENAMEA OPENFILENAME;
typedef LPOPENFILENAMEA LPOPENFILENAME;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000

// The controls of the Open and Save As templates (dlgs.h).
#define chx1 0x0410 // Read only
#define pshHelp 0x040e
#define stc1 0x0440 // the current folder
#define stc2 0x0441 // "List Files of Type:"
#define stc3 0x0442 // "File Name:"
#define stc4 0x0443 // "Drives:"
#define lst1 0x0460 // the files
#define lst2 0x0461 // the folders
#define cmb1 0x0470 // the file types
#define cmb2 0x0471 // the drives
#define edt1 0x0480 // the file name

// Registered messages the dialog sends its hook procedure.
#define LBSELCHSTRINGA "commdlg_LBSelChangedNotify" // wParam: list id; lParam: index, code
#define SHAREVISTRINGA "commdlg_ShareViolation"
#define FILEOKSTRINGA "commdlg_FileNameOK" // lParam: the OPENFILENAMEA; nonzero rejects
#define HELPMSGSTRINGA "commdlg_help"
#define LBSELCHSTRING LBSELCHSTRINGA
#define SHAREVISTRING SHAREVISTRINGA
#define FILEOKSTRING FILEOKSTRINGA
#define HELPMSGSTRING HELPMSGSTRINGA

// The high word of LBSELCHSTRING's lParam.
#define CD_LBSELNOITEMS (-1)
#define CD_LBSELCHANGE 0
#define CD_LBSELSUB 1
#define CD_LBSELADD 2

// CommDlgExtendedError.
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// Run the dialog modally. TRUE when the user chose a file (lpstrFile holds it); FALSE
// when the user cancelled or the dialog failed (CommDlgExtendedError tells: 0 for a
// cancel).
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn);
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn);
DWORD WINAPI CommDlgExtendedError(void);

#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA

#ifdef __cplusplus
}
#endif
