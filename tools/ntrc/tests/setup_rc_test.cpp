// The program's setup.rc, compiled by ntrc into the build and read back the way the
// window system will read it: every dialog the program shows has the controls, texts,
// styles and rectangles of its design, and every string loads with LoadStringA to its
// exact text.
#include "setup_resources.h"

#include "sim/user/dlgtemplate.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using sim::user::DialogTemplate;
using sim::user::PixelRect;

constexpr std::uint32_t kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsVisible = 0x10000000;
constexpr std::uint32_t kWsDisabled = 0x08000000, kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsBorder = 0x00800000, kWsSysMenu = 0x00080000, kWsVScroll = 0x00200000;
constexpr std::uint32_t kDsModalFrame = 0x80;

class SetupResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterSetupResources(); }

    static std::vector<std::uint8_t> Data(LPCSTR type, int id) {
        HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
        if (!res)
            return {};
        const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, res)));
        return {p, p + SizeofResource(nullptr, res)};
    }

    static DialogTemplate Dialog(int id) {
        const auto data = Data(RT_DIALOG, id);
        EXPECT_FALSE(data.empty()) << "no dialog " << id;
        std::string error;
        auto t = sim::user::ParseDialogTemplate(data, &error);
        EXPECT_TRUE(t) << "dialog " << id << ": " << error;
        return t ? *t : DialogTemplate{};
    }
};

std::string Ansi(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += static_cast<char>(c);
    return out;
}

// ---- Dialogs --------------------------------------------------------------------------

enum class Kind {
    LText,      // left-aligned static text
    CText,      // centred static text
    Icon,       // static icon
    DefButton,  // default push button
    Button,     // push button
    CheckBox,   // automatic check box
    BlackFrame, // static black frame
    Etched,     // horizontal etched line
    Sunken,     // sunken line
    Edit,       // single-line edit
    EditNotes,  // multi-line, read-only edit
    ListBox,
    DropList, // drop-down list combo box
};

enum Flags { kNone = 0, kHidden = 1, kDisabled = 2 };

// A text the design leaves to us: any text is right.
const char* const kOurText = "\x01";

struct Ctl {
    Kind kind;
    int id;
    const char* text; // for icons nullptr and `icon` holds the icon's id
    int icon;
    int x, y, cx, cy;
    int flags;
};

enum class Frame {
    Page,       // popup, visible, caption, system menu, modal frame
    Modal,      // the same, not visible until shown
    Popup,      // popup only
    FramedOnly, // popup with modal frame, no caption
    Child,      // child window
};

struct Dlg {
    const char* name;
    int id;
    const char* caption; // nullptr: none
    Frame frame;
    int cx, cy;
    PixelRect pixels; // the dialog's client area in pixels
    bool font;        // 8-point "MS Sans Serif"
    std::vector<Ctl> controls;
};

