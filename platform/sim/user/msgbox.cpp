// MessageBoxA as a real modal dialog laid out as NT 4.0's, MessageBeep and FlashWindow,
// each recorded in the journal.
#include "sim/user/dialog.h"

#include "sim/user.h"
#include "sim/user/dlgtemplate.h"
#include "sim/user/paint.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim::user {
namespace {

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

} // namespace
} // namespace sim::user

using namespace sim::user;

extern "C" {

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
