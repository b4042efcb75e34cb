// The robot's steps carried out against the window system, and its failure messages.
#include "sim/robot.h"

#include "sim/sim.h"
#include "win32/win32.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace sim {
namespace {

constexpr int kMsgBoxTextId = 0xFFFF; // the message box's text, as MessageBoxA makes it

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

std::string ClassOf(HWND h) {
    char name[64] = {};
    GetClassNameA(h, name, sizeof name);
    return name;
}

bool IsClass(HWND h, std::string_view cls) {
    const std::string c = ClassOf(h);
    return c.size() == cls.size() &&
           std::equal(c.begin(), c.end(), cls.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The text a user reads on a control: "&&" is an ampersand, any other '&' marks the
// mnemonic and is not shown.
std::string Shown(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Every descendant of a window, depth first in z-order.
void Descendants(HWND parent, std::vector<HWND>& out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        out.push_back(c);
        Descendants(c, out);
    }
}

std::vector<HWND> DescendantsOf(HWND parent) {
    std::vector<HWND> out;
    Descendants(parent, out);
    return out;
}

// A control of the active window by id: a direct child first, else the first descendant
// with that id (a page dialog inside a frame).
HWND FindControl(HWND top, int id) {
    if (HWND c = GetDlgItem(top, id))
        return c;
    for (HWND c : DescendantsOf(top))
        if (GetDlgCtrlID(c) == id)
            return c;
    return nullptr;
}

std::string Flags(HWND h) {
    std::string out;
    if (!user::IsShown(h))
        out += " hidden";
    if (!user::IsEnabled(h))
        out += " disabled";
    return out;
}

void DescribeWindow(HWND h, std::string& out) {
    out += "window of class " + ClassOf(h) + " " + Quote(user::WindowText(h));
    const std::string templ = user::DialogTemplateId(h);
    if (!templ.empty())
        out += ", template " + templ;
    if (user::IsMessageBox(h))
        out += ", a message box";
    out += Flags(h);
    const std::vector<HWND> controls = DescendantsOf(h);
    if (controls.empty()) {
        out += ", no controls";
        return;
    }
    out += ", controls:";
    for (HWND c : controls) {
        out += "\n    " + std::to_string(GetDlgCtrlID(c)) + " " + ClassOf(c) + " " +
               Quote(user::WindowText(c)) + Flags(c);
        const std::string t = user::DialogTemplateId(c);
        if (!t.empty())
            out += " (template " + t + ")";
    }
}

const char* ButtonName(RobotButton b) {
    switch (b) {
    case RobotButton::Ok:
        return "OK";
    case RobotButton::Cancel:
        return "Cancel";
    case RobotButton::Yes:
        return "Yes";
    case RobotButton::No:
        return "No";
    case RobotButton::Abort:
        return "Abort";
    case RobotButton::Retry:
        return "Retry";
    case RobotButton::Ignore:
        return "Ignore";
    }
    return "?";
}

int ButtonId(RobotButton b) {
    switch (b) {
    case RobotButton::Ok:
        return IDOK;
    case RobotButton::Cancel:
        return IDCANCEL;
    case RobotButton::Yes:
        return IDYES;
    case RobotButton::No:
        return IDNO;
    case RobotButton::Abort:
        return IDABORT;
    case RobotButton::Retry:
        return IDRETRY;
    case RobotButton::Ignore:
        return IDIGNORE;
    }
    return 0;
}

// Why a user could not click or type into a control, or "" when they could.
std::string Unusable(HWND ctl, const std::string& what) {
    if (!user::IsShown(ctl))
        return what + " is hidden";
    for (HWND h = ctl; h; h = GetParent(h)) {
        if (!user::IsEnabled(h))
            return h == ctl ? what + " is disabled" : what + " is in a disabled window";
        if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return {};
}

std::string ControlName(int id) {
    return "control " + std::to_string(id);
}

} // namespace

std::string DescribeScreen() {
    const HWND active = GetActiveWindow();
    std::string out;
    if (active) {
        out = "active: ";
        DescribeWindow(active, out);
        return out;
    }
    out = "no active window";
    for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t; t = GetWindow(t, GW_HWNDNEXT)) {
        if (!user::IsShown(t))
            continue;
        out += "\n  visible: ";
        DescribeWindow(t, out);
    }
    return out;
}

Robot::~Robot() {
    Uninstall();
}

Robot::Robot(Robot&& other) noexcept
    : steps_(std::move(other.steps_)), next_(other.next_), name_(std::move(other.name_)),
      snapshot_(std::move(other.snapshot_)), trace_(other.trace_) {
    if (other.installed_) {
        previous_ = other.previous_;
        installed_ = true;
        other.installed_ = false;
        user::SetInputSource(this);
    }
}

void Robot::Install() {
    if (installed_)
        return;
    previous_ = user::SetInputSource(this);
    installed_ = true;
}

void Robot::Uninstall() {
    if (!installed_)
        return;
    installed_ = false;
    InputSource* current = user::SetInputSource(previous_);
    if (current != this) // someone else took over since: leave theirs in place
        user::SetInputSource(current);
}

Robot& Robot::Add(RobotStep step) {
    steps_.push_back(std::move(step));
    return *this;
}

Robot& Robot::WaitDialog(int templateId) {
    return WaitDialog(std::to_string(templateId));
}
Robot& Robot::WaitDialog(std::string templateName) {
    RobotStep s;
    s.kind = RobotStep::Kind::Wait;
    s.text = std::move(templateName);
    return Add(std::move(s));
}
Robot& Robot::Click(int id) {
    RobotStep s;
    s.kind = RobotStep::Kind::Click;
    s.id = id;
    return Add(std::move(s));
}
Robot& Robot::ClickText(std::string text) {
    RobotStep s;
    s.kind = RobotStep::Kind::ClickText;
    s.text = std::move(text);
    return Add(std::move(s));
}
Robot& Robot::Type(int id, std::string text) {
    RobotStep s;
    s.kind = RobotStep::Kind::Type;
    s.id = id;
    s.text = std::move(text);
    return Add(std::move(s));
}
Robot& Robot::Press(RobotKey key) {
    RobotStep s;
    s.kind = RobotStep::Kind::Key;
    s.key = key;
    return Add(std::move(s));
}
Robot& Robot::PressMnemonic(char letter) {
    RobotStep s;
    s.kind = RobotStep::Kind::Key;
    s.mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return Add(std::move(s));
}
Robot& Robot::Answer(RobotButton button, std::string contains) {
    RobotStep s;
    s.kind = RobotStep::Kind::Answer;
    s.button = button;
    s.contains = std::move(contains);
    return Add(std::move(s));
}
Robot& Robot::AnswerText(std::string buttonText, std::string contains) {
    RobotStep s;
    s.kind = RobotStep::Kind::AnswerText;
    s.text = std::move(buttonText);
    s.contains = std::move(contains);
    return Add(std::move(s));
}
Robot& Robot::ExpectText(int id, std::string text, TextMatch match) {
    RobotStep s;
    s.kind = RobotStep::Kind::ExpectText;
    s.id = id;
    s.text = std::move(text);
    s.match = match;
    return Add(std::move(s));
}
Robot& Robot::ExpectEnabled(int id, bool enabled) {
    RobotStep s;
    s.kind = RobotStep::Kind::ExpectEnabled;
    s.id = id;
    s.flag = enabled;
    return Add(std::move(s));
}
Robot& Robot::ExpectVisible(int id, bool visible) {
    RobotStep s;
    s.kind = RobotStep::Kind::ExpectVisible;
    s.id = id;
    s.flag = visible;
    return Add(std::move(s));
}
Robot& Robot::Snapshot(std::string name) {
    RobotStep s;
    s.kind = RobotStep::Kind::Snapshot;
    s.text = std::move(name);
    return Add(std::move(s));
}

std::string Robot::StepName(std::size_t index) const {
    std::string out = "step " + std::to_string(index + 1) + " (";
    if (index < steps_.size()) {
        const RobotStep& s = steps_[index];
        if (s.line > 0)
            out += name_ + ":" + std::to_string(s.line) + ": ";
        out += RenderRobotStep(s);
    }
    return out + ")";
}

bool Robot::OnIdle() {
    while (next_ < steps_.size()) {
        const std::size_t index = next_;
        Outcome outcome = Outcome::Done;
        std::string why;
        if (!Carry(steps_[index], outcome, why))
            Fail(index, why);
        ++next_;
        if (trace_)
            *trace_ << "robot: " << StepName(index) << "\n";
        if (outcome == Outcome::GaveInput)
            return true;
    }
    std::fprintf(stderr, "robot: all %zu steps are done and the program still waits for input\n",
                 steps_.size());
    return false;
}

void Robot::Fail(std::size_t index, const std::string& why) const {
    std::fprintf(stderr, "robot: %s failed: %s\n  on screen: %s\n", StepName(index).c_str(),
                 why.c_str(), DescribeScreen().c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    if (IsAttached())
        Detach();
    std::_Exit(kRobotFailedExitCode);
}

namespace {

// Each kind of step: true when done, false with the reason in `why`. Those that give the
// program input say so in `gave`.

bool WaitFor(HWND active, const std::string& want, std::string& why) {
    auto is = [&want](HWND h) { return SameLetters(user::DialogTemplateId(h), want); };
    if (active && is(active))
        return true;
    if (active)
        for (HWND c : DescendantsOf(active))
            if (is(c) && user::IsShown(c))
                return true;
    why = "dialog " + want +
          " is not the active window, and nothing but input can change the screen now";
    return false;
}

// The one control of the active window that reads `text`, or nullptr with the reason.
HWND ControlReading(HWND active, const std::string& text, std::string& why) {
    std::vector<HWND> matches;
    for (HWND c : DescendantsOf(active))
        if (SameLetters(Shown(user::WindowText(c)), Shown(text)))
            matches.push_back(c);
    auto narrow = [&matches](auto keep) {
        std::vector<HWND> kept;
        std::copy_if(matches.begin(), matches.end(), std::back_inserter(kept), keep);
        if (!kept.empty())
            matches = std::move(kept);
    };
    narrow([](HWND h) { return IsClass(h, "Button"); });
    narrow([](HWND h) { return user::IsShown(h); });
    if (matches.empty()) {
        why = "no control of the active window reads " + Quote(text);
        return nullptr;
    }
    if (matches.size() > 1) {
        why = std::to_string(matches.size()) + " controls read " + Quote(text) + " (ids";
        for (HWND m : matches)
            why += " " + std::to_string(GetDlgCtrlID(m));
        why += "): click one by id";
        return nullptr;
    }
    return matches.front();
}

bool ClickStep(HWND active, const RobotStep& step, bool& gave, std::string& why) {
    HWND target = nullptr;
    std::string what;
    if (step.kind == RobotStep::Kind::Click) {
        what = ControlName(step.id);
        target = FindControl(active, step.id);
        if (!target) {
            why = "the active window has no " + what;
            return false;
        }
    } else {
        target = ControlReading(active, step.text, why);
        if (!target)
            return false;
        what = "the control reading " + Quote(step.text) + " (" +
               ControlName(GetDlgCtrlID(target)) + ")";
    }
    why = Unusable(target, what);
    if (!why.empty())
        return false;
    PostMessageA(target, BM_CLICK, 0, 0);
    gave = true;
    return true;
}

bool TypeStep(HWND active, const RobotStep& step, bool& gave, std::string& why) {
    const std::string what = ControlName(step.id);
    const HWND edit = FindControl(active, step.id);
    if (!edit) {
        why = "the active window has no " + what;
        return false;
    }
    if (!IsClass(edit, "Edit")) {
        why = what + " is not an edit control (its class is " + ClassOf(edit) + ")";
        return false;
    }
    why = Unusable(edit, what);
    if (!why.empty())
        return false;
    if (GetWindowLongA(edit, GWL_STYLE) & ES_READONLY) {
        why = what + " is read-only";
        return false;
    }
    // As a user replaces a field: click into it, select everything, delete, type.
    user::ClickWindow(edit);
    user::PressKey(VK_HOME);
    user::PressKey(VK_END, true);
    user::PressKey(VK_DELETE);
    user::TypeText(step.text);
    gave = true;
    return true;
}

void KeyStep(const RobotStep& step) {
    if (step.mnemonic) {
        user::PressMnemonic(step.mnemonic);
        return;
    }
    switch (step.key) {
    case RobotKey::Enter:
        return user::PressEnter();
    case RobotKey::Escape:
        return user::PressEscape();
    case RobotKey::Tab:
        return user::PressTab(false);
    case RobotKey::ShiftTab:
        return user::PressTab(true);
    case RobotKey::AltF4:
        return user::PressAltF4();
    case RobotKey::Space:
        return user::PressKey(VK_SPACE);
    case RobotKey::Up:
        return user::PressKey(VK_UP);
    case RobotKey::Down:
        return user::PressKey(VK_DOWN);
    case RobotKey::Left:
        return user::PressKey(VK_LEFT);
    case RobotKey::Right:
        return user::PressKey(VK_RIGHT);
    case RobotKey::Home:
        return user::PressKey(VK_HOME);
    case RobotKey::End:
        return user::PressKey(VK_END);
    }
}

bool AnswerStep(HWND active, const RobotStep& step, bool& gave, std::string& why) {
    if (!active || !user::IsMessageBox(active)) {
        why = "no message box is the active window";
        return false;
    }
    if (!step.contains.empty()) {
        const HWND t = GetDlgItem(active, kMsgBoxTextId);
        const std::string text = t ? user::WindowText(t) : std::string();
        if (text.find(step.contains) == std::string::npos) {
            why = "the message box says " + Quote(text) + ", not " + Quote(step.contains);
            return false;
        }
    }
    const bool byId = step.kind == RobotStep::Kind::Answer;
    HWND button = nullptr;
    for (HWND c : DescendantsOf(active)) {
        if (!IsClass(c, "Button"))
            continue;
        if (byId ? GetDlgCtrlID(c) == ButtonId(step.button)
                 : SameLetters(Shown(user::WindowText(c)), Shown(step.text))) {
            button = c;
            break;
        }
    }
    const std::string name = byId ? std::string(ButtonName(step.button)) : Quote(step.text);
    if (!button) {
        why = "the message box has no button " + name;
        return false;
    }
    why = Unusable(button, "the button " + name);
    if (!why.empty())
        return false;
    PostMessageA(button, BM_CLICK, 0, 0);
    gave = true;
    return true;
}

bool ExpectStep(HWND active, const RobotStep& step, std::string& why) {
    using Kind = RobotStep::Kind;
    const std::string what = ControlName(step.id);
    const HWND ctl = FindControl(active, step.id);
    if (!ctl) {
        why = "the active window has no " + what;
        return false;
    }
    if (step.kind == Kind::ExpectText) {
        const std::string text = user::WindowText(ctl);
        const bool exact = step.match == TextMatch::Exact;
        if (exact ? text == step.text : text.find(step.text) != std::string::npos)
            return true;
        why = what + " reads " + Quote(text) + ", expected " + (exact ? "" : "text containing ") +
              Quote(step.text);
        return false;
    }
    const bool enabled = step.kind == Kind::ExpectEnabled;
    const bool state = enabled ? user::IsEnabled(ctl) : user::IsShown(ctl);
    if (state == step.flag)
        return true;
    const char* yes = enabled ? "enabled" : "visible";
    const char* no = enabled ? "disabled" : "hidden";
    why = what + " is " + (state ? yes : no) + ", expected " + (step.flag ? yes : no);
    return false;
}

} // namespace

bool Robot::Carry(const RobotStep& step, Outcome& outcome, std::string& why) {
    using Kind = RobotStep::Kind;
    const HWND active = GetActiveWindow();
    bool gave = false;
    bool ok = false;
    switch (step.kind) {
    case Kind::Wait:
        return WaitFor(active, step.text, why);
    case Kind::Key:
        KeyStep(step);
        outcome = Outcome::GaveInput;
        return true;
    case Kind::Answer:
    case Kind::AnswerText:
        ok = AnswerStep(active, step, gave, why);
        break;
    case Kind::Snapshot:
        if (!snapshot_) {
            why = "this robot has no snapshot taker (Robot::SetSnapshotTaker)";
            return false;
        }
        if (snapshot_(step.text, why))
            return true;
        if (why.empty())
            why = "the snapshot could not be taken";
        return false;
    case Kind::Click:
    case Kind::ClickText:
    case Kind::Type:
    case Kind::ExpectText:
    case Kind::ExpectEnabled:
    case Kind::ExpectVisible:
        if (!active) {
            why = "no window is active";
            return false;
        }
        if (step.kind == Kind::Click || step.kind == Kind::ClickText)
            ok = ClickStep(active, step, gave, why);
        else if (step.kind == Kind::Type)
            ok = TypeStep(active, step, gave, why);
        else
            ok = ExpectStep(active, step, why);
        break;
    }
    if (gave)
        outcome = Outcome::GaveInput;
    return ok;
}

} // namespace sim