const std::vector<Dlg>& Dialogs() {
    static const std::vector<Dlg> dialogs = {
        {"welcome",
         102,
         "Welcome",
         Frame::Page,
         295,
         161,
         {0, 0, 443, 262},
         true,
         {
             {Kind::Icon, 1000, nullptr, 103, 15, 10, 20, 20, kNone},
             {Kind::LText, -1, "Welcome to WnAspi32 Install Program\nVersion 2.02", 0, 50, 10, 189,
              25, kNone},
             {Kind::LText, -1,
              "This Setup program will install WnAspi32 on your computer. Full installation "
              "instructions will be provided.\n\nTo quit the Setup program at any time, choose "
              "Cancel Setup.\n\nTo install WnAspi32, choose Next.",
              0, 50, 35, 240, 58, kNone},
             {Kind::CText, -1, kOurText, 0, 25, 138, 240, 18, kNone},
         }},
        {"read setup information",
         114,
         "WnAspi32 Setup",
         Frame::Page,
         250,
         45,
         {0, 0, 375, 73},
         true,
         {
             {Kind::Icon, -1, nullptr, 134, 15, 10, 21, 20, kNone},
             {Kind::LText, -1, "Reading Setup information. Please wait.", 0, 50, 10, 195, 8, kNone},
         }},
        {"install conditions",
         1537,
         "Install Conditions",
         Frame::Page,
         269,
         155,
         {0, 0, 404, 252},
         true,
         {
             {Kind::DefButton, 1, "&Continue", 0, 68, 133, 54, 14, kNone},
             {Kind::Icon, 1000, nullptr, 132, 14, 9, 20, 20, kNone},
             {Kind::LText, -1, "Cannot install WnAspi32.", 0, 41, 10, 128, 8, kNone},
             {Kind::LText, -1,
              "This Setup program cannot install WnAspi32 on your computer, because the following "
              "requirements are not met by your computer:",
              0, 41, 26, 122, 44, kNone},
             {Kind::BlackFrame, -1, "", 0, 36, 71, 130, 57, kNone},
             {Kind::CText, 1029, "", 0, 39, 76, 123, 48, kNone},
         }},
        {"copying",
         108,
         "WnAspi32 Setup",
         Frame::Page,
         249,
         145,
         {0, 0, 374, 236},
         true,
         {
             // Below the text: the file being copied, the gauge's placeholder and the
             // file's progress, then Cancel.
             {Kind::Button, 2, "Cancel", 0, 101, 126, 50, 14, kNone},
             {Kind::Icon, -1, nullptr, 133, 11, 9, 20, 20, kNone},
             {Kind::LText, -1,
              "Setup is now copying WnAspi32 Files on your system.\n\nWARNING: Canceling setup at "
              "this point may cause the WnAspi32 dependent programs to function incorrectly.",
              0, 44, 17, 179, 69, kNone},
             {Kind::LText, 1008, "", 0, 11, 88, 227, 8, kNone},
             {Kind::LText, 1010, "", 0, 11, 98, 227, 12, kNone},
             {Kind::LText, 1009, "", 0, 11, 112, 227, 8, kNone},
         }},
        {"registering",
         1549,
         "WnAspi32 Setup",
         Frame::Page,
         250,
         45,
         {0, 0, 375, 73},
         true,
         {
             {Kind::Icon, -1, nullptr, 142, 15, 10, 21, 20, kNone},
             {Kind::LText, -1, "Registering components...", 0, 50, 10, 181, 8, kNone},
         }},
        {"complete",
         115,
         "WnAspi32 Setup",
         Frame::Page,
         295,
         161,
         {0, 0, 443, 262},
         true,
         {
             {Kind::LText, -1, "WnAspi32 Installation is complete.", 0, 50, 10, 181, 8, kNone},
             {Kind::DefButton, 1, "Finished", 0, 240, 142, 50, 14, kNone},
             {Kind::Etched, -1, "", 0, 16, 137, 274, 1, kNone},
             {Kind::Icon, -1, nullptr, 103, 15, 10, 20, 20, kNone},
             {Kind::LText, -1, "Thank you for choosing WnAspi32. ", 0, 50, 34, 240, 8, kNone},
             {Kind::LText, -1,
              "NOTE:\tThe Setup has copied WnAspi32.dll file to the windows system directory.  The "
              "original .dll files are saved as OrgWnAspi32.dll in the directories which use "
              "WnAspi32.dll file.",
              0, 50, 72, 240, 29, kNone},
             {Kind::LText, -1,
              "The orignial copy of WnAspi32.dll can be retrieved manually of by using UnInstall "
              "program.",
              0, 50, 102, 240, 26, kNone},
         }},
        {"not complete",
         116,
         "WnAspi32 Setup",
         Frame::Page,
         295,
         161,
         {0, 0, 443, 262},
         true,
         {
             {Kind::LText, -1,
              "WnAspi32 Setup has NOT been properly installed/removed. \nYou should run this "
              "procedure again in its entirety.",
              0, 50, 10, 240, 28, kNone},
             {Kind::Button, 1, "&OK", 0, 240, 142, 50, 14, kNone},
             {Kind::Etched, -1, "", 0, 15, 136, 275, 1, kNone},
             {Kind::Icon, -1, nullptr, 137, 15, 10, 20, 20, kNone},
         }},
        {"restart",
         1558,
         "WnAspi32 VWSETUPNAME",
         Frame::Page,
         295,
         161,
         {0, 0, 443, 262},
         true,
         {
             {Kind::LText, -1, "WnAspi32 Installation is complete.", 0, 50, 10, 240, 8, kNone},
             {Kind::Button, 1035, "&Restart", 0, 157, 144, 60, 14, kNone},
             {Kind::LText, -1,
              "Before you can run WnAspi32, you will need to restart your computer.\n\n", 0, 50, 35,
              240, 22, kNone},
             {Kind::DefButton, 1036, "&Don't Restart", 0, 230, 144, 60, 14, kNone},
             {Kind::LText, -1,
              "To restart your computer now, save any unsaved documents and choose Restart. Or, "
              "choose Don't Restart to end this setup. You will need to restart manually before "
              "you can run WnAspi32.",
              0, 50, 62, 240, 45, kNone},
             {Kind::Etched, -1, "", 0, 16, 139, 274, 1, kNone},
             {Kind::Icon, -1, nullptr, 135, 15, 10, 18, 20, kNone},
         }},
        {"remove welcome",
         1545,
         "Removing WnAspi32",
         Frame::Page,
         295,
         161,
         {0, 0, 443, 262},
         true,
         {
             {Kind::Icon, 1000, nullptr, 137, 15, 10, 20, 20, kNone},
             {Kind::LText, -1,
              "If you continue, this Setup program will remove WnAspi32 from your computer. \n\nTo "
              "remove WnAspi32, choose Next.\n\nTo keep WnAspi32, choose Cancel.",
              0, 50, 64, 240, 58, kNone},
             {Kind::LText, -1,
              "You have chosen to remove WnAspi32.  Version 2.02\nWARNING: The orignial copy of "
              "WnAspi32.dll file will be restored.  The WnAspi32.dll will be inaffective.",
              0, 50, 10, 240, 25, kNone},
         }},
        {"removing",
         1546,
         "Removing WnAspi32",
         Frame::Page,
         226,
         50,
         {0, 0, 339, 81},
         true,
         {
             {Kind::Icon, -1, nullptr, 142, 15, 10, 20, 20, kNone},
             {Kind::LText, -1,
              "Unregistering components...\nPlease wait while Uninstall is retrieving original "
              "copy of WnAspi32.dll...",
              0, 45, 7, 181, 30, kNone},
         }},
        {"unregistering",
         1550,
         "Removing  WnAspi32",
         Frame::Page,
         250,
         45,
         {0, 0, 375, 73},
         true,
         {
             {Kind::LText, -1,
              "Unregistering components...\nPlease wait while Uninstall is retrieving original "
              "copy of WnAspi32.dll...",
              0, 51, 7, 181, 30, kNone},
             {Kind::Icon, -1, nullptr, 142, 15, 10, 20, 20, kNone},
         }},
        {"removed",
         1547,
         "WnAspi32 Setup",
         Frame::Page,
         295,
         161,
         {0, 0, 443, 262},
         true,
         {
             {Kind::LText, -1,
              "WnAspi32 has been removed from your computer.\nAll the original WnAspi32.dll files "
              "have been restored.",
              0, 50, 10, 240, 22, kNone},
             {Kind::Icon, -1, nullptr, 103, 15, 10, 20, 20, kNone},
         }},
        // The bar's size and button places are ours (see setup.rc); the ids, texts and
        // kinds are the design's.
        {"button bar",
         129,
         nullptr,
         Frame::Child,
         269,
         22,
         {0, 0, 404, 36},
         true,
         {
             {Kind::DefButton, 1020, "Next >", 0, 154, 4, 50, 14, kNone},
             {Kind::Button, 1027, "< &Back", 0, 104, 4, 50, 14, kNone},
             {Kind::Button, 2, "Cancel", 0, 212, 4, 50, 14, kNone},
             {Kind::Button, 9, "&Help", 0, 7, 4, 50, 14, kHidden},
         }},
        {"searching billboard",
         118,
         "Searching for WnAspi32.dll . . .",
         Frame::Modal,
         186,
         92,
         {0, 0, 279, 150},
         true,
         {
             {Kind::Icon, -1, nullptr, 103, 8, 5, 20, 20, kNone},
             {Kind::LText, -1, "Please Wait . . .", 0, 48, 7, 133, 8, kNone},
             {Kind::Sunken, -1, "", 0, 48, 16, 131, 1, kNone},
             {Kind::LText, -1,
              "Setup is currently searching for WnAspi32.dll file on your fixed drives.\nIn all "
              "the directories where WnAspi32.dll file is found, its orignial copy will be save as "
              "OrgWnAspi32.dll.  WnAspi32.dll will be copied to system dir.",
              0, 48, 18, 133, 51, kNone},
             {Kind::Sunken, -1, "", 0, 48, 69, 133, 1, kNone},
             {Kind::LText, -1,
              "The original copy of WnAspi32.dll can be retrieved during UnInstall.", 0, 48, 72,
              133, 15, kNone},
         }},
        {"picture billboard", 120, nullptr, Frame::Popup, 186, 92, {0, 0, 279, 150}, false, {}},
        {"registration billboard",
         117,
         nullptr,
         Frame::FramedOnly,
         187,
         92,
         {0, 0, 281, 150},
         true,
         {
             {Kind::Icon, -1, nullptr, 138, 7, 7, 20, 20, kNone},
             {Kind::LText, -1,
              "Now is a great time to complete and send in your registration card. You'll get:", 0,
              38, 7, 140, 17, kNone},
             {Kind::Sunken, -1, "", 0, 36, 26, 144, 1, kNone},
             {Kind::LText, -1, "+ Bug fixes", 0, 58, 35, 71, 8, kNone},
             {Kind::LText, -1, "+ A free newsletter", 0, 58, 46, 71, 8, kNone},
             {Kind::LText, -1, "+ Pesky sales calls", 0, 58, 57, 71, 8, kNone},
             {Kind::LText, -1, "+ Junk mail", 0, 58, 68, 71, 8, kNone},
         }},
        {"insert diskette",
         113,
         "Insert Diskette",
         Frame::Modal,
         253,
         135,
         {0, 0, 380, 219},
         true,
         {
             {Kind::DefButton, 1, "OK", 0, 194, 6, 50, 14, kNone},
             {Kind::Button, 2, "Cancel", 0, 194, 23, 50, 14, kNone},
             {Kind::LText, 1026, "", 0, 42, 6, 139, 33, kNone},
             {Kind::Icon, -1, nullptr, 130, 6, 6, 18, 20, kNone},
             {Kind::Button, 119, "&More>>", 0, 194, 40, 50, 14, kHidden},
             {Kind::Button, 5, "&Skip File", 0, 194, 57, 50, 14, kDisabled},
             {Kind::BlackFrame, 123, "", 0, 1, 56, 251, 1, kHidden},
             {Kind::LText, 1033, "Insert Disk explanation...", 0, 6, 77, 179, 36, kNone},
             {Kind::Edit, 1001, "", 0, 6, 116, 179, 14, kNone},
             {Kind::Button, 3, "&Browse...", 0, 194, 116, 50, 14, kNone},
         }},
        {"change folder",
         138,
         "Change Folder",
         Frame::Modal,
         161,
         175,
         {0, 0, 242, 284},
         true,
         {
             {Kind::DefButton, 1, "OK", 0, 104, 62, 50, 14, kNone},
             {Kind::Button, 2, "Cancel", 0, 104, 81, 50, 14, kNone},
             {Kind::LText, -1, "Enter or select a destination folder.", 0, 7, 7, 116, 8, kNone},
             {Kind::LText, -1, "&Path:", 0, 7, 22, 18, 8, kNone},
             {Kind::Edit, 1002, "", 0, 7, 33, 147, 14, kNone},
             {Kind::LText, 1034, "Static", 0, 7, 36, 147, 8, kNone},
             {Kind::LText, -1, "&Folders:", 0, 7, 51, 26, 8, kNone},
             {Kind::ListBox, 1121, "", 0, 6, 61, 93, 63, kNone},
             {Kind::LText, -1, "Dri&ves:", 0, 7, 132, 23, 8, kNone},
             {Kind::DropList, 1137, "", 0, 6, 143, 93, 63, kNone},
             // The platform file dialog's controls, hidden; "near 7,156" is ours to place.
             {Kind::Edit, 1088, "", 0, 7, 155, 147, 13, kHidden},
             {Kind::Edit, 1152, "", 0, 7, 156, 90, 12, kHidden},
             {Kind::ListBox, 1120, "", 0, 7, 156, 90, 12, kHidden},
             {Kind::LText, 1089, "List Files of &Type:", 0, 7, 156, 90, 8, kHidden},
             {Kind::DropList, 1136, "", 0, 7, 156, 90, 40, kHidden},
             {Kind::CheckBox, 1040, "&Read Only", 0, 7, 156, 50, 12, kHidden},
         }},
        {"error report",
         1544,
         "Warning",
         Frame::Page,
         207,
         162,
         {0, 0, 311, 263},
         true,
         {
             {Kind::DefButton, 1, "OK", 0, 137, 6, 64, 14, kNone},
             {Kind::Button, 2, "Cancel", 0, 137, 22, 64, 14, kNone},
             {Kind::Button, 998, "&Help", 0, 137, 38, 64, 14, kNone},
             {Kind::Button, 119, "&More>>", 0, 137, 54, 64, 14, kNone},
             {Kind::LText, 141, "Cannot Perform Operation:", 0, 33, 8, 97, 20, kNone},
             {Kind::Icon, 142, nullptr, -1, 9, 4, 21, 20, kNone}, // placeholder icon
             {Kind::CText, 140, "An unspecified error has occurred.", 0, 5, 31, 125, 37, kNone},
             {Kind::BlackFrame, 123, "", 0, 198, 69, 9, 5, kHidden},
             {Kind::LText, -1, "Further Information:", 0, 5, 74, 113, 8, kNone},
             {Kind::EditNotes, 152, "", 0, 5, 86, 196, 57, kNone},
             {Kind::LText, -1, "Error Information:", 0, 4, 146, 57, 9, kNone},
             {Kind::LText, 144, "Error Information", 0, 66, 146, 134, 8, kNone},
         }},
    };
    return dialogs;
}

