// The ASPI components: putting the layer in place and taking it away again.
//
// An installation runs, after the ordinary file copying and in this order:
//
//     InstallAspiDriver();            // VeAspi32.sys, service VelAspi32; Aspi32 removed
//     InstallUninstallPrograms();     // _instpgm.exe and _vwdinst.exe
//     RenameOnFixedDrives(ASPI_DLL_NAME, ASPI_SAVED_DLL_NAME);  // save every old DLL
//     InstallAspiDll();               // VAspi32.dll as wnAspi32.dll
//
// A removal runs RemoveAspiDriver() and then RenameOnFixedDrives with the two names
// swapped, which puts every saved copy back under its own name.
//
// None of these raises: a problem is told in a message box with an exclamation icon and
// the step goes on. The files are looked for on the distribution by the search order of
// CopyFromInstallSource: the current directory, then the roots of drives a: to z:.
#pragma once

#include "win32/win32.h"

// The interface DLL's name, searched on the fixed drives, and the name under which a
// found copy is saved in its own folder.
#define ASPI_DLL_NAME "WnAspi32.dll"
#define ASPI_SAVED_DLL_NAME "OrgWnAspi32.dll"

// The drive table: "a:" to "z:"; entry i is the drive of bit i of GetLogicalDrives.
extern const char* const g_apszDrives[26];

// Who hears of a failed ASPI step: the window that owns its message box (the page the
// step runs on), and a record of the failure (the event log). The application object
// registers itself with SetAspiReportSite; without a site the box has no owner and
// nothing is recorded.
class CAspiReportSite {
public:
    virtual ~CAspiReportSite() {}
    // The owner of the step's message box; NULL for none.
    virtual HWND GetReportOwner() = 0;
    // Called after the box with the text it showed.
    virtual void OnStepFailed(LPCSTR lpszText) = 0;
};
void SetAspiReportSite(CAspiReportSite* pSite);

// Shows a message of the ASPI steps: the text formatted from pszFormat (wsprintf
// rules), an exclamation icon, OK, and the application's title as the caption, as the
// program's other message boxes have (none without an application object), owned by the
// report site's window; then tells the site. Every caller reports a failure with it.
void ShowAspiMessage(LPCSTR pszFormat, ...);

// The most significant 32 bits of the file's fixed version (major in the high word, minor
// in the low word). FALSE, leaving *lpdwVersionMS as it was, when the file has no version
// information.
BOOL GetFileVersionMS(LPCSTR lpszPath, LPDWORD lpdwVersionMS);

// Copies a file of the distribution to lpszDestination, replacing it: first from the
// current directory, then from the root of each drive of the table, "a:" first, until
// one copy succeeds. lpszFileName begins with a backslash ("\VAspi32.dll"). FALSE when
// no copy succeeded; the last error is then the last failed copy's.
BOOL CopyFromInstallSource(LPCSTR lpszFileName, LPCSTR lpszDestination);

// Copies VeAspi32.sys into the drivers directory when it is missing there or older,
// registers and starts the service VelAspi32 on it, and stops and removes the service
// Aspi32 of a standard ASPI driver (its file stays).
void InstallAspiDriver();

// Copies _instpgm.exe and _vwdinst.exe into the system directory.
void InstallUninstallPrograms();

// Copies the distribution's VAspi32.dll into the system directory as wnAspi32.dll. A DLL
// there is replaced only when its saved copy OrgWnAspi32.dll exists (it is saved now
// when the walk could not) or when it is the one this setup installs; otherwise it stays
// and the message says what could not be saved.
void InstallAspiDll();

// In the tree below lpszFolder ("c:" or "c:\app"), every file named lpszFindName is
// copied to lpszNewName in its own folder, the copy checked byte for byte, and then
// deleted; a copy that fails is told and leaves the file where it was. Folders whose path
// contains "windows\system" are left alone, except the system directory itself. A folder
// of that name is neither entered nor removed. When saving (lpszNewName is
// OrgWnAspi32.dll), an existing saved copy is never replaced, and a DLL with the version
// resource of the distribution's VAspi32.dll (an earlier run's own) is not saved.
void RenameFilesInTree(LPCSTR lpszFolder, LPCSTR lpszFindName, LPCSTR lpszNewName);

// RenameFilesInTree over every fixed drive; removable, network, CD and RAM drives are
// never searched.
void RenameOnFixedDrives(LPCSTR lpszFindName, LPCSTR lpszNewName);

// Stops and removes the service VelAspi32 and deletes its driver; registers and starts
// Aspi32 again when a saved OrgWnAspi32.dll in the system directory shows that a standard
// layer was there before, and deletes the system directory's WnAspi32.dll when not.
void RemoveAspiDriver();
