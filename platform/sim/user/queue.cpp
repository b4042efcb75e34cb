// The message queue: posting and sending, reading with PeekMessageA and GetMessageA
// (posted messages, then input, then WM_QUIT, then WM_PAINT, as NT orders them), the
// keyboard, painting, and waiting for input.
#include "sim/user.h"
#include "sim/user/paint.h"
#include "sim/user/shutdown.h"
#include "sim/user/state.h"
#include "sim/user/taskbar.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/sync.h"
#include "sim/sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace sim::user {
namespace {

constexpr int kMaxFruitlessIdles = 1000;

// Marks a display context as BeginPaint's. ReleaseDC looks it up through PaintContextWindow and
// refuses such a context, so that EndPaint alone ends it for the program.
struct PaintContext {
    HWND hwnd = nullptr;
    Region region; // client coordinates: what BeginPaint validated
};

std::map<HDC, PaintContext>& PaintContexts() {
    static std::map<HDC, PaintContext> contexts;
    return contexts;
}

// A filter of -1 takes only messages that belong to no window, a null one takes messages for any
// window, and another handle takes those of that window and its descendants. The range includes
// both ends, and 0 to 0 means no limit.
bool FilterMatches(HWND msgHwnd, UINT msg, HWND filter, UINT min, UINT max) {
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (msgHwnd)
            return false;
    } else if (filter && msgHwnd != filter && !IsChild(filter, msgHwnd)) {
        return false;
    }
    if (min == 0 && max == 0)
        return true;
    return msg >= min && msg <= max;
}

// The character a key gives on a US keyboard, or 0.
char KeyChar(UINT vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char>(shift ? vk : vk - 'A' + 'a');
    // The digit is the index into the shifted characters: Shift with '2' gives index 2, '@'.
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 0x1B;
    case 0xBA:
        return shift ? ':' : ';';
    case 0xBB:
        return shift ? '+' : '=';
    case 0xBC:
        return shift ? '<' : ',';
    case 0xBD:
        return shift ? '_' : '-';
    case 0xBE:
        return shift ? '>' : '.';
    case 0xBF:
        return shift ? '?' : '/';
    case 0xC0:
        return shift ? '~' : '`';
    case 0xDB:
        return shift ? '{' : '[';
    case 0xDC:
        return shift ? '|' : '\\';
    case 0xDD:
        return shift ? '}' : ']';
    case 0xDE:
        return shift ? '"' : '\'';
    default:
        return 0;
    }
}

// The key that types a character on a US keyboard; false when there is none.
bool CharKey(char c, UINT& vk, bool& shift) {
    // The inverse of KeyChar, found by trying each key without shift first, so a space comes out
    // as an unshifted VK_SPACE. Enter, Tab, Backspace and Escape are left out: their characters in
    // a text must not turn into key presses that work a dialog.
    for (UINT k = 0; k < 256; ++k)
        for (bool sh : {false, true})
            if (KeyChar(k, sh) == c && k != VK_RETURN && k != VK_TAB && k != VK_BACK &&
                k != VK_ESCAPE) {
                vk = k;
                shift = sh;
                return true;
            }
    return false;
}

// Only queues the event. The key state changes in Consume, when the program reads it, so
// GetKeyState agrees with the messages read so far.
void PushKey(UINT vk, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.vk = vk;
    e.down = down;
    S().input.push_back(e);
}

