// The dialog manager: dialogs from templates, dialog fonts, the modal loop, EndDialog and
// the dialog item calls. DefDlgProcA and keyboard navigation are in defdlg.cpp, message
// boxes in msgbox.cpp.
#include "sim/user/dialog.h"

#include "sim/user.h"
#include "sim/user/dlgtemplate.h"
#include "sim/user/paint.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace sim::user {
namespace {

std::map<HFONT, FontRequest>& Fonts() {
    static std::map<HFONT, FontRequest> fonts;
    return fonts;
}

} // namespace

// One font per request, made by the drawing module at the screen's 96 pixels an inch and
// shared by every dialog that asks for it. Fonts the display forgot (a reset) are made
// again.
HFONT RequestFont(const FontRequest& request) {
    auto& fonts = Fonts();
    for (auto it = fonts.begin(); it != fonts.end();) {
        if (GetObjectType(it->first) != OBJ_FONT) {
            it = fonts.erase(it);
            continue;
        }
        const FontRequest& f = it->second;
        if (charset::EqualNoCase(f.face, request.face) && f.points == request.points &&
            f.weight == request.weight && f.italic == request.italic)
            return it->first;
        ++it;
    }
    const HFONT h =
        CreateFontA(-MulDiv(request.points, 96, 72), 0, 0, 0, request.weight, request.italic, FALSE,
                    FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, request.face.c_str());
    if (h)
        fonts[h] = request;
    return h;
}

const FontRequest* LookupFont(HFONT font) {
    auto it = Fonts().find(font);
    return it == Fonts().end() ? nullptr : &it->second;
}

// The loop DialogBoxParamA and MessageBoxA run: the owner is disabled while it runs; the
// dialog is shown the first time the queue is empty (so a dialog ended in WM_INITDIALOG
// never appears); the owner gets WM_ENTERIDLE whenever the loop is about to wait, unless
// DS_NOIDLEMSG; WM_QUIT ends the loop and is posted again for the loop outside.
INT_PTR RunModal(HWND dialog, HWND owner) {
    State& s = S();
    Window* dlg = Find(dialog);
    if (!dlg)
        return -1;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        if (Window* d = Find(dialog))
            d->dlg.ownerEnabled = true;
    }
    ++s.modalDepth;
    bool shown = false;
    INT_PTR result = -1;
    for (;;) {
        Window* d = Find(dialog);
        if (!d)
            break;
        if (d->dlg.ended) {
            result = d->dlg.result;
            break;
        }
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!shown) {
                shown = true;
                ShowWindow(dialog, SW_SHOWNORMAL);
                continue;
            }
            if (owner && IsWindow(owner) && !(d->style & DS_NOIDLEMSG))
                SendMessageA(owner, WM_ENTERIDLE,
                             d->dlg.messageBox ? MSGF_MESSAGEBOX : MSGF_DIALOGBOX,
                             reinterpret_cast<LPARAM>(dialog));
            if (!GetMessageA(&m, nullptr, 0, 0)) {
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
        } else if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!IsDialogMessageA(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    --s.modalDepth;
    if (Window* d = Find(dialog)) {
        if (d->dlg.ownerEnabled && owner && IsWindow(owner))
            EnableWindow(owner, TRUE);
        d->dlg.ownerEnabled = false;
        DestroyWindow(dialog);
    } else if (owner && IsWindow(owner) && !IsWindowEnabled(owner)) {
        EnableWindow(owner, TRUE);
    }
    return result;
}

