// The robot's script form: one step a line, read into RobotStep values and written back.
#include "sim/robot.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Token {
    std::string text;
    bool quoted = false;
};

// Thrown inside the parser; FromText adds the file and line.
struct LineError {
    std::string reason;
};

// Splits a line into words and quoted texts; '#' outside quotes starts a comment.
// Inside quotes \\ is a backslash, \" a quote, \n, \r and \t the control characters.
std::vector<Token> Tokenize(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                if (i >= line.size())
                    break;
                const char e = line[i++];
                switch (e) {
                case '\\':
                    t.text += '\\';
                    break;
                case '"':
                    t.text += '"';
                    break;
                case 'n':
                    t.text += '\n';
                    break;
                case 'r':
                    t.text += '\r';
                    break;
                case 't':
                    t.text += '\t';
                    break;
                default:
                    throw LineError{std::string("unknown escape \\") + e +
                                    " in a quoted text (write \\\\ for a backslash)"};
                }
            }
            if (!closed)
                throw LineError{"a quoted text is not closed"};
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#' &&
                line[i] != '\r')
                throw LineError{"a quoted text must be followed by a space"};
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '#') {
                if (line[i] == '"')
                    throw LineError{"a quote inside a word: put a space before the text"};
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

int Id(const Token& t, const char* what) {
    int value = -1;
    const std::string& s = t.text;
    std::from_chars_result r{};
    if (!t.quoted && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        r = std::from_chars(s.data() + 2, s.data() + s.size(), value, 16);
    else if (!t.quoted && !s.empty())
        r = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    else
        r.ec = std::errc::invalid_argument;
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || value < 0 || value > 0xFFFF)
        throw LineError{std::string(what) + " must be a number from 0 to 65535, not \"" + s + "\""};
    return value;
}

bool IsNumber(const Token& t) {
    return !t.quoted && !t.text.empty() && std::all_of(t.text.begin(), t.text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

const std::string& Quoted(const Token& t, const char* what) {
    if (!t.quoted)
        throw LineError{std::string(what) + " must be in quotes, as \"" + t.text + "\""};
    return t.text;
}

bool Flag(const Token& t) {
    const std::string v = Lower(t.text);
    if (!t.quoted && v == "true")
        return true;
    if (!t.quoted && v == "false")
        return false;
    throw LineError{"expected true or false, not \"" + t.text + "\""};
}

struct KeyName {
    const char* name;
    RobotKey key;
};
constexpr KeyName kKeys[] = {
    {"enter", RobotKey::Enter},  {"escape", RobotKey::Escape},
    {"tab", RobotKey::Tab},      {"shift+tab", RobotKey::ShiftTab},
    {"alt+f4", RobotKey::AltF4}, {"space", RobotKey::Space},
    {"up", RobotKey::Up},        {"down", RobotKey::Down},
    {"left", RobotKey::Left},    {"right", RobotKey::Right},
    {"home", RobotKey::Home},    {"end", RobotKey::End},
};

struct ButtonWord {
    const char* name;
    RobotButton button;
};
constexpr ButtonWord kButtons[] = {
    {"ok", RobotButton::Ok},         {"cancel", RobotButton::Cancel}, {"yes", RobotButton::Yes},
    {"no", RobotButton::No},         {"abort", RobotButton::Abort},   {"retry", RobotButton::Retry},
    {"ignore", RobotButton::Ignore},
};

void Count(const std::vector<Token>& t, std::size_t least, std::size_t most, const char* usage) {
    if (t.size() < least)
        throw LineError{std::string("too few arguments; usage: ") + usage};
    if (t.size() > most)
        throw LineError{"unexpected \"" + t[most].text + "\"; usage: " + usage};
}

// `contains "TEXT"` after an answer, or nothing.
std::string Contains(const std::vector<Token>& t, std::size_t at, const char* usage) {
    if (t.size() <= at)
        return {};
    if (t[at].quoted || Lower(t[at].text) != "contains")
        throw LineError{"unexpected \"" + t[at].text + "\"; usage: " + usage};
    Count(t, at + 2, at + 2, usage);
    return Quoted(t[at + 1], "the text");
}

bool IsName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

RobotStep ParseLine(const std::vector<Token>& t) {
    using Kind = RobotStep::Kind;
    RobotStep s;
    if (t[0].quoted)
        throw LineError{"a line starts with a command, not a quoted text"};
    const std::string cmd = Lower(t[0].text);
    if (cmd == "wait") {
        const char* usage = "wait TEMPLATE-ID";
        Count(t, 2, 2, usage);
        s.kind = Kind::Wait;
        const bool hex = !t[1].quoted && Lower(t[1].text).rfind("0x", 0) == 0;
        s.text = IsNumber(t[1]) || hex ? std::to_string(Id(t[1], "a template id")) : t[1].text;
        if (s.text.empty())
            throw LineError{"the template id is empty"};
    } else if (cmd == "click") {
        const char* usage = "click ID | click \"TEXT\"";
        Count(t, 2, 2, usage);
        if (t[1].quoted) {
            s.kind = Kind::ClickText;
            s.text = t[1].text;
            if (s.text.empty())
                throw LineError{"the text to click is empty"};
        } else {
            s.kind = Kind::Click;
            s.id = Id(t[1], "a control id (or a text in quotes)");
        }
    } else if (cmd == "type") {
        const char* usage = "type ID \"TEXT\"";
        Count(t, 3, 3, usage);
        s.kind = Kind::Type;
        s.id = Id(t[1], "a control id");
        s.text = Quoted(t[2], "the text to type");
    } else if (cmd == "key") {
        const char* usage = "key enter|escape|tab|shift+tab|alt+f4|space|up|down|left|right|"
                            "home|end|alt+LETTER";
        Count(t, 2, 2, usage);
        s.kind = Kind::Key;
        const std::string k = Lower(t[1].text);
        const auto it = std::find_if(std::begin(kKeys), std::end(kKeys),
                                     [&k](const KeyName& n) { return k == n.name; });
        if (!t[1].quoted && it != std::end(kKeys)) {
            s.key = it->key;
        } else if (!t[1].quoted && k.size() == 5 && k.compare(0, 4, "alt+") == 0 &&
                   std::isalnum(static_cast<unsigned char>(k[4]))) {
            s.mnemonic = k[4];
        } else {
            throw LineError{"unknown key \"" + t[1].text + "\"; usage: " + usage};
        }
    } else if (cmd == "answer") {
        const char* usage = "answer ok|cancel|yes|no|abort|retry|ignore|\"BUTTON TEXT\" "
                            "[contains \"TEXT\"]";
        Count(t, 2, 4, usage);
        if (t[1].quoted) {
            s.kind = Kind::AnswerText;
            s.text = t[1].text;
            if (s.text.empty())
                throw LineError{"the button text is empty"};
        } else {
            const std::string b = Lower(t[1].text);
            const auto it = std::find_if(std::begin(kButtons), std::end(kButtons),
                                         [&b](const ButtonWord& n) { return b == n.name; });
            if (it == std::end(kButtons))
                throw LineError{"unknown button \"" + t[1].text + "\"; usage: " + usage};
            s.kind = Kind::Answer;
            s.button = it->button;
        }
        s.contains = Contains(t, 2, usage);
    } else if (cmd == "expect-text") {
        const char* usage = "expect-text ID [contains] \"TEXT\"";
        Count(t, 3, 4, usage);
        s.kind = Kind::ExpectText;
        s.id = Id(t[1], "a control id");
        if (t.size() == 4) {
            if (t[2].quoted || Lower(t[2].text) != "contains")
                throw LineError{"unexpected \"" + t[2].text + "\"; usage: " + usage};
            s.match = TextMatch::Contains;
        }
        s.text = Quoted(t.back(), "the expected text");
    } else if (cmd == "expect-enabled" || cmd == "expect-visible") {
        const std::string usage = cmd + " ID [true|false]";
        Count(t, 2, 3, usage.c_str());
        s.kind = cmd == "expect-enabled" ? Kind::ExpectEnabled : Kind::ExpectVisible;
        s.id = Id(t[1], "a control id");
        s.flag = t.size() == 3 ? Flag(t[2]) : true;
    } else if (cmd == "snapshot") {
        const char* usage = "snapshot NAME";
        Count(t, 2, 2, usage);
        s.kind = Kind::Snapshot;
        s.text = t[1].text;
        if (!IsName(s.text))
            throw LineError{"a snapshot name is letters, digits, '-', '_' and '.', not \"" +
                            s.text + "\""};
    } else {
        throw LineError{"unknown command \"" + t[0].text +
                        "\" (wait, click, type, key, answer, expect-text, expect-enabled, "
                        "expect-visible, snapshot)"};
    }
    return s;
}

std::string Q(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

RobotScriptError::RobotScriptError(std::string file, int line, std::string reason)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                         reason),
      file_(std::move(file)), line_(line), reason_(std::move(reason)) {}

std::string RenderRobotStep(const RobotStep& s) {
    using Kind = RobotStep::Kind;
    const std::string id = std::to_string(s.id);
    switch (s.kind) {
    case Kind::Wait: {
        const bool plain = IsName(s.text) && s.text.find('.') == std::string::npos;
        return "wait " + (plain ? s.text : Q(s.text));
    }
    case Kind::Click:
        return "click " + id;
    case Kind::ClickText:
        return "click " + Q(s.text);
    case Kind::Type:
        return "type " + id + " " + Q(s.text);
    case Kind::Key: {
        if (s.mnemonic)
            return std::string("key alt+") + s.mnemonic;
        for (const KeyName& k : kKeys)
            if (k.key == s.key)
                return std::string("key ") + k.name;
        return "key ?";
    }
    case Kind::Answer:
    case Kind::AnswerText: {
        std::string out = "answer ";
        if (s.kind == Kind::AnswerText) {
            out += Q(s.text);
        } else {
            for (const ButtonWord& b : kButtons)
                if (b.button == s.button)
                    out += b.name;
        }
        if (!s.contains.empty())
            out += " contains " + Q(s.contains);
        return out;
    }
    case Kind::ExpectText:
        return "expect-text " + id + (s.match == TextMatch::Contains ? " contains " : " ") +
               Q(s.text);
    case Kind::ExpectEnabled:
        return "expect-enabled " + id + (s.flag ? "" : " false");
    case Kind::ExpectVisible:
        return "expect-visible " + id + (s.flag ? "" : " false");
    case Kind::Snapshot:
        return "snapshot " + s.text;
    }
    return "?";
}

Robot Robot::FromText(std::string_view text, std::string name) {
    Robot robot;
    robot.name_ = name;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        ++number;
        try {
            const std::vector<Token> tokens = Tokenize(line);
            if (!tokens.empty()) {
                RobotStep step = ParseLine(tokens);
                step.line = number;
                robot.steps_.push_back(std::move(step));
            }
        } catch (const LineError& e) {
            throw RobotScriptError(name, number, e.reason);
        }
        if (end == text.size())
            break;
        start = end + 1;
    }
    return robot;
}

Robot Robot::FromScript(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RobotScriptError(path.string(), 0, "cannot open the robot script");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw RobotScriptError(path.string(), 0, "cannot read the robot script");
    return FromText(text.str(), path.string());
}

} // namespace sim