// What the kind means for the class and the style bits that say what the control is.
void CheckKind(const Dlg& d, std::size_t row, const Ctl& c, const sim::user::DialogItem& item) {
    const std::string where = std::string(d.name) + " row " + std::to_string(row);
    std::uint16_t atom = 0x82;
    std::uint32_t mask = 0x1F, value = 0; // SS_TYPEMASK
    switch (c.kind) {
    case Kind::LText:
        value = 0x0;
        break; // SS_LEFT
    case Kind::CText:
        value = 0x1;
        break; // SS_CENTER
    case Kind::Icon:
        value = 0x3;
        break; // SS_ICON
    case Kind::BlackFrame:
        value = 0x7;
        break; // SS_BLACKFRAME
    case Kind::Etched:
        value = 0x10;
        break; // SS_ETCHEDHORZ
    case Kind::Sunken:
        mask = 0x101F;
        value = 0x1000; // SS_SUNKEN on a plain static
        break;
    case Kind::DefButton:
        atom = 0x80;
        mask = 0xF;
        value = 0x1;
        break; // BS_DEFPUSHBUTTON
    case Kind::Button:
        atom = 0x80;
        mask = 0xF;
        value = 0x0;
        break; // BS_PUSHBUTTON
    case Kind::CheckBox:
        atom = 0x80;
        mask = 0xF;
        value = 0x3;
        break; // BS_AUTOCHECKBOX
    case Kind::Edit:
        atom = 0x81;
        mask = 0x804;
        value = 0x0;
        break; // single line, writable
    case Kind::EditNotes:
        atom = 0x81;
        mask = 0x804;
        value = 0x804;
        break; // ES_MULTILINE | ES_READONLY
    case Kind::ListBox:
        atom = 0x83;
        mask = 0;
        value = 0;
        break;
    case Kind::DropList:
        atom = 0x85;
        mask = 0x3;
        value = 0x3;
        break; // CBS_DROPDOWNLIST
    }
    EXPECT_TRUE(item.windowClass.IsOrdinal(atom)) << where;
    EXPECT_EQ(item.style & mask, value) << where << std::hex << " style 0x" << item.style;
    if (c.kind == Kind::ListBox || c.kind == Kind::EditNotes) {
        EXPECT_TRUE(item.style & kWsVScroll) << where << ": scrolls";
    }
}

