// The window system as the robot and the tests see it (sim/user.h): the dialog observers,
// the active dialog, and windows described in words.
#include "sim/user/dialog.h"

#include "sim/user.h"

#include "sim/kernel/charset.h"

#include <map>

namespace sim::user {
namespace {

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

} // namespace sim::user
