// Window classes: RegisterClassA/ExA, the class queries, the predefined classes
// (Button, Edit, Static, ListBox, ComboBox, the dialog class and the desktop's) and the
// lookup of a class by name or atom.
#include "sim/user.h"
#include "sim/user/state.h"
#include "sim/user/taskbar.h"

#include "sim/kernel/charset.h"

#include <cstring>

namespace sim::user {
namespace {

constexpr const char* kDesktopClass = "#32769";

void AddSystemClass(State& s, const char* name, ATOM atom, WNDPROC proc, UINT style, int wndExtra) {
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = atom;
    c->proc = proc;
    c->style = style | CS_GLOBALCLASS;
    c->wndExtra = wndExtra;
    c->system = true;
    c->cursor = LoadCursorA(nullptr, IDC_ARROW);
    s.classes.push_back(std::move(c));
}

} // namespace

// The desktop shows the background colour (no wallpaper) and the taskbar below the work
// area.
LRESULT CALLBACK DesktopProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(h, &r);
        const HDC hdc = reinterpret_cast<HDC>(w);
        if (!FillRect(hdc, &r, GetSysColorBrush(COLOR_BACKGROUND)))
            return 0;
        PaintTaskbar(hdc);
        return 1;
    }
    return DefWindowProcA(h, m, w, l);
}

void AddSystemClasses(State& s) {
    AddSystemClass(s, "Button", 0xC001, ButtonProc,
                   CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0);
    AddSystemClass(s, "Edit", 0xC002, EditProc, CS_DBLCLKS | CS_PARENTDC, 0);
    AddSystemClass(s, "Static", 0xC003, StaticProc, CS_DBLCLKS | CS_PARENTDC, 0);
    AddSystemClass(s, "ListBox", 0xC004, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0);
    AddSystemClass(s, "ComboBox", 0xC005, ComboBoxProc,
                   CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, 0);
    AddSystemClass(s, kDialogClass, 0x8002, DialogClassProc, CS_SAVEBITS | CS_DBLCLKS,
                   DLGWINDOWEXTRA);
    AddSystemClass(s, kDesktopClass, 0x8001, DesktopProc, 0, 0);
}

std::string ClassKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return name;
}

bool ClassMatches(const WindowClass& c, LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    return charset::EqualNoCase(c.name, name);
}

std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance) {
    State& s = S();
    // The program's own classes first, then the global and predefined ones.
    for (auto& c : s.classes)
        if (!c->system && c->instance == instance && ClassMatches(*c, name))
            return c;
    for (auto& c : s.classes)
        if ((c->system || (c->style & CS_GLOBALCLASS)) && ClassMatches(*c, name))
            return c;
    for (auto& c : s.classes)
        if (!c->system && ClassMatches(*c, name))
            return c;
    return nullptr;
}

} // namespace sim::user

using namespace sim::user;

extern "C" {

// ---- Classes --------------------------------------------------------------------------------

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || wc->cbWndExtra < 0 ||
        wc->cbClsExtra < 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& s = S();
    for (auto& c : s.classes)
        if (!c->system && c->instance == wc->hInstance && ClassMatches(*c, wc->lpszClassName)) {
            ::SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WindowClass>();
    c->name = ClassKey(wc->lpszClassName);
    c->atom = s.nextAtom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
        c->menuName = wc->lpszMenuName;
    s.classes.push_back(c);
    return c->atom;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
    State& s = S();
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        if ((*it)->system || (*it)->instance != hInstance || !ClassMatches(**it, lpClassName))
            continue;
        for (auto& [h, w] : s.windows)
            if (w->cls == *it) {
                ::SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        s.classes.erase(it);
        return TRUE;
    }
    ::SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA wc) {
    if (!lpszClass || !wc) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto c = FindClass(lpszClass, hInstance);
    if (!c || (!c->system && !(c->style & CS_GLOBALCLASS) && c->instance != hInstance)) {
        ::SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->system ? nullptr : c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    wc->lpszClassName = lpszClass;
    wc->hIconSm = c->iconSmall;
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA wc) {
    if (!wc) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    if (!GetClassInfoExA(hInstance, lpClassName, &ex))
        return FALSE;
    *wc = {ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
           ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    if (!lpClassName || nMaxCount <= 0) {
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(w->cls->name.size(), nMaxCount - 1);
    std::memcpy(lpClassName, w->cls->name.data(), n);
    lpClassName[n] = '\0';
    return static_cast<int>(n);
}

DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex) {
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    switch (nIndex) {
    case GCL_STYLE:
        return w->cls->style;
    case GCL_CBWNDEXTRA:
        return static_cast<DWORD>(w->cls->wndExtra);
    case GCL_CBCLSEXTRA:
        return static_cast<DWORD>(w->cls->clsExtra);
    case GCW_ATOM:
        return w->cls->atom;
    default:
        // Handles and pointers do not fit a DWORD in a 64-bit process.
        ::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

} // extern "C"
