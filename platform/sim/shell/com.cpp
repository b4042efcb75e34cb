// COM for one apartment: the library's start and end, and the one in-process class the
// machine has, the shell-link object.
#include "shelllink.h"

#include "win32/win32.h"

namespace {

// CoInitialize calls not yet matched by CoUninitialize.
int& InitCount() {
    static int count = 0;
    return count;
}

} // namespace

extern "C" {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// S_OK for the first call, S_FALSE for each further one; every call wants its
// CoUninitialize. The reserved argument must be NULL.
HRESULT WINAPI CoInitialize(LPVOID pvReserved) {
    if (pvReserved)
        return E_INVALIDARG;
    return InitCount()++ == 0 ? S_OK : S_FALSE;
}

// Objects still alive keep working: the shell-link object needs nothing of the library
// once made.
void WINAPI CoUninitialize(void) {
    if (InitCount() > 0)
        --InitCount();
}

// Only CLSID_ShellLink, an in-process server without aggregation, is registered.
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv) {
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (InitCount() == 0)
        return CO_E_NOTINITIALIZED;
    if (rclsid != CLSID_ShellLink || !(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    return sim::shell::CreateShellLink(riid, ppv);
}

} // extern "C"
