// The robot: a scripted user that drives the program's dialogs, for tests and for
// `wnsetup --robot SCRIPT`.
//
// A robot holds a list of steps and is the window system's input source: whenever the
// program waits for input it carries out steps until one of them gives the program input
// (a click, keys, typed text) and the program is left to read it. Waits and checks do not
// give input, so they run at once, one after another. A step that cannot be carried out
// ends the process with kRobotFailedExitCode and a message on standard error naming the
// step (its number, and for a script its file and line) and what was on screen.
//
//     sim::Robot robot;
//     robot.WaitDialog(102).Type(1001, "C:\\WNASPI").ClickText("Next >").Answer(
//         sim::RobotButton::Yes);
//     robot.Install();
//     ... run the program ...
//
// The script form (platform/sim/robot/README.md) has one step a line:
//
//     wait 102
//     type 1001 "C:\\WNASPI"
//     click "Next >"
//     answer yes contains "overwrite"
#pragma once

#include "sim/user.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Exit code of a run ended because a robot step could not be carried out. (A program that
// still waits for input after the last step ends with user::kNoInputExitCode, 3.)
inline constexpr int kRobotFailedExitCode = 4;

// A script that cannot be read or has a malformed line. what() is "FILE:LINE: reason"
// ("FILE: reason" when the file itself cannot be read, line 0).
class RobotScriptError : public std::runtime_error {
public:
    RobotScriptError(std::string file, int line, std::string reason);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    int line_;
    std::string reason_;
};

enum class RobotKey {
    Enter,
    Escape,
    Tab,
    ShiftTab,
    AltF4,
    Space,
    Up,
    Down,
    Left,
    Right,
    Home,
    End
};
enum class RobotButton { Ok, Cancel, Yes, No, Abort, Retry, Ignore };
enum class TextMatch { Exact, Contains };

struct RobotStep {
    enum class Kind {
        Wait,          // text: the template id, decimal or a name
        Click,         // id
        ClickText,     // text: the control's text, '&' mnemonics ignored
        Type,          // id, text
        Key,           // key; or mnemonic for Alt and a letter
        Answer,        // button; contains
        AnswerText,    // text: the button's text; contains
        ExpectText,    // id, text, match
        ExpectEnabled, // id, flag
        ExpectVisible, // id, flag
        Snapshot,      // text: the name
    };
    Kind kind = Kind::Wait;
    int id = 0;
    std::string text;
    std::string contains; // Answer, AnswerText: the message box text must contain this
    TextMatch match = TextMatch::Exact;
    bool flag = true;
    RobotKey key = RobotKey::Enter;
    char mnemonic = 0; // Key: Alt and this letter instead of `key`
    RobotButton button = RobotButton::Ok;
    int line = 0; // the script line, 0 for a step made in C++

    bool operator==(const RobotStep&) const = default;
};

// The step as a script line would give it (quotes and backslashes escaped).
std::string RenderRobotStep(const RobotStep& step);

class Robot final : public user::InputSource {
public:
    // Takes a snapshot of the screen under a name; false with the reason when it cannot.
    using SnapshotTaker = std::function<bool(const std::string& name, std::string& why)>;

    Robot() = default;
    ~Robot() override;
    Robot(Robot&& other) noexcept;
    Robot& operator=(Robot&&) = delete;
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    // Parses a script; throws RobotScriptError. `name` is the file named in messages.
    static Robot FromText(std::string_view text, std::string name = "script");
    static Robot FromScript(const std::filesystem::path& path);

    // ---- Steps, in the order they are to run ----
    // Goes on only when the active window is the dialog made from this template (or shows
    // it as a child dialog). The program waits for input only when nothing but input can
    // change the screen, so a dialog that is not there then never comes: the step fails.
    Robot& WaitDialog(int templateId);
    Robot& WaitDialog(std::string templateName);
    // Clicks a control of the active window, by id or by its text (letter case and '&'
    // ignored; among several, buttons and then visible controls are preferred). Fails for
    // a hidden or disabled control, and for a text several controls show.
    Robot& Click(int id);
    Robot& ClickText(std::string text);
    // Replaces the text of an edit control as a user does: clicks it, selects everything
    // with Home and Shift+End, deletes it and types `text` key by key.
    Robot& Type(int id, std::string text);
    Robot& Press(RobotKey key);
    // Alt and a letter: the control whose text has that mnemonic.
    Robot& PressMnemonic(char letter);
    // Answers the message box that is the active window with one of its buttons; with
    // `contains`, its text must contain that.
    Robot& Answer(RobotButton button, std::string contains = {});
    Robot& AnswerText(std::string buttonText, std::string contains = {});
    Robot& ExpectText(int id, std::string text, TextMatch match = TextMatch::Exact);
    Robot& ExpectEnabled(int id, bool enabled = true);
    Robot& ExpectVisible(int id, bool visible = true);
    // Fails unless a snapshot taker is set (the drawing module gives one).
    Robot& Snapshot(std::string name);
    Robot& Add(RobotStep step);

    void SetSnapshotTaker(SnapshotTaker taker) { snapshot_ = std::move(taker); }
    // Each step is written here as it is carried out ("robot: step 2 (...): click 1020").
    void SetTrace(std::ostream* out) { trace_ = out; }

    // Becomes the window system's input source; Uninstall (or destruction) puts the
    // previous one back.
    void Install();
    void Uninstall();

    const std::vector<RobotStep>& steps() const { return steps_; }
    std::size_t done() const { return next_; }
    bool finished() const { return next_ == steps_.size(); }
    const std::string& scriptName() const { return name_; }
    // "step 3 (robot.txt:7: click 1020)" or "step 3 (click 1020)".
    std::string StepName(std::size_t index) const;

    bool OnIdle() override;

private:
    enum class Outcome { Done, GaveInput };
    // Carries out one step; false with the reason when it cannot be done.
    bool Carry(const RobotStep& step, Outcome& outcome, std::string& why);
    [[noreturn]] void Fail(std::size_t index, const std::string& why) const;

    std::vector<RobotStep> steps_;
    std::size_t next_ = 0;
    std::string name_;
    SnapshotTaker snapshot_;
    std::ostream* trace_ = nullptr;
    bool installed_ = false;
    user::InputSource* previous_ = nullptr;
};

// What is on screen, for the robot's messages: the active window (class, caption,
// template id) and its controls with ids, classes, texts and states; with no active
// window, the visible top-level windows.
std::string DescribeScreen();

} // namespace sim