TEST_F(SetupResources, EveryDialogMatchesItsDesign) {
    for (const Dlg& d : Dialogs()) {
        SCOPED_TRACE(d.name);
        const DialogTemplate t = Dialog(d.id);
        EXPECT_FALSE(t.extended);
        // Frame.
        const bool popup = t.style & kWsPopup, child = t.style & kWsChild;
        const bool visible = t.style & kWsVisible, modal = t.style & kDsModalFrame;
        const bool caption = (t.style & kWsCaption) == kWsCaption, sysmenu = t.style & kWsSysMenu;
        switch (d.frame) {
        case Frame::Page:
        case Frame::Modal:
            EXPECT_TRUE(popup && caption && sysmenu && modal && !child);
            EXPECT_EQ(visible, d.frame == Frame::Page);
            break;
        case Frame::Popup:
            EXPECT_TRUE(popup && !caption && !sysmenu && !modal && !(t.style & kWsBorder));
            break;
        case Frame::FramedOnly:
            EXPECT_TRUE(popup && modal && !caption && !sysmenu);
            break;
        case Frame::Child:
            EXPECT_TRUE(child && !popup && !caption);
            break;
        }
        EXPECT_EQ(Ansi(t.title.name), d.caption ? d.caption : "");
        EXPECT_EQ(t.menu.kind, sim::user::NameOrOrdinal::Kind::None);
        EXPECT_EQ(t.windowClass.kind, sim::user::NameOrOrdinal::Kind::None);
        EXPECT_EQ(t.hasFont, d.font);
        if (d.font) {
            EXPECT_EQ(t.pointSize, 8);
            EXPECT_EQ(Ansi(t.typeface), "MS Sans Serif");
        }
        EXPECT_EQ(t.cx, d.cx);
        EXPECT_EQ(t.cy, d.cy);
        EXPECT_EQ(sim::user::DialogRectToPixels(0, 0, t.cx, t.cy), d.pixels);

        // Controls, in the design's order.
        ASSERT_EQ(t.items.size(), d.controls.size());
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            const Ctl& c = d.controls[i];
            const auto& item = t.items[i];
            const std::string where = "row " + std::to_string(i);
            EXPECT_EQ(static_cast<std::int16_t>(item.id & 0xFFFF), c.id) << where;
            EXPECT_EQ(item.x, c.x) << where;
            EXPECT_EQ(item.y, c.y) << where;
            EXPECT_EQ(item.cx, c.cx) << where;
            EXPECT_EQ(item.cy, c.cy) << where;
            EXPECT_TRUE(item.style & kWsChild) << where;
            EXPECT_EQ((item.style & kWsVisible) != 0, !(c.flags & kHidden)) << where;
            EXPECT_EQ((item.style & kWsDisabled) != 0, (c.flags & kDisabled) != 0) << where;
            CheckKind(d, i, c, item);
            if (c.kind == Kind::Icon) {
                ASSERT_EQ(item.title.kind, sim::user::NameOrOrdinal::Kind::Ordinal) << where;
                if (c.icon > 0) {
                    EXPECT_EQ(item.title.ordinal, c.icon) << where;
                }
                // Whatever it shows, the icon must exist.
                EXPECT_FALSE(Data(RT_GROUP_ICON, item.title.ordinal).empty()) << where;
            } else if (c.text != kOurText) {
                EXPECT_EQ(Ansi(item.title.name), c.text) << where;
            } else {
                EXPECT_FALSE(item.title.name.empty()) << where;
            }
        }
    }
}

