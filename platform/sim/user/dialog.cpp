// The dialog manager: dialogs from templates, modal loops, DefDlgProcA, keyboard
// navigation (IsDialogMessageA), the dialog item calls, and message boxes.
#include "sim/user.h"
#include "sim/user/dlgtemplate.h"
#include "sim/user/paint.h"
#include "sim/user/state.h"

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

DLGPROC DialogProcOf(Window* w) {
    if (w->extra.size() < DWLP_DLGPROC + sizeof(DLGPROC))
        return nullptr;
    DLGPROC p;
    std::memcpy(&p, w->extra.data() + DWLP_DLGPROC, sizeof p);
    return p;
}

bool IsPushButton(Window* c) {
    const LRESULT code = Send(c, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

bool TabCandidate(const Window* c) {
    return c->IsVisible() && !(c->style & WS_DISABLED) && (c->style & WS_TABSTOP);
}

// The default push button follows the focus: a focused push button shows as the default,
// and leaving the buttons gives the look back to the dialog's default (DM_GETDEFID).
void DefaultFollowsFocus(Window* dlg, Window* focus) {
    Window* def = nullptr;
    if (focus && focus->parent == dlg && IsPushButton(focus))
        def = focus;
    else
        for (Window* c : dlg->children)
            if (static_cast<UINT>(c->id) == dlg->dlg.defId && IsPushButton(c))
                def = c;
    for (HWND h : ChildHandles(dlg)) {
        Window* c = Find(h);
        if (!c || !IsPushButton(c))
            continue;
        const bool isDef = (Send(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
        if (c == def && !isDef)
            Send(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        else if (c != def && isDef)
            Send(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
}

// Gives a control the focus as the dialog manager does: an edit's text is selected.
void SetDialogFocus(Window* dlg, Window* ctl) {
    if (!ctl)
        return;
    if (Send(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        Send(ctl, EM_SETSEL, 0, -1);
    SetFocus(ctl->hwnd);
    if (Find(dlg->hwnd))
        DefaultFollowsFocus(dlg, ctl);
}

Window* DirectChild(Window* dlg, HWND h) {
    Window* w = Find(h);
    while (w && w->parent && w->parent != dlg && w->IsChild())
        w = w->parent;
    return w && w->parent == dlg ? w : nullptr;
}

struct ButtonSet {
    std::vector<int> ids;
    std::vector<const char*> texts;
};

ButtonSet ButtonsOf(UINT type) {
    switch (type) {
    case MB_OKCANCEL:
        return {{IDOK, IDCANCEL}, {"OK", "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}};
    case MB_YESNO:
        return {{IDYES, IDNO}, {"&Yes", "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, IDCANCEL}, {"&Retry", "Cancel"}};
    default:
        return {{IDOK}, {"OK"}};
    }
}

const char* AnswerName(int id) {
    switch (id) {
    case IDOK:
        return "IDOK";
    case IDCANCEL:
        return "IDCANCEL";
    case IDABORT:
        return "IDABORT";
    case IDRETRY:
        return "IDRETRY";
    case IDIGNORE:
        return "IDIGNORE";
    case IDYES:
        return "IDYES";
    case IDNO:
        return "IDNO";
    default:
        return "0";
    }
}

constexpr int kMsgBoxIconId = 20;
constexpr int kMsgBoxTextId = 0xFFFF;

INT_PTR CALLBACK MessageBoxProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
    Window* w = Find(hDlg);
    if (!w)
        return FALSE;
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wParam);
    const UINT type = w->dlg.msgBoxStyle & MB_TYPEMASK;
    const ButtonSet b = ButtonsOf(type);
    const bool hasButton = std::find(b.ids.begin(), b.ids.end(), id) != b.ids.end();
    if (hasButton) {
        EndDialog(hDlg, id);
    } else if (id == IDCANCEL && type == MB_OK) {
        // Escape or the close box ends a box with only OK, as IDOK.
        EndDialog(hDlg, IDOK);
    }
    // Without Cancel (Yes/No, Abort/Retry/Ignore) Escape and the close box do nothing.
    return TRUE;
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
    return out + "\"";
}

std::map<int, DialogObserver>& DialogObservers() {
    static std::map<int, DialogObserver> observers;
    return observers;
}

} // namespace

int AddDialogObserver(DialogObserver observer) {
    static int next = 0;
    DialogObservers().emplace(++next, std::move(observer));
    return next;
}

void RemoveDialogObserver(int token) {
    DialogObservers().erase(token);
}

// Tells the observers that a dialog has come up (sim/user.h).
void NotifyDialogShown(HWND dialog, const std::string& name) {
    const auto observers = DialogObservers(); // an observer may remove itself
    for (const auto& [token, observer] : observers)
        observer(dialog, name);
}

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

HWND ActiveDialog() {
    Window* a = S().active;
    return IsDialog(a) ? a->hwnd : nullptr;
}

std::string DialogTemplateId(HWND dialog) {
    Window* w = Find(dialog);
    return w ? w->dlg.templateId : std::string();
}

bool IsMessageBox(HWND dialog) {
    Window* w = Find(dialog);
    return w && w->dlg.messageBox;
}

std::string WindowText(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    const int got = GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

bool IsEnabled(HWND hwnd) {
    return IsWindowEnabled(hwnd) != FALSE;
}
bool IsShown(HWND hwnd) {
    return IsWindowVisible(hwnd) != FALSE;
}

HBRUSH ControlColorBrush(HWND control) {
    Window* w = Find(control);
    return w ? w->ctlColorBrush : nullptr;
}

std::string Describe(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w)
        return "no window";
    std::string out;
    if (w->dlg.messageBox) {
        out = "message box " + Quote(w->text);
        for (Window* c : w->children)
            if (c->id == kMsgBoxTextId)
                out += ": " + Quote(c->text);
        out += " [";
        bool first = true;
        for (Window* c : w->children)
            if (charset::EqualNoCase(c->cls->name, "Button")) {
                out += (first ? "" : " ") + c->text;
                first = false;
            }
        return out + "]";
    }
    if (IsDialog(w)) {
        out = "dialog";
        if (!w->dlg.templateId.empty())
            out += " " + w->dlg.templateId;
        out += " " + Quote(w->text);
        std::string texts;
        for (Window* c : w->children)
            if (!c->text.empty() && c->IsVisible())
                texts += (texts.empty() ? "" : " ") + Quote(c->text);
        if (!texts.empty())
            out += " with " + texts;
        return out;
    }
    return "window of class " + w->cls->name + " " + Quote(w->text);
}

std::string DescribeWait() {
    State& s = S();
    if (s.active)
        return Describe(s.active->hwnd);
    std::string out = "no active window";
    for (Window* t : s.desktop->children)
        if (t->IsVisible())
            out += "; visible: " + Describe(t->hwnd);
    return out;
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
        // 13. Without font metrics (the drawing module) other faces are given the same.
        bx = kBaseUnitX;
        by = kBaseUnitY;
    }

    RECT r{0, 0, MulDiv(t->cx, bx, 4), MulDiv(t->cy, by, 8)};
    AdjustWindowRectEx(&r, style, t->menu.kind != NameOrOrdinal::Kind::None, exStyle);
    POINT pos{r.left, r.top};
    const int width = r.right - r.left, height = r.bottom - r.top;
    Window* owner = parentWnd && !(style & WS_CHILD) ? TopLevel(parentWnd) : nullptr;
    const RECT work = WorkArea();
    if ((style & DS_CENTER) && !(style & WS_CHILD)) {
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
    if (setFocus && first && Find(first->hwnd)) {
        // The focus goes to the control when the dialog is activated.
        w->dlg.savedFocus = first->hwnd;
        if (S().active == w)
            SetDialogFocus(w, first);
    }
    if (visible && !modal && !w->IsVisible() && !w->dlg.ended)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return Find(hwnd) ? hwnd : nullptr;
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

namespace {

// The control whose text marks `c` with '&' (a static's SS_NOPREFIX text marks nothing),
// searched after the focus and wrapping, or nullptr.
Window* MnemonicTarget(Window* dlg, char c) {
    const char want = sim::charset::ToUpper(c);
    std::vector<HWND> kids = ChildHandles(dlg);
    std::size_t start = 0;
    if (Window* f = S().focus)
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i] == f->hwnd)
                start = i + 1;
    for (std::size_t n = 0; n < kids.size(); ++n) {
        Window* k = Find(kids[(start + n) % kids.size()]);
        if (!k || !k->IsVisible() || (k->style & WS_DISABLED))
            continue;
        const bool isStatic = sim::charset::EqualNoCase(k->cls->name, "Static");
        if (isStatic && (k->style & SS_NOPREFIX))
            continue;
        const std::string& t = k->text;
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i] != '&')
                continue;
            if (t[i + 1] == '&') {
                ++i;
                continue;
            }
            if (sim::charset::ToUpper(t[i + 1]) == want)
                return k;
            break;
        }
    }
    return nullptr;
}

// A mnemonic moves the focus to its control; a button is also clicked, and a label gives
// the focus to the control after it.
bool Mnemonic(Window* dlg, char c) {
    Window* k = MnemonicTarget(dlg, c);
    if (!k)
        return false;
    const HWND hDlg = dlg->hwnd;
    const LRESULT code = Send(k, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
        HWND next = GetNextDlgTabItem(hDlg, k->hwnd, FALSE);
        if (next)
            SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
        return true;
    }
    const HWND target = k->hwnd;
    SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    if ((code & DLGC_BUTTON) && IsWindow(target))
        SendMessageA(target, BM_CLICK, 0, 0);
    return true;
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

} // namespace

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

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hDlg);
    if (!w)
        return 0;
    if (w->extra.size() >= static_cast<std::size_t>(DLGWINDOWEXTRA))
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
    if (DLGPROC proc = DialogProcOf(w)) {
        const INT_PTR r = proc(hDlg, Msg, wParam, lParam);
        w = Find(hDlg);
        if (!w)
            return r;
        switch (Msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_INITDIALOG:
            if (r)
                return r;
            break;
        default:
            if (r)
                return GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
        }
    }
    switch (Msg) {
    case WM_ERASEBKGND: {
        // The background brush is the dialog's own answer to WM_CTLCOLORDLG, kept for the
        // painter.
        const HWND self = hDlg;
        const LRESULT brush =
            SendMessageA(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg));
        if (Window* again = Find(self)) {
            again->ctlColorBrush = reinterpret_cast<HBRUSH>(brush);
            const RECT area = ClientArea(again);
            if (brush)
                FillRect(reinterpret_cast<HDC>(wParam), &area, reinterpret_cast<HBRUSH>(brush));
        }
        return 1;
    }
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (S().focus && IsChild(hDlg, S().focus->hwnd))
                w->dlg.savedFocus = S().focus->hwnd;
            return 0;
        }
        [[fallthrough]];
    case WM_SETFOCUS: {
        Window* target = Find(w->dlg.savedFocus);
        if (!target || !IsChild(hDlg, target->hwnd))
            target = Find(GetNextDlgTabItem(hDlg, nullptr, FALSE));
        if (target && !(w->style & WS_MINIMIZE))
            SetDialogFocus(w, target);
        else if (Msg == WM_ACTIVATE)
            DefWindowProcA(hDlg, Msg, wParam, lParam);
        return 0;
    }
    case WM_SHOWWINDOW:
        if (!wParam && S().focus && IsChild(hDlg, S().focus->hwnd))
            w->dlg.savedFocus = S().focus->hwnd;
        return 0;
    case DM_GETDEFID:
        return w->dlg.defId ? MAKELONG(w->dlg.defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        w->dlg.defId = static_cast<UINT>(wParam);
        Window* f = S().focus;
        DefaultFollowsFocus(w, f && f->parent == w ? f : nullptr);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        Window* target;
        if (LOWORD(lParam))
            target = Find(reinterpret_cast<HWND>(wParam));
        else
            target = Find(GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0));
        if (target)
            SetDialogFocus(w, target);
        return 0;
    }
    case WM_CLOSE: {
        // The close box and Alt+F4 press Cancel, when there is one to press.
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NCDESTROY:
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    default:
        return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
}

// Keys for the dialog's navigation: Tab and Shift+Tab move among the WS_TABSTOP
// controls, arrows within a group, Enter presses the focused push button or the default
// (DM_GETDEFID, IDOK when there is none), Escape presses IDCANCEL, Alt+letter (or the
// letter alone where the focus control takes no characters) goes to the control whose
// text marks it with '&'. A control that asks
// for a key through WM_GETDLGCODE gets it. Every other message for the dialog or its
// controls is translated and dispatched here, and the result is TRUE.
BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    Window* dlg = Find(hDlg);
    if (!dlg || !lpMsg)
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    Window* target = Find(lpMsg->hwnd);
    if (lpMsg->message == WM_KEYDOWN && target) {
        const LRESULT code =
            Send(target, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            switch (lpMsg->wParam) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                SendMessageA(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
                return TRUE;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                if (code & DLGC_WANTARROWS)
                    break;
                {
                    const bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(hDlg, GetFocus(), back);
                    if (next && next != GetFocus()) {
                        SendMessageA(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                        if (Find(next) &&
                            (Send(Find(next), WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                            SendMessageA(next, BM_CLICK, 0, 0);
                    }
                }
                return TRUE;
            case VK_RETURN: {
                int id = 0;
                Window* f = S().focus;
                if (f && f->parent == dlg && IsPushButton(f)) {
                    id = static_cast<int>(f->id);
                } else {
                    const LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
                    id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                }
                HWND ctl = GetDlgItem(hDlg, id);
                if (ctl && !IsWindowEnabled(ctl)) {
                    MessageBeep(0);
                    return TRUE;
                }
                SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(ctl));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND cancel = GetDlgItem(hDlg, IDCANCEL);
                if (cancel && !IsWindowEnabled(cancel))
                    return TRUE;
                SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
                return TRUE;
            }
            default:
                break;
            }
        }
    }
    if (lpMsg->message == WM_SYSCHAR && Mnemonic(dlg, static_cast<char>(lpMsg->wParam)))
        return TRUE;
    if (lpMsg->message == WM_CHAR && target &&
        !(Send(target, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg)) &
          (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) &&
        Mnemonic(dlg, static_cast<char>(lpMsg->wParam)))
        return TRUE;
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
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

// With hCtl NULL: the first control for the next, the last for the previous. Controls
// that are hidden, disabled or without WS_TABSTOP are passed over; with none left the
// result is hCtl.
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    Window* dlg = Check(hDlg);
    if (!dlg)
        return nullptr;
    std::vector<Window*> kids = dlg->children;
    if (bPrevious)
        std::reverse(kids.begin(), kids.end());
    if (kids.empty())
        return hCtl;
    Window* from = hCtl ? DirectChild(dlg, hCtl) : nullptr;
    std::size_t start = 0;
    if (from) {
        start =
            static_cast<std::size_t>(std::find(kids.begin(), kids.end(), from) - kids.begin()) + 1;
    }
    for (std::size_t n = 0; n < kids.size(); ++n) {
        Window* c = kids[(start + n) % kids.size()];
        if (c != from && TabCandidate(c))
            return c->hwnd;
    }
    return hCtl;
}

// The group runs from a WS_GROUP control to the one before the next WS_GROUP control.
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    Window* dlg = Check(hDlg);
    if (!dlg)
        return nullptr;
    auto& kids = dlg->children;
    Window* from = hCtl ? DirectChild(dlg, hCtl) : nullptr;
    if (!from)
        return kids.empty() ? nullptr : kids.front()->hwnd;
    auto at = std::find(kids.begin(), kids.end(), from);
    auto first = at;
    while (first != kids.begin() && !((*first)->style & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != kids.end() && !((*last)->style & WS_GROUP))
        ++last;
    std::vector<Window*> group(first, last);
    if (bPrevious)
        std::reverse(group.begin(), group.end());
    const std::size_t pos =
        static_cast<std::size_t>(std::find(group.begin(), group.end(), from) - group.begin());
    for (std::size_t n = 1; n <= group.size(); ++n) {
        Window* c = group[(pos + n) % group.size()];
        if (c->IsVisible() && !(c->style & WS_DISABLED))
            return c->hwnd;
    }
    return hCtl;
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

// ---- Message boxes --------------------------------------------------------------------------

// A modal dialog of the dialog class: the icon (static, id 20), the text (static, id
// 0xFFFF) and a row of 75 x 23 buttons whose ids are the answers. Escape and the close box give
// IDCANCEL when there is a Cancel button and IDOK when OK is the only one; otherwise they do
// nothing. A NULL caption is "Error". Each answer is recorded in journal.log (kind msgbox).
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    State& s = S();
    const UINT type = uType & MB_TYPEMASK;
    if (type > MB_RETRYCANCEL || ((uType & MB_ICONMASK) >> 4) > 4) {
        ::SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    bool bad;
    const HWND owner = ModalOwner(hWnd, bad);
    if (bad)
        return 0;
    const std::string caption = lpCaption ? lpCaption : "Error";
    const std::string text = lpText ? lpText : "";
    const ButtonSet buttons = ButtonsOf(type);

    LPCSTR iconName = nullptr;
    switch (uType & MB_ICONMASK) {
    case MB_ICONHAND:
        iconName = IDI_HAND;
        break;
    case MB_ICONQUESTION:
        iconName = IDI_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        iconName = IDI_EXCLAMATION;
        break;
    case MB_ICONASTERISK:
        iconName = IDI_ASTERISK;
        break;
    default:
        break;
    }

    // Layout, as NT 4.0 lays out its boxes: the icon at the top left, the text right of it
    // (centred against the icon when shorter), measured in the box's font and broken into
    // lines no wider than five eighths of the screen, and the buttons centred under both.
    // The box is as wide as the text, the row of buttons or the caption needs.
    const HFONT font = RequestFont({"MS Sans Serif", 8, 400, false});
    constexpr int kMargin = 12, kIconGap = 16, kButtonW = 75, kButtonH = 23, kGap = 6;
    const int iconW = iconName ? 32 + kIconGap : 0;
    const int textX = kMargin + iconW;
    const int maxTextW = std::max(80, Metric(SM_CXSCREEN) * 5 / 8);
    RECT textRect{0, 0, 0, 0};
    int captionW = 0;
    if (const HDC screen = GetDC(nullptr)) {
        const HGDIOBJ old = SelectObject(screen, font);
        // The widest line as written, then DT_WORDBREAK for the lines it breaks.
        int widest = 0;
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::size_t len = end - at;
            if (len && text[at + len - 1] == '\r')
                --len;
            SIZE size{};
            if (len &&
                GetTextExtentPoint32A(screen, text.data() + at, static_cast<int>(len), &size))
                widest = std::max<int>(widest, size.cx);
            at = end + 1;
        }
        textRect.right = std::min(widest, maxTextW);
        DrawTextA(screen, text.c_str(), static_cast<int>(text.size()), &textRect,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        textRect.right = std::max<LONG>(textRect.right, std::min(widest, maxTextW));
        SelectObject(screen, CaptionFont());
        SIZE size{};
        if (GetTextExtentPoint32A(screen, caption.c_str(), static_cast<int>(caption.size()), &size))
            captionW = size.cx;
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
    }
    const int textW = textRect.right - textRect.left, textH = textRect.bottom - textRect.top;
    const int textY = kMargin + (iconName && textH < 32 ? (32 - textH) / 2 : 0);
    const int rowW = static_cast<int>(buttons.ids.size()) * (kButtonW + kGap) - kGap;
    // The caption's text, its margins and the close box.
    const int captionNeeds = captionW + 8 + Metric(SM_CXSIZE) + 4;
    const int clientW = std::max({textX + textW + kMargin, rowW + 2 * kMargin, captionNeeds});
    const int contentBottom = std::max(textY + textH, iconName ? kMargin + 32 : 0);
    const int buttonY = contentBottom + kMargin;
    const int clientH = buttonY + kButtonH + kMargin;

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | DS_MODALFRAME |
                  DS_NOIDLEMSG | DS_CENTER;
    DWORD exStyle = WS_EX_DLGMODALFRAME;
    if (uType & (MB_SYSTEMMODAL | MB_TOPMOST))
        exStyle |= WS_EX_TOPMOST;
    RECT r{0, 0, clientW, clientH};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    const RECT work = WorkArea();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const HWND dlg = CreateWindowExA(
        exStyle, "#32770", caption.c_str(), style, work.left + (work.right - work.left - w) / 2,
        work.top + (work.bottom - work.top - h) / 2, w, h, owner, nullptr, nullptr, nullptr);
    if (!dlg)
        return 0;
    Window* box = Find(dlg);
    box->dialog = true;
    box->dlg.messageBox = true;
    box->dlg.msgBoxStyle = uType;
    box->dlg.baseX = kBaseUnitX;
    box->dlg.baseY = kBaseUnitY;
    SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&MessageBoxProc));
    SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    auto control = [&](LPCSTR cls, LPCSTR title, DWORD st, int x, int y, int cx, int cy, int id) {
        const HWND c = CreateWindowExA(
            WS_EX_NOPARENTNOTIFY, cls, title, WS_CHILD | WS_VISIBLE | st, x, y, cx, cy, dlg,
            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
        if (c)
            SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    if (iconName) {
        const HWND icon = control("Static", "", SS_ICON, kMargin, kMargin, 32, 32, kMsgBoxIconId);
        SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, iconName)), 0);
    }
    control("Static", text.c_str(), SS_LEFT | SS_NOPREFIX | WS_GROUP, textX, textY, textW, textH,
            kMsgBoxTextId);
    std::size_t defIndex = (uType & MB_DEFMASK) >> 8;
    if (defIndex >= buttons.ids.size())
        defIndex = 0;
    int x = (clientW - rowW) / 2;
    HWND defButton = nullptr;
    for (std::size_t i = 0; i < buttons.ids.size(); ++i) {
        const DWORD st = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                         (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        const HWND b =
            control("Button", buttons.texts[i], st, x, buttonY, kButtonW, kButtonH, buttons.ids[i]);
        if (i == defIndex)
            defButton = b;
        x += kButtonW + kGap;
    }
    box = Find(dlg);
    box->dlg.defId = static_cast<UINT>(buttons.ids[defIndex]);
    box->dlg.savedFocus = defButton;
    SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(defButton), 0);

    // Task-modal boxes without an owner disable every top-level window of the program.
    std::vector<HWND> disabled;
    if (!owner && (uType & MB_TASKMODAL))
        for (HWND t : ChildHandles(s.desktop))
            if (t != dlg && IsWindowEnabled(t)) {
                disabled.push_back(t);
                EnableWindow(t, FALSE);
            }
    NotifyDialogShown(dlg, "msgbox");
    const int answer = static_cast<int>(RunModal(dlg, owner));
    for (HWND hd : disabled)
        if (IsWindow(hd))
            EnableWindow(hd, TRUE);
    char styleHex[16];
    std::snprintf(styleHex, sizeof styleHex, "0x%08X", uType);
    sim::Journal("msgbox", caption, text, styleHex, AnswerName(answer));
    return answer;
}

// Journal kind beep, with the sound asked for.
BOOL WINAPI MessageBeep(UINT uType) {
    const char* name = nullptr;
    switch (uType) {
    case 0xFFFFFFFF:
        name = "simple";
        break;
    case MB_OK:
        name = "MB_OK";
        break;
    case MB_ICONHAND:
        name = "MB_ICONHAND";
        break;
    case MB_ICONQUESTION:
        name = "MB_ICONQUESTION";
        break;
    case MB_ICONEXCLAMATION:
        name = "MB_ICONEXCLAMATION";
        break;
    case MB_ICONASTERISK:
        name = "MB_ICONASTERISK";
        break;
    default:
        break;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", uType);
    sim::Journal("beep", name ? name : hex);
    return TRUE;
}

// The result is whether the caption was drawn active before the call. Journal kind
// flash, with the window's caption and whether the caption is now inverted.
BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    const bool active = S().active == TopLevel(w);
    const bool before = active != w->flashed;
    w->flashed = bInvert ? !w->flashed : false;
    w->frameDirty = true;
    sim::Journal("flash", w->text, bInvert ? "1" : "0");
    return before;
}

} // extern "C"
