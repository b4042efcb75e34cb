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
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sim::user::testing {

struct Recorded {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool posted = false; // came through the queue (dispatched by Pump), not sent
};

// The message Pump is dispatching now, and how deep the recording procedures are: a
// message is taken for posted when it is the dispatched one, met at the outermost level.
inline MSG& Dispatching() {
    static MSG m{};
    return m;
}
inline int& RecordDepth() {
    static int depth = 0;
    return depth;
}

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

inline bool IsDispatched(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    const MSG& d = Dispatching();
    return RecordDepth() == 0 && d.hwnd == h && d.message == m && d.wParam == wp && d.lParam == lp;
}

inline LRESULT CALLBACK RecorderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Log().push_back({h, m, wp, lp, IsDispatched(h, m, wp, lp)});
    ++RecordDepth();
    LRESULT r = 0;
    const bool answered = Answer() && Answer()(h, m, wp, lp, r);
    if (!answered)
        r = DefWindowProcA(h, m, wp, lp);
    --RecordDepth();
    return r;
}

inline INT_PTR CALLBACK RecordingDialogProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Log().push_back({h, m, wp, lp, IsDispatched(h, m, wp, lp)});
    ++RecordDepth();
    LRESULT r = 0;
    const bool answered = Answer() && Answer()(h, m, wp, lp, r);
    --RecordDepth();
    if (answered)
        return r;
    return m == WM_INITDIALOG ? TRUE : FALSE;
}

// An expected message, as Wine's message tests write them: the message, whether it comes
// posted or sent, and which parameters must match.
enum MsgFlags : unsigned {
    kSent = 0,
    kPosted = 1,
    kWparam = 2, // wp must match (for WM_SYSCOMMAND only its top 12 bits)
    kLparam = 4,
};
struct ExpectedMsg {
    UINT msg;
    unsigned flags;
    WPARAM wp = 0;
    LPARAM lp = 0;
};

inline std::string DescribeMsg(UINT msg, bool posted, WPARAM wp, LPARAM lp) {
    char text[96];
    std::snprintf(text, sizeof text, "%-6s 0x%04x wp=0x%llx lp=0x%llx", posted ? "posted" : "sent",
                  msg, static_cast<unsigned long long>(wp), static_cast<unsigned long long>(lp));
    return text;
}

// Compares what window h received (only the messages the expected table names) with the
// table; the failure shows both sequences side by side.
inline ::testing::AssertionResult MessagesMatch(HWND h, const std::vector<ExpectedMsg>& expected) {
    std::vector<Recorded> got;
    for (const Recorded& r : Log())
        if (r.hwnd == h && std::any_of(expected.begin(), expected.end(),
                                       [&r](const ExpectedMsg& e) { return e.msg == r.msg; }))
            got.push_back(r);
    bool same = got.size() == expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        const ExpectedMsg& e = expected[i];
        const Recorded& r = got[i];
        const WPARAM wp = r.msg == WM_SYSCOMMAND ? (r.wp & 0xFFF0) : r.wp;
        same = r.msg == e.msg && r.posted == ((e.flags & kPosted) != 0) &&
               (!(e.flags & kWparam) || wp == e.wp) && (!(e.flags & kLparam) || r.lp == e.lp);
    }
    if (same)
        return ::testing::AssertionSuccess();
    std::string out = "expected | received\n";
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        out += i < expected.size() ? DescribeMsg(expected[i].msg, expected[i].flags & kPosted,
                                                 expected[i].wp, expected[i].lp)
                                   : std::string(44, ' ');
        out += " | ";
        if (i < got.size())
            out += DescribeMsg(got[i].msg, got[i].posted, got[i].wp, got[i].lp);
        out += "\n";
    }
    return ::testing::AssertionFailure() << out;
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
        Dispatching() = m;
        if (dialog && IsWindow(dialog) && IsDialogMessageA(dialog, &m)) {
            Dispatching() = MSG{};
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        Dispatching() = MSG{};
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