// Turns the input event at the front into a message for the window it goes to now.
// Returns false when the event reaches no window (it is then dropped).
bool Resolve(const InputEvent& e, MSG& m) {
    State& s = S();
    // Cleared even when no target is found: TakeMessage still hands m to Consume then, and a
    // message of 0 makes a dropped click move the cursor without activating anything.
    m = MSG{};
    m.pt = s.cursor;
    if (e.kind == InputEvent::Kind::Mouse) {
        m.pt = e.pt;
        // A window with the capture gets the mouse wherever it is, without a hit test and always
        // as client-area messages. Its coordinates can then lie outside the client area or be
        // negative.
        Window* target = s.capture;
        LRESULT hit = HTCLIENT;
        if (!target) {
            target = VisibleHitWindow(s.desktop, e.pt, true);
            // Clicks and moves over a disabled window, or over anything inside a disabled
            // top-level window, are dropped and not passed to a window behind.
            if (!target || (TopLevel(target)->style & WS_DISABLED) || (target->style & WS_DISABLED))
                return false;
            hit = HitTest(target, e.pt);
        }
        m.hwnd = target->hwnd;
        if (hit == HTCLIENT) {
            const POINT o = ClientOrigin(target);
            m.message = e.button;
            m.wParam =
                e.button == WM_LBUTTONDOWN || (e.button == WM_MOUSEMOVE && e.down) ? MK_LBUTTON : 0;
            m.lParam = MAKELPARAM(e.pt.x - o.x, e.pt.y - o.y);
        } else {
            // The non-client mouse messages are numbered in the same order as the client ones, so
            // a fixed shift converts them: WM_LBUTTONUP, one above WM_LBUTTONDOWN, becomes
            // WM_NCLBUTTONUP. They carry the hit code and screen coordinates.
            m.message = e.button - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
            m.wParam = static_cast<WPARAM>(hit);
            m.lParam = MAKELPARAM(e.pt.x, e.pt.y);
        }
        return true;
    }
    Window* target = s.focus;
    const bool alt = (s.keys[VK_MENU] & 0x80) != 0;
    // With no focus window the keys go to the active window as system keys.
    bool sys = !target;
    if (!target)
        target = s.active;
    if (!target)
        return false;
    m.hwnd = target->hwnd;
    if (e.kind == InputEvent::Kind::Char) {
        m.message = WM_CHAR;
        // Through BYTE, so that a character above 0x7F is not sign-extended: 0xE9 stays 0xE9.
        m.wParam = static_cast<BYTE>(e.ch);
        m.lParam = 1;
        return true;
    }
    if (e.vk == VK_MENU || e.vk == VK_F10 || (alt && e.down))
        sys = true;
    // Releasing Alt is a system key only if no other key went down while it was held. Alt pressed
    // alone ends in WM_SYSKEYUP; after Alt+F4 its release is a WM_KEYUP.
    if (e.vk == VK_MENU && !e.down)
        sys = !s.altUsed;
    m.message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = e.vk;
    // A repeat count of 1, bit 29 while Alt is held, and bits 30 and 31 for a release. F4 pressed
    // under Alt therefore carries 0x20000001.
    LPARAM lp = 1;
    if (alt && e.vk != VK_MENU)
        lp |= 1 << 29;
    if (!e.down)
        lp |= static_cast<LPARAM>(0xC0000000u);
    m.lParam = lp;
    return true;
}

// The key state follows the input as the program reads it.
void Consume(const InputEvent& e, const MSG& m) {
    State& s = S();
    if (e.kind == InputEvent::Kind::Mouse) {
        s.cursor = e.pt;
        // The activation happens while the click is being taken from the queue, so its messages
        // reach the windows before the program handles the click itself. A peek that leaves the
        // event in place does not activate.
        if (m.message == WM_LBUTTONDOWN || m.message == WM_NCLBUTTONDOWN) {
            Window* w = Find(m.hwnd);
            Window* top = w ? TopLevel(w) : nullptr;
            if (top && top != s.active && top != s.desktop && !(top->style & WS_DISABLED)) {
                // A click activates the window it falls in (WM_MOUSEACTIVATE's default);
                // a disabled one (the owner of a modal dialog) is not activated.
                Activate(top, WA_CLICKACTIVE);
            }
        }
        return;
    }
    if (e.kind != InputEvent::Kind::Key)
        return;
    if (e.down) {
        if (e.vk != VK_MENU && (s.keys[VK_MENU] & 0x80))
            s.altUsed = true;
        if (e.vk == VK_MENU)
            s.altUsed = false;
        // Bit 0x80 is "down" and bit 1 the toggle, which flips on each press and outlives the
        // release. From 0 a key goes to 0x81, 0x01, 0x80 and 0 over two presses.
        s.keys[e.vk] = static_cast<BYTE>(0x80 | ((s.keys[e.vk] & 1) ^ 1));
    } else {
        s.keys[e.vk] &= 1;
    }
}