// Makes a dialog from a template of either binary form. templateId is the resource's id
// for the journal ("" for an in-memory template).
HWND CreateDialogFromTemplate(HINSTANCE inst, std::span<const std::uint8_t> data, HWND parent,
                              DLGPROC proc, LPARAM param, bool modal,
                              const std::string& templateId) {
    std::string error;
    const auto t = ParseDialogTemplate(data, &error);
    if (!t) {
        std::fprintf(stderr, "simulated machine: dialog template %s is malformed: %s\n",
                     templateId.empty() ? "(in memory)" : templateId.c_str(), error.c_str());
        ::SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    Window* parentWnd = nullptr;
    if (parent) {
        parentWnd = Check(parent);
        if (!parentWnd)
            return nullptr;
    }
    DWORD style = t->style;
    DWORD exStyle = t->exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL) {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    const bool visible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;

    HFONT font = nullptr;
    int bx = 8, by = 16; // the system font's base units
    if (t->hasFont) {
        const FontRequest req{charset::WideToAnsi(t->typeface), t->pointSize,
                              t->weight ? t->weight : 400, t->italic};
        font = RequestFont(req);
        // 8-point "MS Sans Serif", the font of every template here, has base units of 6 x
        // 13. Other faces are given the same: the dialog's layout does not follow the
        // average character width of its face.
        bx = kBaseUnitX;
        by = kBaseUnitY;
    }

    RECT r{0, 0, MulDiv(t->cx, bx, 4), MulDiv(t->cy, by, 8)};
    AdjustWindowRectEx(&r, style, t->menu.kind != NameOrOrdinal::Kind::None, exStyle);
    POINT pos{r.left, r.top};
    const int width = r.right - r.left, height = r.bottom - r.top;
    Window* owner = parentWnd && !(style & WS_CHILD) ? TopLevel(parentWnd) : nullptr;
    const RECT work = WorkArea();
    // An owner that is hidden or minimised is not where the person looks: a dialog placed
    // against it would sit at the screen's corner, so it is centred on the work area.
    const bool ownerAway = owner && (!owner->IsVisible() || (owner->style & WS_MINIMIZE));
    if (!(style & WS_CHILD) && ((style & DS_CENTER) || (ownerAway && !(style & DS_ABSALIGN)))) {
        pos.x = work.left + (work.right - work.left - width) / 2;
        pos.y = work.top + (work.bottom - work.top - height) / 2;
    } else {
        pos.x += MulDiv(t->x, bx, 4);
        pos.y += MulDiv(t->y, by, 8);
        if (!(style & (WS_CHILD | DS_ABSALIGN)) && owner) {
            const POINT o = ClientOrigin(owner);
            pos.x += o.x;
            pos.y += o.y;
        }
    }
    if (!(style & WS_CHILD)) {
        // A top-level dialog is kept inside the work area, as NT keeps it.
        pos.x = std::max<int>(work.left, std::min<int>(pos.x, work.right - width));
        pos.y = std::max<int>(work.top, std::min<int>(pos.y, work.bottom - height));
    }

    std::string className = "#32770";
    LPCSTR cls = className.c_str();
    if (t->windowClass.kind == NameOrOrdinal::Kind::Name) {
        className = charset::WideToAnsi(t->windowClass.name);
        cls = className.c_str();
    } else if (t->windowClass.kind == NameOrOrdinal::Kind::Ordinal) {
        cls = MAKEINTATOM(t->windowClass.ordinal);
    }
    if (t->menu.kind != NameOrOrdinal::Kind::None) {
        // Menus are not part of this window system.
        ::SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    const std::string title = charset::WideToAnsi(t->title.name);
    const HWND hwnd =
        CreateWindowExA(exStyle, cls, title.c_str(), style, pos.x, pos.y, width, height, parent,
                        nullptr, inst, reinterpret_cast<LPVOID>(param));
    if (!hwnd)
        return nullptr;
    Window* w = Find(hwnd);
    if (w->extra.size() < static_cast<std::size_t>(DLGWINDOWEXTRA))
        w->extra.resize(DLGWINDOWEXTRA, 0);
    w->dialog = true;
    w->dlg.templateId = templateId;
    w->dlg.ownFont = font;
    w->dlg.baseX = bx;
    w->dlg.baseY = by;
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font)
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!IsWindow(hwnd))
        return nullptr;

    for (const DialogItem& item : t->items) {
        std::string itemClass;
        LPCSTR itemCls;
        if (item.windowClass.kind == NameOrOrdinal::Kind::Ordinal) {
            const char* name = AtomClassName(item.windowClass.ordinal);
            itemCls = name ? name : MAKEINTATOM(item.windowClass.ordinal);
        } else {
            itemClass = charset::WideToAnsi(item.windowClass.name);
            itemCls = itemClass.c_str();
        }
        // An ordinal title (an icon's resource id) is passed as 0xFF and the id's two
        // bytes, as NT passes it in the window name.
        std::string text;
        if (item.title.kind == NameOrOrdinal::Kind::Ordinal) {
            text = {static_cast<char>(0xFF), static_cast<char>(item.title.ordinal & 0xFF),
                    static_cast<char>(item.title.ordinal >> 8)};
        } else {
            text = charset::WideToAnsi(item.title.name);
        }
        // NT 4.0 gives the edits and list boxes of a dialog the sunken 3D edge in place
        // of their thin border.
        DWORD itemStyle = item.style | WS_CHILD, itemEx = item.exStyle | WS_EX_NOPARENTNOTIFY;
        if ((itemStyle & WS_BORDER) &&
            (item.windowClass.IsOrdinal(kAtomEdit) || item.windowClass.IsOrdinal(kAtomListBox) ||
             (item.windowClass.kind == NameOrOrdinal::Kind::Name &&
              (charset::EqualNoCase(itemClass, "Edit") ||
               charset::EqualNoCase(itemClass, "ListBox"))))) {
            itemStyle &= ~WS_BORDER;
            itemEx |= WS_EX_CLIENTEDGE;
        }
        const HWND ctl = CreateWindowExA(
            itemEx, itemCls, text.c_str(), itemStyle, MulDiv(item.x, bx, 4), MulDiv(item.y, by, 8),
            MulDiv(item.cx, bx, 4), MulDiv(item.cy, by, 8), hwnd,
            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), inst,
            item.creationData.empty() ? nullptr
                                      : const_cast<std::uint8_t*>(item.creationData.data()));
        if (!IsWindow(hwnd))
            return nullptr;
        if (!ctl) {
            if (style & DS_NOFAILCREATE)
                continue;
            const DWORD err = ::GetLastError();
            DestroyWindow(hwnd);
            ::SetLastError(err);
            return nullptr;
        }
        if (font)
            SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (Find(ctl) && (Send(Find(ctl), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            w->dlg.defId = item.id;
    }
    if (!templateId.empty()) {
        sim::Journal("dialog", templateId, title);
        NotifyDialogShown(hwnd, templateId);
    }

    Window* first = Find(GetNextDlgTabItem(hwnd, nullptr, FALSE));
    const LRESULT setFocus = SendMessageA(
        hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first ? first->hwnd : nullptr), param);
    w = Find(hwnd);
    if (!w)
        return nullptr;
    // WM_INITDIALOG may have made controls (a child dialog of buttons): as on NT, the
    // focus goes to the first control that can take it now.
    if (setFocus)
        first = Find(GetNextDlgTabItem(hwnd, nullptr, FALSE));
    if (setFocus && first && Find(first->hwnd) && first != w) {
        // The focus goes to the control when the dialog is activated.
        w->dlg.savedFocus = first->hwnd;
        if (S().active == w)
            SetDialogFocus(w, first);
    }
    if (visible && !modal && !w->IsVisible() && !w->dlg.ended)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return Find(hwnd) ? hwnd : nullptr;
}

HWND ModalOwner(HWND hWndParent, bool& bad) {
    bad = false;
    if (!hWndParent || hWndParent == GetDesktopWindow())
        return nullptr;
    Window* p = Check(hWndParent);
    if (!p) {
        bad = true;
        return nullptr;
    }
    return TopLevel(p)->hwnd;
}

namespace {

bool LoadTemplate(HINSTANCE inst, LPCSTR name, std::span<const std::uint8_t>& data,
                  std::string& id) {
    const HRSRC res = FindResourceA(inst, name, RT_DIALOG);
    if (!res)
        return false;
    const HGLOBAL g = LoadResource(inst, res);
    const auto* p = static_cast<const std::uint8_t*>(LockResource(g));
    data = {p, SizeofResource(inst, res)};
    id = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name;
    return true;
}

std::size_t IndirectSize(LPCDLGTEMPLATEA t) {
    // An in-memory template has no size; the reader stops where the template ends, and
    // no template of ours comes near this bound.
    (void)t;
    return 64 * 1024;
}

} // namespace

} // namespace sim::user

