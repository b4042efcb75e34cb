// The Win32 interface of the program and of the class-library stand-in.
//
// On Windows this is the system's own <windows.h>; elsewhere it is our declaration of the
// subset the program uses, with the real names, signatures, structure layouts and
// constant values, implemented by the simulated machine under platform/sim/.
#pragma once

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#include <commdlg.h>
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