// Searches depth first from the top of the z-order, a window before its children. It starts with
// the children of w, so the desktop passed by TakeMessage is not reported itself. A window the
// filter rejects is still searched for children it accepts.
Window* FindPaint(Window* w, HWND filter) {
    for (Window* c : w->children) {
        if (!c->IsVisible())
            continue;
        // The message range is left open because TakeMessage has already checked WM_PAINT against
        // it.
        if (!c->update.empty() && FilterMatches(c->hwnd, WM_PAINT, filter, 0, 0))
            return c;
        if (Window* d = FindPaint(c, filter))
            return d;
    }
    return nullptr;
}

void UpdateTree(Window* w) {
    if (!w->IsVisible())
        return;
    // Kept apart from w, since the paint handlers may destroy the window and it must be looked up
    // again afterwards.
    const HWND h = w->hwnd;
    // A dirty frame is not painted separately when WM_PAINT is due, because BeginPaint paints it
    // first. Without an update region the frame would otherwise wait, so it is painted here.
    if (!w->update.empty())
        Send(w, WM_PAINT, 0, 0);
    else
        PaintFrameIfDirty(w);
    Window* again = Find(h);
    if (!again)
        return;
    // Goes through handles, not the child list itself: painting one child may destroy another or
    // change the list.
    for (HWND c : ChildHandles(again))
        if (Window* child = Find(c))
            UpdateTree(child);
}

bool VisibleChain(const Window* w) {
    for (; w; w = w->parent)
        if (!w->IsVisible())
            return false;
    return true;
}

} // namespace

bool TakeMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    State& s = S();
    // Posted messages are searched past those the filter rejects, which keep their place for a
    // later call.
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!FilterMatches(it->hwnd, it->message, filter, min, max))
            continue;
        *out = *it;
        if (remove)
            s.posted.erase(it);
        // Set for a peek as well, so GetMessagePos and GetMessageTime describe the last message
        // seen, whether or not it was removed.
        s.lastMsg = *out;
        return true;
    }
    while (!s.input.empty()) {
        // A copy, because Consume still needs the event after it has left the queue.
        const InputEvent e = s.input.front();
        MSG m;
        if (!Resolve(e, m)) {
            // Input no window takes is thrown away; the keyboard still moved.
            s.input.pop_front();
            Consume(e, m);
            continue;
        }
        // Input, unlike posted messages, is not searched past the first event: a key the filter
        // rejects holds back the events behind it, so that keys and clicks stay in order. The
        // search goes on with WM_QUIT and WM_PAINT.
        if (!FilterMatches(m.hwnd, m.message, filter, min, max))
            break;
        // Time is a counter that goes up with each message made, not a clock.
        m.time = ++s.tick;
        *out = m;
        if (remove) {
            s.input.pop_front();
            Consume(e, m);
        }
        s.lastMsg = m;
        return true;
    }
    // WM_QUIT is a flag and not a queued message, so it waits until no matching posted message or
    // input is left. The window filter does not hold it back, only the range does.
    if (s.quit && (min == 0 && max == 0 ? true : (WM_QUIT >= min && WM_QUIT <= max))) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(s.quitCode);
        out->time = ++s.tick;
        out->pt = s.cursor;
        if (remove)
            s.quit = false;
        return true;
    }
    if (FilterMatches(nullptr, WM_PAINT, nullptr, min, max)) {
        TaskbarChanged();
        // WM_PAINT is made up from the update regions, and remove has no effect on it: the same
        // window is found again until BeginPaint or ValidateRect empties its region.
        if (Window* p = FindPaint(s.desktop, filter)) {
            *out = MSG{p->hwnd, WM_PAINT, 0, 0, ++s.tick, s.cursor};
            s.lastMsg = *out;
            return true;
        }
    }
    return false;
}

