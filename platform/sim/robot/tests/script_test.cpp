// The robot's script form: good lines and what they mean, malformed lines and their errors.
#include "sim/robot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace sim {
namespace {

using Kind = RobotStep::Kind;

RobotStep Make(Kind kind, int id = 0, std::string text = {}) {
    RobotStep s;
    s.kind = kind;
    s.id = id;
    s.text = std::move(text);
    return s;
}

RobotStep With(RobotStep s, auto change) {
    change(s);
    return s;
}

struct GoodLine {
    const char* name;
    const char* line;
    RobotStep step;
};

const GoodLine kGood[] = {
    {"wait by number", "wait 102", Make(Kind::Wait, 0, "102")},
    {"wait with leading zero", "wait 0102", Make(Kind::Wait, 0, "102")},
    {"wait by hex number", "wait 0x66", Make(Kind::Wait, 0, "102")},
    {"wait by name", "wait SETUPDLG", Make(Kind::Wait, 0, "SETUPDLG")},
    {"wait by quoted name", "wait \"FOLDER.DLG\"", Make(Kind::Wait, 0, "FOLDER.DLG")},
    {"click by id", "click 1020", Make(Kind::Click, 1020)},
    {"click by hex id", "click 0x3FC", Make(Kind::Click, 1020)},
    {"click by text", "click \"Next >\"", Make(Kind::ClickText, 0, "Next >")},
    {"command letter case", "CLICK 1", Make(Kind::Click, 1)},
    {"type with escaped backslash", "type 1001 \"C:\\\\WNASPI\"",
     Make(Kind::Type, 1001, "C:\\WNASPI")},
    {"type escaped quote and tab", "type 7 \"a\\\"b\\tc\"", Make(Kind::Type, 7, "a\"b\tc")},
    {"type empty text", "type 1001 \"\"", Make(Kind::Type, 1001, "")},
    {"key enter", "key enter", Make(Kind::Key)},
    {"key escape", "key ESCAPE",
     With(Make(Kind::Key), [](RobotStep& s) { s.key = RobotKey::Escape; })},
    {"key shift+tab", "key shift+tab",
     With(Make(Kind::Key), [](RobotStep& s) { s.key = RobotKey::ShiftTab; })},
    {"key alt+f4", "key Alt+F4",
     With(Make(Kind::Key), [](RobotStep& s) { s.key = RobotKey::AltF4; })},
    {"key mnemonic", "key alt+N", With(Make(Kind::Key), [](RobotStep& s) { s.mnemonic = 'n'; })},
    {"answer yes", "answer yes",
     With(Make(Kind::Answer), [](RobotStep& s) { s.button = RobotButton::Yes; })},
    {"answer with contains", "answer Cancel contains \"disk 2\"",
     With(Make(Kind::Answer),
          [](RobotStep& s) {
              s.button = RobotButton::Cancel;
              s.contains = "disk 2";
          })},
    {"answer by text", "answer \"&Retry\"", Make(Kind::AnswerText, 0, "&Retry")},
    {"expect-text exact", "expect-text 1026 \"C:\\\\WNASPI\"",
     Make(Kind::ExpectText, 1026, "C:\\WNASPI")},
    {"expect-text contains", "expect-text 1026 contains \"ASPI\"",
     With(Make(Kind::ExpectText, 1026, "ASPI"),
          [](RobotStep& s) { s.match = TextMatch::Contains; })},
    {"expect-enabled default", "expect-enabled 1027", Make(Kind::ExpectEnabled, 1027)},
    {"expect-visible false", "expect-visible 152 false",
     With(Make(Kind::ExpectVisible, 152), [](RobotStep& s) { s.flag = false; })},
    {"snapshot", "snapshot welcome-page_1", Make(Kind::Snapshot, 0, "welcome-page_1")},
    {"trailing comment", "click 2   # cancel", Make(Kind::Click, 2)},
    {"hash inside quotes", "click \"#1\" # not this", Make(Kind::ClickText, 0, "#1")},
    {"tabs and carriage return", "\tclick\t3\r", Make(Kind::Click, 3)},
};

TEST(RobotScript, GoodLinesGiveTheirSteps) {
    for (const GoodLine& row : kGood) {
        SCOPED_TRACE(row.name);
        const Robot r = Robot::FromText(row.line);
        ASSERT_EQ(r.steps().size(), 1u);
        RobotStep want = row.step;
        want.line = 1;
        EXPECT_EQ(r.steps()[0], want) << RenderRobotStep(r.steps()[0]);
    }
}

TEST(RobotScript, ARenderedStepReadsBackAsTheSameStep) {
    for (const GoodLine& row : kGood) {
        SCOPED_TRACE(row.name);
        const std::string rendered = RenderRobotStep(row.step);
        const Robot r = Robot::FromText(rendered);
        ASSERT_EQ(r.steps().size(), 1u) << rendered;
        RobotStep got = r.steps()[0];
        got.line = 0;
        EXPECT_EQ(got, row.step) << rendered;
    }
}

TEST(RobotScript, StepsKeepTheirOrderAndLineNumbers) {
    const Robot r = Robot::FromText("# a comment\n"
                                    "\n"
                                    "wait 102\n"
                                    "   # indented comment\n"
                                    "type 1001 \"x\"\n"
                                    "click 1020", // no final line feed
                                    "setup.robot");
    ASSERT_EQ(r.steps().size(), 3u);
    EXPECT_EQ(r.steps()[0].kind, Kind::Wait);
    EXPECT_EQ(r.steps()[0].line, 3);
    EXPECT_EQ(r.steps()[1].kind, Kind::Type);
    EXPECT_EQ(r.steps()[1].line, 5);
    EXPECT_EQ(r.steps()[2].kind, Kind::Click);
    EXPECT_EQ(r.steps()[2].line, 6);
    EXPECT_EQ(r.StepName(2), "step 3 (setup.robot:6: click 1020)");
}

struct BadScript {
    const char* name;
    const char* text;
    int line;
    const char* reason; // a part of the reason
};

const BadScript kBad[] = {
    {"unknown command", "wait 1\npress enter", 2, "unknown command \"press\""},
    {"line starting with a text", "\"click\" 1", 1, "starts with a command"},
    {"wait without id", "wait", 1, "too few arguments; usage: wait"},
    {"wait with two ids", "wait 1 2", 1, "unexpected \"2\""},
    {"template number too large", "wait 70000", 1, "from 0 to 65535"},
    {"template hex number malformed", "wait 0x1G", 1, "a template id must be"},
    {"click with a bare word", "click Next", 1, "a control id (or a text in quotes)"},
    {"click with a negative id", "click -1", 1, "from 0 to 65535"},
    {"click with an empty text", "click \"\"", 1, "text to click is empty"},
    {"click with trailing junk", "click 1 2", 1, "unexpected \"2\""},
    {"unclosed quote", "\n\nclick \"Next >", 3, "not closed"},
    {"unknown escape", "type 1001 \"C:\\WNASPI\"", 1, "unknown escape \\W"},
    {"backslash at the end of a text", "type 1 \"a\\", 1, "not closed"},
    {"quote inside a word", "click a\"b\"", 1, "a quote inside a word"},
    {"text glued to a word", "type 1\"x\"", 1, "a quote inside a word"},
    {"word glued to a text", "type 1 \"x\"y", 1, "followed by a space"},
    {"type without text", "type 1001", 1, "too few arguments; usage: type"},
    {"type with an unquoted text", "type 1001 abc", 1, "must be in quotes"},
    {"type with a text for the id", "type \"1001\" \"abc\"", 1, "a control id must be"},
    {"unknown key", "key return", 1, "unknown key \"return\""},
    {"quoted key", "key \"enter\"", 1, "unknown key"},
    {"mnemonic of two letters", "key alt+nn", 1, "unknown key"},
    {"unknown button", "answer maybe", 1, "unknown button \"maybe\""},
    {"answer with junk", "answer ok please", 1, "unexpected \"please\""},
    {"answer contains without text", "answer ok contains", 1, "too few arguments"},
    {"answer contains unquoted", "answer ok contains disk", 1, "must be in quotes"},
    {"expect-text without text", "expect-text 1026", 1, "too few arguments"},
    {"expect-text with a wrong word", "expect-text 1026 has \"x\"", 1, "unexpected \"has\""},
    {"expect-enabled with a wrong flag", "expect-enabled 1 no", 1, "true or false"},
    {"expect-visible with junk", "expect-visible 1 true false", 1, "unexpected \"false\""},
    {"snapshot with a path", "snapshot ../x", 1, "a snapshot name is"},
    {"snapshot without name", "snapshot", 1, "too few arguments"},
};

TEST(RobotScript, MalformedLinesNameTheirLine) {
    for (const BadScript& row : kBad) {
        SCOPED_TRACE(row.name);
        try {
            (void)Robot::FromText(row.text, "setup.robot");
            ADD_FAILURE() << "no error for " << row.text;
        } catch (const RobotScriptError& e) {
            EXPECT_EQ(e.file(), "setup.robot");
            EXPECT_EQ(e.line(), row.line);
            EXPECT_NE(e.reason().find(row.reason), std::string::npos) << e.reason();
            const std::string prefix = "setup.robot:" + std::to_string(row.line) + ": ";
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        }
    }
}

class RobotScriptFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("robot_script_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(RobotScriptFile, AScriptFileIsReadAndNamedInErrors) {
    const auto path = dir_ / "setup.robot";
    std::ofstream(path) << "wait 102\r\nclick \"Next >\"\r\nanswer yes\r\n";
    const Robot r = Robot::FromScript(path);
    ASSERT_EQ(r.steps().size(), 3u);
    EXPECT_EQ(r.steps()[1].text, "Next >");
    EXPECT_EQ(r.scriptName(), path.string());

    std::ofstream(path) << "wait 102\nclick Next\n";
    try {
        (void)Robot::FromScript(path);
        ADD_FAILURE() << "no error";
    } catch (const RobotScriptError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(path.string() + ":2: ", 0), 0u) << e.what();
    }
}

TEST_F(RobotScriptFile, AMissingScriptIsAnErrorWithoutALine) {
    const auto path = dir_ / "missing.robot";
    try {
        (void)Robot::FromScript(path);
        ADD_FAILURE() << "no error";
    } catch (const RobotScriptError& e) {
        EXPECT_EQ(e.line(), 0);
        EXPECT_EQ(std::string(e.what()), path.string() + ": cannot open the robot script");
    }
}

} // namespace
} // namespace sim
