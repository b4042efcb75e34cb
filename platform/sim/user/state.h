// The window system's state: classes, the window tree, focus and activation, the message
// queue and the keyboard. Internal to sim_user.
//
// Every window keeps its window and client rectangles in its parent's client
// coordinates (the desktop's client area is the screen), its children in z-order (the
// first is on top, as GW_CHILD gives it), and its update region in its own client
// coordinates. The painter of the drawing module reads these as they are.
#pragma once

#include "sim/gdi/region.h"
#include "win32/win32.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sim::user {

class InputSource;

// Update regions and visible parts of windows are the drawing module's regions.
using sim::gdi::Region;

// Flags NT adds to WINDOWPOS.flags itself when the client area kept its size or place;
// DefWindowProcA's WM_WINDOWPOSCHANGED sends WM_SIZE and WM_MOVE only without them.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    bool system = false; // predefined: found whatever instance is asked for
};

// State that a control's window procedure keeps (buttons, edits, lists ...).
struct ControlData {
    virtual ~ControlData() = default;
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr;      // the desktop for a top-level window
    Window* owner = nullptr;       // top-level windows only
    std::vector<Window*> children; // z-order, top first
    RECT rect{};                   // window rectangle, parent's client coordinates
    RECT client{};                 // client rectangle, parent's client coordinates
    RECT normal{};                 // the restored window rectangle while minimized or maximized
    std::string text;
    LONG_PTR id = 0; // child windows: the control id; top-level: the menu handle
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    Region update;           // client coordinates
    bool erase = false;      // WM_ERASEBKGND owed with the next BeginPaint
    bool frameDirty = false; // the non-client area needs painting (drawing module)
    bool destroying = false;
    bool ncDestroyed = false;
    bool created = false; // WM_NCCREATE was answered
    bool dialog = false;  // made by the dialog manager (DefDlgProcA's data in extra)
    HFONT font = nullptr; // WM_SETFONT, for windows that keep one
    std::unique_ptr<ControlData> control;
    // What the parent answered to WM_CTLCOLOR... last time (for the painter).
    HBRUSH ctlColorBrush = nullptr;

    // The dialog manager's state of a dialog (DWLP_ values live in extra).
    struct DialogState {
        UINT defId = IDOK;  // DM_GETDEFID
        bool ended = false; // EndDialog was called
        INT_PTR result = 0;
        bool ownerEnabled = false; // a modal loop disabled the owner
        HWND savedFocus = nullptr; // the control that had the focus when it lost activation
        std::string templateId;    // the resource template's id, decimal or name
        bool messageBox = false;
        UINT msgBoxStyle = 0;
        HFONT ownFont = nullptr;   // the DS_SETFONT font it made
        int baseX = 8, baseY = 16; // dialog base units of its font (MapDialogRect)
    } dlg;
    bool flashed = false;       // FlashWindow inverted the caption
    bool captionActive = false; // the caption is drawn active: the last WM_NCACTIVATE

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    bool IsVisible() const { return (style & WS_VISIBLE) != 0; }
};

// A key or mouse event waiting in the input queue; its window is decided when it is
// read, as NT decides it when the message is taken from the system queue.
struct InputEvent {
    enum class Kind { Key, Char, Mouse };
    Kind kind = Kind::Key;
    UINT vk = 0;
    bool down = true; // a key; for WM_MOUSEMOVE whether the left button is held
    char ch = 0;      // Kind::Char
    UINT button = 0;  // WM_LBUTTONDOWN, WM_LBUTTONUP ...
    POINT pt{};       // screen
};

struct State {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::uintptr_t nextHandle = 0x00010010;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    Window* desktop = nullptr;
    Window* focus = nullptr;
    Window* active = nullptr;
    Window* capture = nullptr;
    bool appActive = false;

    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    bool quit = false;
    int quitCode = 0;
    DWORD tick = 0;       // MSG.time: counts messages, not the wall clock
    POINT cursor{};       // screen
    MSG lastMsg{};        // GetMessagePos, GetMessageTime
    BYTE keys[256]{};     // 0x80 down, 0x01 toggled
    bool altUsed = false; // another key went down while Alt was held
    InputSource* source = nullptr;
    int modalDepth = 0;
};

State& S();

// The handles of a window's children, top first: a copy to walk while messages may
// destroy windows.
std::vector<HWND> ChildHandles(const Window* w);

// The window behind a handle, or nullptr (no error set).
Window* Find(HWND hwnd);
// The same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* Check(HWND hwnd);
Window* TopLevel(Window* w);
std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance);

// Screen position of a window's client origin.
POINT ClientOrigin(const Window* w);
RECT ScreenRect(const Window* w); // window rectangle in screen coordinates
RECT ClientArea(const Window* w); // (0, 0, width, height) of the client

// The frame NT puts around a client area for these styles (no menu).
RECT FrameInsets(DWORD style, DWORD exStyle);
// The work area: the screen less the taskbar.
RECT WorkArea();

// Window operations the other parts build on.
LRESULT Send(Window* w, UINT msg, WPARAM wp, LPARAM lp);
void Activate(Window* w, UINT how);
void ActivateOther(Window* leaving);
void InvalidateTree(Window* w, const RECT* rect, bool erase, bool children);
// The z-order: takes w out of its parent's children; puts it back after `after` (nullptr:
// on top), top-level windows that are not topmost below the topmost ones.
void Unlink(Window* w);
void LinkAfter(Window* w, Window* after);
void KeepOwnedAbove();
// SetWindowPos in NT's order (position.cpp), and the rectangle ShowWindow's maximize,
// minimize or restore gives a window (setting its state bits).
BOOL SetPos(Window* w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void MinMaximize(Window* w, int cmd, RECT& target);
Window* VisibleHitWindow(Window* under, POINT screen, bool skipDisabled);
LRESULT HitTest(Window* w, POINT screen);
bool IsDialog(const Window* w);

// The message queue.
bool TakeMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove);
[[noreturn]] void NoInputCanCome();
void WaitForInput();

// Window classes (class.cpp): the dialog class's name, the predefined classes (the
// desktop's last), the desktop's procedure, a class name as kept ("#atom" for an atom)
// and whether a class has a name or atom.
inline constexpr const char* kDialogClass = "#32770";
void AddSystemClasses(State& s);
LRESULT CALLBACK DesktopProc(HWND, UINT, WPARAM, LPARAM);
std::string ClassKey(LPCSTR name);
bool ClassMatches(const WindowClass& c, LPCSTR name);

// Predefined classes: the controls' window procedures.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);

// The parent's answer to WM_CTLCOLOR... for a control, kept for the painter.
HBRUSH AskCtlColor(Window* control, UINT msg, HDC hdc);
// Sends a WM_COMMAND notification to a control's parent.
void Notify(Window* control, UINT code);

// Makes a dialog from a binary template; templateId is the resource id for the journal.
HWND CreateDialogFromTemplate(HINSTANCE inst, std::span<const std::uint8_t> data, HWND parent,
                              DLGPROC proc, LPARAM param, bool modal,
                              const std::string& templateId);

// Runs a modal loop for a dialog until EndDialog; returns its result.
INT_PTR RunModal(HWND dialog, HWND owner);

// The fonts dialogs ask for: one real font (CreateFontA) per face, size, weight and
// slant, shared by every dialog that asks for it; LookupFont gives the request back.
struct FontRequest {
    std::string face;
    int points = 8;
    int weight = 400;
    bool italic = false;
};
HFONT RequestFont(const FontRequest& request);
const FontRequest* LookupFont(HFONT font);

// System metrics for the machine's screen.
int Metric(int index);

} // namespace sim::user