[[noreturn]] void NoInputCanCome() {
    sim::EndProgramThatWaits("the program waits for input and no one can give it (no input "
                             "source, or it has nothing more to give)",
                             "waiting in: " + DescribeWait(), kNoInputExitCode);
}

// The program has nothing to do: the input source is asked to act. A source that says
// it acted but leaves the program with nothing to do again and again has nothing to give.
void WaitForInput() {
    // Shared by all waits: counts the idle calls in a row that brought nothing.
    State& s = S();
    static int fruitless = 0;
    if (!s.source)
        NoInputCanCome();
    const std::size_t before = s.posted.size() + s.input.size();
    if (!s.source->OnIdle())
        NoInputCanCome();
    MSG probe;
    // Progress is a queue of another size, a quit request or anything that can be read, such as a
    // paint that became due. The probe leaves the message in place for the caller.
    if (s.posted.size() + s.input.size() == before && !s.quit &&
        !TakeMessage(&probe, nullptr, 0, 0, false)) {
        if (++fruitless >= kMaxFruitlessIdles) {
            fruitless = 0;
            NoInputCanCome();
        }
    } else {
        fruitless = 0;
    }
}

InputSource* SetInputSource(InputSource* source) {
    // The former source is returned so that a caller can put it back. The pointer is only stored,
    // so the source must live for as long as it is set.
    InputSource* old = S().source;
    S().source = source;
    return old;
}

// ---- Input helpers ------------------------------------------------------------------------

void PressKey(UINT vk, bool shift, bool ctrl) {
    if (shift)
        PushKey(VK_SHIFT, true);
    if (ctrl)
        PushKey(VK_CONTROL, true);
    // The modifiers enclose the key and are released in reverse order. Shift is thus still down
    // when the program reads the key and TranslateMessage asks for its state.
    PushKey(vk, true);
    PushKey(vk, false);
    if (ctrl)
        PushKey(VK_CONTROL, false);
    if (shift)
        PushKey(VK_SHIFT, false);
}

void PressEnter() {
    PressKey(VK_RETURN);
}
void PressEscape() {
    PressKey(VK_ESCAPE);
}
void PressTab(bool shift) {
    PressKey(VK_TAB, shift);
}

void PressAltF4() {
    PushKey(VK_MENU, true);
    PushKey(VK_F4, true);
    PushKey(VK_F4, false);
    PushKey(VK_MENU, false);
}

void PressMnemonic(char letter) {
    UINT vk;
    bool shift;
    // The lower-case letter is looked up so that the key needs no shift: 'S' presses Alt and the S
    // key. A letter without a key presses nothing.
    if (!CharKey(charset::ToLower(letter), vk, shift))
        return;
    PushKey(VK_MENU, true);
    PushKey(vk, true);
    PushKey(vk, false);
    PushKey(VK_MENU, false);
}

void TypeText(std::string_view text) {
    for (char c : text) {
        UINT vk;
        bool shift;
        if (CharKey(c, vk, shift)) {
            PressKey(vk, shift);
            continue;
        }
        // Characters without a key on a US keyboard, and the control characters CharKey refuses,
        // arrive directly as WM_CHAR with no key messages around them.
        InputEvent e;
        e.kind = InputEvent::Kind::Char;
        e.ch = c;
        S().input.push_back(e);
    }
}

void ClickAt(POINT screen) {
    for (UINT button : {static_cast<UINT>(WM_LBUTTONDOWN), static_cast<UINT>(WM_LBUTTONUP)}) {
        InputEvent e;
        e.kind = InputEvent::Kind::Mouse;
        e.button = button;
        e.pt = screen;
        S().input.push_back(e);
    }
}

void MouseButton(POINT screen, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Mouse;
    e.button = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    e.pt = screen;
    S().input.push_back(e);
}

