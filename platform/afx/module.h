// The module the program runs as and the module its resources come from.
//
// Both default to the program's own module, GetModuleHandleA(NULL). The window-system
// layer sets them from the handle its WinMain is given (afxCurrentInstanceHandle and
// afxCurrentResourceHandle, as AfxWinInit does); a program that keeps its resources in
// another module calls AfxSetResourceHandle.
#pragma once

#include "afx/base.h"

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle = NULL; // NULL: the program's own module
    HINSTANCE m_hCurrentResourceHandle = NULL; // NULL: the instance handle
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();

#define afxCurrentInstanceHandle AfxGetModuleState()->m_hCurrentInstanceHandle
#define afxCurrentResourceHandle AfxGetModuleState()->m_hCurrentResourceHandle

HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
// Unlike the real library, which insists on a handle, NULL goes back to the default.
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
