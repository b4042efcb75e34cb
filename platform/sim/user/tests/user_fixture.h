// Shared pieces of the window system's tests: a fresh machine and window system per
// test, a window class that records the messages it receives, a pump, a scripted input
// source, and a builder for binary dialog templates.
#pragma once

#include "sim/resources.h"
#include "sim/testing/dialog_template.h"
#include "sim/testing/machine_fixture.h"
#include "sim/user.h"
#include "win32/win32.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace sim::user::testing {

struct Recorded {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

// Every message a "Recorder" window (or a recording dialog procedure) receives.
inline std::vector<Recorded>& Log() {
    static std::vector<Recorded> log;
    return log;
}

// A hook a test may set to answer a message itself (return true to skip the default).
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>& Answer() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> f;
    return f;
}

inline LRESULT CALLBACK RecorderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Log().push_back({h, m, wp, lp});
    LRESULT r = 0;
    if (Answer() && Answer()(h, m, wp, lp, r))
        return r;
    return DefWindowProcA(h, m, wp, lp);
}

inline INT_PTR CALLBACK RecordingDialogProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Log().push_back({h, m, wp, lp});
    LRESULT r = 0;
    if (Answer() && Answer()(h, m, wp, lp, r))
        return r;
    return m == WM_INITDIALOG ? TRUE : FALSE;
}

inline bool Same(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

// The messages of one window, in order; with `only`, just those.
inline std::vector<UINT> MessagesOf(HWND h, const std::vector<UINT>& only = {}) {
    std::vector<UINT> out;
    for (const Recorded& r : Log())
        if (r.hwnd == h &&
            (only.empty() || std::find(only.begin(), only.end(), r.msg) != only.end()))
            out.push_back(r.msg);
    return out;
}

// The ids of the BN_CLICKED commands a window received.
inline std::vector<int> CommandsOf(HWND h) {
    std::vector<int> out;
    for (const Recorded& r : Log())
        if (r.hwnd == h && r.msg == WM_COMMAND && HIWORD(r.wp) == BN_CLICKED)
            out.push_back(LOWORD(r.wp));
    return out;
}

// Reads and dispatches everything queued, without ever waiting; dialogs get their keys.
inline void Pump(HWND dialog = nullptr) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT)
            break;
        if (dialog && IsWindow(dialog) && IsDialogMessageA(dialog, &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// An input source that carries out one scripted step each time the program waits.
class Script : public InputSource {
public:
    using Step = std::function<void()>;
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {}
    bool OnIdle() override {
        ++idles;
        if (next_ >= steps_.size())
            return false;
        steps_[next_++]();
        return true;
    }
    std::size_t done() const { return next_; }
    int idles = 0;

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

class UserTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        ResetWindowSystem();
        Log().clear();
        Answer() = nullptr;
        RegisterRecorder();
    }
    // The "Recorder" class (again after a ResetWindowSystem).
    static void RegisterRecorder() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = "Recorder";
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override {
        Answer() = nullptr;
        ResetWindowSystem();
        RegisterResources({});
    }
    HWND Top(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, DWORD ex = 0, int x = 10, int y = 20,
             int cx = 300, int cy = 200, HWND owner = nullptr) {
        return CreateWindowExA(ex, "Recorder", "top", style, x, y, cx, cy, owner, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    HWND Child(HWND parent, int id, DWORD style = WS_CHILD | WS_VISIBLE, int x = 0, int y = 0,
               int cx = 50, int cy = 20, const char* cls = "Recorder", const char* text = "") {
        return CreateWindowExA(0, cls, text, style, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                               GetModuleHandleA(nullptr), nullptr);
    }
};

// Binary dialog templates.
using ::sim::testing::TemplateBuilder;

// Registers templates as the program's RT_DIALOG resources.
inline void
RegisterDialogs(const std::vector<std::pair<WORD, std::vector<std::uint8_t>>>& dialogs) {
    std::vector<Resource> rs;
    for (const auto& [id, bytes] : dialogs)
        rs.push_back({ResourceId::Number(5), ResourceId::Number(id), 0x0409, bytes});
    RegisterResources(std::move(rs));
}

} // namespace sim::user::testing