using namespace sim::user;

extern "C" {

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    std::span<const std::uint8_t> data;
    std::string id;
    if (!lpTemplateName) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!LoadTemplate(hInstance, lpTemplateName, data, id))
        return nullptr;
    return CreateDialogFromTemplate(hInstance, data, hWndParent, lpDialogFunc, dwInitParam, false,
                                    id);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!lpTemplate) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::span<const std::uint8_t> data{reinterpret_cast<const std::uint8_t*>(lpTemplate),
                                       IndirectSize(lpTemplate)};
    return CreateDialogFromTemplate(hInstance, data, hWndParent, lpDialogFunc, dwInitParam, false,
                                    "");
}

// -1 when the dialog cannot be made; 0 for an invalid parent window, as NT gives.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    bool bad;
    const HWND owner = ModalOwner(hWndParent, bad);
    if (bad)
        return 0;
    std::span<const std::uint8_t> data;
    std::string id;
    if (!lpTemplateName || !LoadTemplate(hInstance, lpTemplateName, data, id))
        return -1;
    const HWND dlg =
        CreateDialogFromTemplate(hInstance, data, owner, lpDialogFunc, dwInitParam, true, id);
    if (!dlg)
        return -1;
    return RunModal(dlg, owner);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    bool bad;
    const HWND owner = ModalOwner(hWndParent, bad);
    if (bad)
        return 0;
    if (!hDialogTemplate)
        return -1;
    std::span<const std::uint8_t> data{reinterpret_cast<const std::uint8_t*>(hDialogTemplate),
                                       IndirectSize(hDialogTemplate)};
    const HWND dlg =
        CreateDialogFromTemplate(hInstance, data, owner, lpDialogFunc, dwInitParam, true, "");
    if (!dlg)
        return -1;
    return RunModal(dlg, owner);
}