void MouseMove(POINT screen, bool leftHeld) {
    InputEvent e;
    e.kind = InputEvent::Kind::Mouse;
    e.button = WM_MOUSEMOVE;
    // For a move, down means that the left button is held; Resolve turns it into MK_LBUTTON.
    e.down = leftHeld;
    e.pt = screen;
    S().input.push_back(e);
}

void KeyEvent(UINT vk, bool down) {
    PushKey(vk, down);
}

void ClickWindow(HWND hwnd) {
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return;
    // The middle of the window rectangle: (10, 20, 110, 60) is clicked at (60, 40). The click goes
    // to whatever window is there when the program reads it, which can be another one lying on
    // top.
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool ClickControl(HWND dialog, int id, std::string* why) {
    auto fail = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    if (!IsWindow(dialog))
        return fail("no such dialog");
    HWND ctl = GetDlgItem(dialog, id);
    if (!ctl)
        return fail("the dialog has no control " + std::to_string(id) + " (" + Describe(dialog) +
                    ")");
    if (!IsWindowVisible(ctl))
        return fail("control " + std::to_string(id) + " is hidden");
    if (!IsWindowEnabled(ctl) || !IsWindowEnabled(dialog))
        return fail("control " + std::to_string(id) + " is disabled");
    // Posted to the control itself, so it arrives even if another window covers the control. True
    // means that the click was posted, not that the program has handled it.
    PostMessageA(ctl, BM_CLICK, 0, 0);
    return true;
}

std::vector<RECT> UpdateRegion(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->update.rects() : std::vector<RECT>{};
}

HWND PaintContextWindow(HDC hdc) {
    auto& pcs = PaintContexts();
    auto it = pcs.find(hdc);
    return it == pcs.end() ? nullptr : it->second.hwnd;
}

} // namespace sim::user

using namespace sim::user;

extern "C" {

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        // A snapshot of handles, each looked up again, because a handler may destroy top-level
        // windows during the broadcast. PostMessageA can walk the list itself, since posting runs
        // no handler.
        for (HWND t : ChildHandles(S().desktop))
            if (Window* w = Find(t))
                Send(w, Msg, wParam, lParam);
        return 0;
    }
    Window* w = Check(hWnd);
    if (!w)
        return 0;
    return Send(w, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    State& s = S();
    if (hWnd == HWND_BROADCAST) {
        for (Window* t : s.desktop->children)
            s.posted.push_back(MSG{t->hwnd, Msg, wParam, lParam, ++s.tick, s.cursor});
        return TRUE;
    }
    // A null window is allowed: the message then belongs to no window, and DispatchMessageA
    // ignores it.
    if (hWnd && !Check(hWnd))
        return FALSE;
    s.posted.push_back(MSG{hWnd, Msg, wParam, lParam, ++s.tick, s.cursor});
    return TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
    if (!lpMsg)
        return FALSE;
    if (wRemoveMsg & ~static_cast<UINT>(PM_REMOVE | PM_NOYIELD)) {
        ::SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    DeliverEndSession();
    return TakeMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg & PM_REMOVE) ? TRUE
                                                                                          : FALSE;
}

// -1 for an invalid window filter, FALSE for WM_QUIT, else TRUE. With nothing to read the
// program waits for input (see sim/user.h).
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg) {
        ::SetLastError(ERROR_NOACCESS);
        return -1;
    }
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !Check(hWnd))
        return -1;
    for (;;) {
        DeliverEndSession();
        if (TakeMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true))
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        WaitForInput();
    }
}

BOOL WINAPI WaitMessage(void) {
    MSG m;
    while (!TakeMessage(&m, nullptr, 0, 0, false))
        WaitForInput();
    return TRUE;
}

