// The Win32 interface of the program and of the class-library stand-in.
//
// On Windows this is the system's own <windows.h>; elsewhere it is our declaration of the
// subset the program uses, with the real names, signatures, structure layouts and
// constant values, implemented by the simulated machine under platform/sim/.
#pragma once

#ifdef _WIN32
// An NT 4.0 program: the system's headers offer what NT 4.0 has, with its values.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0400
#endif
#ifndef WINVER
#define WINVER 0x0400
#endif
#include <windows.h>
// Not all in <windows.h>: the common dialogs, the DDE management library, the shell's
// folders and links, and the run-time library's pieces that crt.h declares for the
// simulated machine.
#include <commdlg.h>
#include <ddeml.h>
#include <shlobj.h>
#include <tchar.h>
#include <winver.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include "win32/advapi.h"
#include "win32/commdlg.h"
#include "win32/crt.h"
#include "win32/ddeml.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/ole.h"
#include "win32/shlobj.h"
#include "win32/types.h"
#include "win32/user.h"
#include "win32/version.h"
#include "win32/winerror.h"
#include "win32/winnls.h"
#endif