// NT's EndDialog: the result is kept, the owner enabled again, the focus taken back to
// the dialog, the dialog hidden without activation changes of its own, and activation
// given to the owner. A modeless dialog is only hidden: DestroyWindow is the program's.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    State& s = S();
    Window* w = Check(hDlg);
    if (!w)
        return FALSE;
    if (!IsDialog(w)) {
        ::SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return FALSE;
    }
    w->dlg.ended = true;
    w->dlg.result = nResult;
    Window* owner = w->owner;
    if (w->dlg.ownerEnabled && owner) {
        w->dlg.ownerEnabled = false;
        EnableWindow(owner->hwnd, TRUE);
    }
    if (!Find(hDlg))
        return TRUE;
    if (s.focus && IsChild(hDlg, s.focus->hwnd))
        SetFocus(hDlg);
    if (!Find(hDlg))
        return TRUE;
    SetWindowPos(hDlg, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (Find(hDlg) && s.active == w) {
        if (owner && Find(owner->hwnd))
            SetActiveWindow(owner->hwnd);
        else
            ActivateOther(w);
    }
    PostMessageA(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window* w = Check(hDlg);
    if (!w)
        return nullptr;
    for (Window* c : w->children)
        if (static_cast<int>(static_cast<WORD>(c->id)) ==
            static_cast<int>(static_cast<WORD>(nIDDlgItem)))
            return c->hwnd;
    ::SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    return static_cast<int>(w->id);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    if (lpString && cchMax > 0)
        lpString[0] = '\0';
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
        return 0;
    return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
        return FALSE;
    return SetWindowTextA(item, lpString);
}

// Blanks around the number are allowed; anything else, or a value out of range, fails.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    if (lpTranslated)
        *lpTranslated = FALSE;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
        return 0;
    const std::string text = WindowText(item);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (bSigned && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    const std::size_t digitsAt = i;
    unsigned long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (v > 0xFFFFFFFFull)
            return 0;
        ++i;
    }
    if (i == digitsAt)
        return 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i != text.size())
        return 0;
    if (bSigned) {
        if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)
            return 0;
        if (lpTranslated)
            *lpTranslated = TRUE;
        return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
    }
    if (lpTranslated)
        *lpTranslated = TRUE;
    return static_cast<UINT>(v);
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    char buf[16];
    if (bSigned)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(uValue));
    else
        std::snprintf(buf, sizeof buf, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, buf);
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item)
        return 0;
    return SendMessageA(item, Msg, wParam, lParam);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item)
        return 0;
    return static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!Check(hDlg))
        return FALSE;
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (HWND b = GetDlgItem(hDlg, id))
            SendMessageA(b, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    Window* w = Check(hDlg);
    if (!w)
        return FALSE;
    if (!IsDialog(w)) {
        ::SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return FALSE;
    }
    if (!lpRect)
        return FALSE;
    lpRect->left = MulDiv(lpRect->left, w->dlg.baseX, 4);
    lpRect->right = MulDiv(lpRect->right, w->dlg.baseX, 4);
    lpRect->top = MulDiv(lpRect->top, w->dlg.baseY, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, w->dlg.baseY, 8);
    return TRUE;
}

} // extern "C"