struct PixelCase {
    const char* name;
    int dialog;
    int row;
    PixelRect expected; // worked out by hand: x * 6 / 4 and y * 13 / 8, halves up
};

TEST_F(SetupResources, ControlRectanglesInPixels) {
    const PixelCase cases[] = {
        {"welcome icon", 102, 0, {23, 16, 53, 49}},
        {"conditions list", 1537, 5, {59, 124, 244, 202}},
        {"error OK", 1544, 0, {206, 10, 302, 33}},
        {"error fold marker", 1544, 7, {297, 112, 311, 120}},
        {"diskette location", 113, 8, {9, 189, 278, 212}},
        {"bar Next", 129, 0, {231, 7, 306, 30}},
    };
    for (const auto& c : cases) {
        const DialogTemplate t = Dialog(c.dialog);
        ASSERT_GT(t.items.size(), static_cast<std::size_t>(c.row)) << c.name;
        const auto& item = t.items[static_cast<std::size_t>(c.row)];
        EXPECT_EQ(sim::user::DialogRectToPixels(item.x, item.y, item.cx, item.cy), c.expected)
            << c.name;
    }
}

TEST_F(SetupResources, FoldedErrorDialogEndsAtItsMarker) {
    // Folded, the client area ends at the marker's right and bottom edges: 207 x 74.
    const DialogTemplate t = Dialog(1544);
    const auto& marker = t.items.at(7);
    EXPECT_EQ(marker.id, 123u);
    EXPECT_EQ(marker.x + marker.cx, 207);
    EXPECT_EQ(marker.y + marker.cy, 74);
}