// WM_KEYDOWN and WM_SYSKEYDOWN of a character key post WM_CHAR or WM_SYSCHAR with the
// character of a US keyboard and the key's lParam.
BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg)
        return FALSE;
    const UINT m = lpMsg->message;
    // A key release reports TRUE as a translated message but posts no character.
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
        return m == WM_KEYUP || m == WM_SYSKEYUP;
    State& s = S();
    // Ctrl with a letter gives the control characters 1 to 26, so Ctrl+C posts 3. Ctrl with
    // another key posts nothing.
    if ((s.keys[VK_CONTROL] & 0x80) && m == WM_KEYDOWN) {
        if (lpMsg->wParam >= 'A' && lpMsg->wParam <= 'Z')
            PostMessageA(lpMsg->hwnd, WM_CHAR, lpMsg->wParam - 'A' + 1, lpMsg->lParam);
        return TRUE;
    }
    // Uses the shift state as of the last input read, so a key must be translated before the next
    // message is fetched. The posted character is then read before any further input, since
    // TakeMessage looks at posted messages first.
    const char c = KeyChar(static_cast<UINT>(lpMsg->wParam), (s.keys[VK_SHIFT] & 0x80) != 0);
    if (c)
        PostMessageA(lpMsg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<BYTE>(c),
                     lpMsg->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg || !lpMsg->hwnd)
        return 0;
    Window* w = Check(lpMsg->hwnd);
    if (!w)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    return Send(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
    // Nothing is queued. A second call before the flag is read replaces the exit code, and there
    // is still one WM_QUIT.
    S().quit = true;
    S().quitCode = nExitCode;
}

