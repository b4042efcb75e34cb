#include "afx/module.h"

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    static AFX_MODULE_STATE s_moduleState;
    return &s_moduleState;
}

// The default is asked for each time rather than kept, so that it follows the process's
// own module even when the simulated machine it runs on is attached anew.
HINSTANCE AFXAPI AfxGetInstanceHandle() {
    const HINSTANCE hInstance = afxCurrentInstanceHandle;
    return hInstance != NULL ? hInstance : ::GetModuleHandleA(NULL);
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    const HINSTANCE hResource = afxCurrentResourceHandle;
    return hResource != NULL ? hResource : AfxGetInstanceHandle();
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
    afxCurrentResourceHandle = hInstResource;
}
