// setup.rc through the whole chain: compiled by ntrc, registered as the program's
// resources, and created by the window system's CreateDialogParamA. Every dialog comes
// up with the controls of its template, in template order, with their texts, classes,
// styles and pixel rectangles.
#include "resource.h"
#include "setup_resources.h"

#include "sim/testing/machine_fixture.h"
#include "sim/user/dlgtemplate.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using sim::user::DialogTemplate;
using sim::user::PixelRect;

INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

DialogTemplate TemplateOf(int id) {
    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG);
    EXPECT_NE(res, nullptr) << "dialog " << id;
    if (!res)
        return {};
    const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, res)));
    std::string error;
    const auto t = sim::user::ParseDialogTemplate(
        std::span<const std::uint8_t>(p, SizeofResource(nullptr, res)), &error);
    EXPECT_TRUE(t) << "dialog " << id << ": " << error;
    return t ? *t : DialogTemplate{};
}

std::string Ansi(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += static_cast<char>(c);
    return out;
}

std::string ClassOf(HWND h) {
    char name[64] = "";
    GetClassNameA(h, name, sizeof name);
    for (char* c = name; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return name;
}

class SetupDialogs : public sim::testing::MachineTest {
protected:
    static void SetUpTestSuite() { RegisterSetupResources(); }
};

const int kDialogs[] = {
    IDD_WELCOME,
    IDD_COPY,
    IDD_READINFO,
    IDD_COMPLETE,
    IDD_NOTCOMPLETE,
    IDD_CONDITIONS,
    IDD_REMOVEWELCOME,
    IDD_REMOVE,
    IDD_REMOVED,
    IDD_REGISTER,
    IDD_UNREGISTER,
    IDD_RESTART,
    IDD_BUTTONBAR,
    IDD_BILLBOARD_REGCARD,
    IDD_BILLBOARD_SEARCH,
    IDD_BILLBOARD_PICTURE,
    IDD_INSERTDISK,
    IDD_CHANGEFOLDER,
    IDD_ERROR,
};

TEST_F(SetupDialogs, EveryDialogComesUpAsItsTemplateSays) {
    // The button bar is a child dialog; it gets a frame to live in.
    HWND frame = CreateWindowExA(0, "#32770", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    for (int id : kDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        const DialogTemplate t = TemplateOf(id);
        HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), frame,
                                      QuietDialogProc, 0);
        ASSERT_NE(dlg, nullptr) << "error " << GetLastError();

        char text[512];
        GetWindowTextA(dlg, text, sizeof text);
        EXPECT_EQ(text, Ansi(t.title.name));
        // Dialogs with a font use its base units (6 x 13 for 8-point "MS Sans Serif");
        // one without takes the system font's, which the dialog itself knows.
        auto toPixels = [&t, dlg](int x, int y, int cx, int cy) {
            if (t.hasFont)
                return sim::user::DialogRectToPixels(x, y, cx, cy);
            RECT r = {x, y, x + cx, y + cy};
            MapDialogRect(dlg, &r);
            return PixelRect{r.left, r.top, r.right, r.bottom};
        };
        RECT client;
        GetClientRect(dlg, &client);
        const PixelRect size = toPixels(0, 0, t.cx, t.cy);
        EXPECT_EQ(client.right - client.left, size.right - size.left) << "client width";
        EXPECT_EQ(client.bottom - client.top, size.bottom - size.top) << "client height";

        HWND child = GetWindow(dlg, GW_CHILD);
        for (std::size_t i = 0; i < t.items.size(); ++i, child = GetWindow(child, GW_HWNDNEXT)) {
            const auto& item = t.items[i];
            SCOPED_TRACE("item " + std::to_string(i) + ", id " + std::to_string(item.id));
            ASSERT_NE(child, nullptr) << "fewer controls than the template has";
            EXPECT_EQ(static_cast<std::uint16_t>(GetDlgCtrlID(child)),
                      static_cast<std::uint16_t>(item.id));
            if (item.windowClass.kind == sim::user::NameOrOrdinal::Kind::Ordinal)
                EXPECT_EQ(ClassOf(child), sim::user::AtomClassName(item.windowClass.ordinal));
            else
                EXPECT_EQ(ClassOf(child), Ansi(item.windowClass.name));
            // The dialog manager may add bits (WS_CHILD); those of the template stay, but
            // for the default-button bit, which follows the focus among push buttons.
            const auto style = static_cast<std::uint32_t>(GetWindowLongA(child, GWL_STYLE));
            std::uint32_t kept = item.style & ~static_cast<std::uint32_t>(WS_BORDER);
            if (ClassOf(child) == "BUTTON" && (kept & 0x0F) == BS_DEFPUSHBUTTON)
                kept &= ~0x0Fu;
            EXPECT_EQ(style & kept, kept)
                << std::hex << "style " << style << " template " << item.style;
            if (item.title.kind == sim::user::NameOrOrdinal::Kind::Name &&
                (item.style & 0x1F) != SS_ICON) {
                GetWindowTextA(child, text, sizeof text);
                EXPECT_EQ(text, Ansi(item.title.name));
            }
            RECT r;
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
            const PixelRect px = toPixels(item.x, item.y, item.cx, item.cy);
            // An icon sizes itself to its picture; every other control keeps its rectangle.
            if ((item.style & 0x1F) == SS_ICON && ClassOf(child) == "STATIC") {
                EXPECT_EQ(r.left, px.left);
                EXPECT_EQ(r.top, px.top);
            } else if (ClassOf(child) != "COMBOBOX") {
                EXPECT_EQ((PixelRect{r.left, r.top, r.right, r.bottom}), px);
            }
        }
        EXPECT_EQ(child, nullptr) << "more controls than the template has";
        DestroyWindow(dlg);
    }
    DestroyWindow(frame);
}

} // namespace