DWORD WINAPI GetMessagePos(void) {
    const POINT p = S().lastMsg.pt;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

LONG WINAPI GetMessageTime(void) {
    return static_cast<LONG>(S().lastMsg.time);
}

SHORT WINAPI GetKeyState(int nVirtKey) {
    if (nVirtKey < 0 || nVirtKey > 255)
        return 0;
    const BYTE k = S().keys[nVirtKey];
    // A held key sets the high bits, which makes the result negative, and the lowest bit is the
    // toggle: a state of 0x81 gives 0xFF81.
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 1));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
    if (vKey < 0 || vKey > 255)
        return 0;
    return static_cast<SHORT>((S().keys[vKey] & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) {
        ::SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *lpPoint = S().cursor;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
    // Kept on the screen: on one 640 wide, an X of 700 becomes 639. No mouse message is queued for
    // the move.
    S().cursor = {std::clamp(X, 0, Metric(SM_CXSCREEN) - 1),
                  std::clamp(Y, 0, Metric(SM_CYSCREEN) - 1)};
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    static HCURSOR current = nullptr;
    HCURSOR old = current;
    current = hCursor;
    return old;
}

BOOL WINAPI InSendMessage(void) {
    return FALSE;
}

// ---- Painting -------------------------------------------------------------------------------

// Hidden windows keep no update region: showing a window invalidates all of it. Without
// WS_CLIPCHILDREN the children under the rectangle are invalidated too, since the
// parent's painting covers them.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (!hWnd) {
        InvalidateTree(S().desktop, nullptr, bErase, true);
        return TRUE;
    }
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    if (!VisibleChain(w))
        return TRUE;
    InvalidateTree(w, lpRect, bErase != FALSE, false);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    Window* w = hWnd ? Check(hWnd) : S().desktop;
    if (!w)
        return FALSE;
    std::vector<Window*> todo{w};
    while (!todo.empty()) {
        Window* x = todo.back();
        todo.pop_back();
        RECT r = lpRect ? *lpRect : ClientArea(x);
        if (x != w) {
            // lpRect is in w's client coordinates.
            POINT a = ClientOrigin(w), b = ClientOrigin(x);
            OffsetRect(&r, a.x - b.x, a.y - b.y);
        }
        if (!lpRect && x == w)
            x->update.Clear();
        else
            x->update.Subtract(r);
        // With nothing left to paint, no erase is owed either.
        if (x->update.empty())
            x->erase = false;
        if (!(x->style & WS_CLIPCHILDREN))
            for (Window* c : x->children)
                todo.push_back(c);
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    const bool any = !w->update.empty();
    if (lpRect)
        *lpRect = any ? w->update.Bounds() : RECT{};
    if (any && bErase && w->erase) {
        // Cleared before the send, so the erase is not repeated by the next BeginPaint or by a
        // handler that asks again. The update region itself stays, and WM_PAINT is still due.
        w->erase = false;
        Region clip = w->update;
        const POINT o = ClientOrigin(w);
        clip.Offset(o.x, o.y);
        const HDC hdc = AcquireWindowDC(w, true, &clip);
        Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        ReleaseWindowDC(hdc);
    }
    return any;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    Window* w = Check(hWnd);
    if (!w)
        return FALSE;
    UpdateTree(w);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    Window* w = hWnd ? Check(hWnd) : S().desktop;
    if (!w)
        return FALSE;
    if (hrgnUpdate) {
        // An update region given as a region handle is not taken: only rectangles.
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const bool children = (flags & RDW_ALLCHILDREN) != 0;
    if (flags & RDW_INVALIDATE) {
        if (flags & RDW_FRAME)
            w->frameDirty = true;
        if (VisibleChain(w)) {
            // Only this window is marked, clipped to its client area; the children keep their
            // update regions even if they lie under the rectangle.
            if (flags & RDW_NOCHILDREN) {
                RECT area = ClientArea(w);
                if (!lprcUpdate || IntersectRect(&area, &area, lprcUpdate))
                    w->update.Add(area);
                if (flags & RDW_ERASE)
                    w->erase = true;
            } else {
                InvalidateTree(w, lprcUpdate, (flags & RDW_ERASE) != 0, children);
            }
        }
    }
    if (flags & RDW_VALIDATE)
        ValidateRect(w->hwnd, lprcUpdate);
    if (flags & RDW_NOERASE)
        w->erase = false;
    // Comes last, so that it paints what is left after the invalidating and validating above,
    // within the same call.
    if (flags & RDW_UPDATENOW)
        UpdateTree(w);
    return TRUE;
}

// The update region is validated here, the frame painted first when it needs it
// (WM_NCPAINT) and WM_ERASEBKGND sent when an erase is owed. The context draws on the
// visible part of the client area inside the update region.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    Window* w = Check(hWnd);
    if (!w || !lpPaint)
        return nullptr;
    PaintFrameIfDirty(w);
    // Looked up again because the WM_NCPAINT handler may have destroyed the window.
    w = Find(hWnd);
    if (!w)
        return nullptr;
    std::memset(lpPaint, 0, sizeof *lpPaint);
    // The region is moved to screen coordinates, as AcquireWindowDC expects. With no update region
    // the clip is empty and still applied, so BeginPaint called without need gives a context that
    // draws nothing.
    Region clip = w->update;
    const POINT o = ClientOrigin(w);
    clip.Offset(o.x, o.y);
    const HDC hdc = AcquireWindowDC(w, true, &clip);
    // Returns before anything is validated, so the update region remains and WM_PAINT comes again.
    if (!hdc)
        return nullptr;
    PaintContext pc;
    pc.hwnd = hWnd;
    pc.region = w->update;
    PaintContexts()[hdc] = pc;
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = w->update.Bounds();
    // Both the record and rcPaint are taken from the region before it is emptied. Clearing it
    // before WM_ERASEBKGND lets an invalidation made by that handler survive, and without the
    // clearing WM_PAINT would be found again forever.
    w->update.Clear();
    if (w->erase) {
        w->erase = false;
        // A handler that returns 0 has not erased, and fErase then tells the program to do it.
        lpPaint->fErase = Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    }
    return hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* lpPaint) {
    // Only a context still recorded is released, so a second EndPaint with the same structure does
    // nothing. If the window's contexts were already released by ForgetWindowDCs, ReleaseWindowDC
    // finds no entry and returns.
    if (lpPaint && PaintContexts().erase(lpPaint->hdc))
        ReleaseWindowDC(lpPaint->hdc);
    return TRUE;
}

} // extern "C"