// ---- Icons and the bitmap -------------------------------------------------------------

TEST_F(SetupResources, IconGroupsPointAtTheirImages) {
    for (int id : {4, 103, 130, 132, 133, 134, 135, 137, 138, 142}) {
        const auto group = Data(RT_GROUP_ICON, id);
        ASSERT_GE(group.size(), 6u + 14u) << id;
        EXPECT_EQ(group[2], 1) << id; // icons, not cursors
        const std::size_t count = group[4] | (group[5] << 8);
        ASSERT_EQ(group.size(), 6 + 14 * count) << id;
        bool has32 = false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = &group[6 + 14 * i];
            const std::uint32_t bytes = e[8] | (e[9] << 8) | (e[10] << 16) | (e[11] << 24);
            const int image = e[12] | (e[13] << 8);
            const auto data = Data(RT_ICON, image);
            EXPECT_EQ(data.size(), bytes) << id;
            ASSERT_GE(data.size(), 40u) << id;
            EXPECT_EQ(data[4], e[0]) << id << ": width of the image matches its entry";
            EXPECT_EQ(data[8], 2 * e[1]) << id << ": height counts both masks";
            has32 = has32 || e[0] == 32;
        }
        EXPECT_TRUE(has32) << id;
    }
}

TEST_F(SetupResources, BillboardBitmapIs68By78In256Colours) {
    const auto dib = Data(RT_BITMAP, 148);
    ASSERT_GE(dib.size(), 40u);
    auto dword = [&dib](std::size_t at) {
        return static_cast<std::uint32_t>(dib[at] | (dib[at + 1] << 8) | (dib[at + 2] << 16) |
                                          (dib[at + 3] << 24));
    };
    EXPECT_EQ(dword(0), 40u); // BITMAPINFOHEADER, no file header
    EXPECT_EQ(dword(4), 68u);
    EXPECT_EQ(dword(8), 78u);
    EXPECT_EQ(dib[14], 8); // bits per pixel
    const std::uint32_t colours = dword(32) ? dword(32) : 256;
    EXPECT_EQ(colours, 256u);
    EXPECT_EQ(dib.size(), 40u + 4u * colours + 68u * 78u); // 68 is a whole number of DWORDs
}

// ---- Strings --------------------------------------------------------------------------

struct StringRow {
    unsigned id;
    const char* text;
};

const StringRow kStrings[] = {
#include "setup_strings.inc"
};

TEST_F(SetupResources, EveryStringLoadsToItsText) {
    for (const StringRow& row : kStrings) {
        char buffer[1024];
        std::memset(buffer, 0x5A, sizeof buffer);
        const int n = LoadStringA(nullptr, row.id, buffer, sizeof buffer);
        EXPECT_EQ(n, static_cast<int>(std::strlen(row.text))) << row.id;
        EXPECT_STREQ(buffer, row.text) << row.id;
    }
}

TEST_F(SetupResources, NoOtherStringsExist) {
    std::set<unsigned> expected;
    for (const StringRow& row : kStrings)
        expected.insert(row.id);
    std::set<unsigned> found;
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
        char buffer[8];
        if (LoadStringA(nullptr, id, buffer, sizeof buffer) > 0)
            found.insert(id);
    }
    EXPECT_EQ(found, expected);
    // The application file name is deliberately absent.
    char buffer[8] = "x";
    EXPECT_EQ(LoadStringA(nullptr, 21, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace
