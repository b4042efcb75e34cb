// CDialog: modeless and modal dialogs from resource templates, data exchange both ways,
// the failed-validation path, dialog helpers and CenterWindow.
#include "afx/afxwin.h"
#include "afx/tests/wnd_fixture.h"

#include <climits>
#include <string>
#include <vector>

using afx_testing::DialogTemplate;
using afx_testing::Script;
using afx_testing::WndTest;

namespace {

constexpr WORD IDD_NAME = 300;
constexpr WORD IDC_NAME = 1001;
constexpr WORD IDC_COUNT = 1002;

DialogTemplate NameTemplate() {
    DialogTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 180, 90, "Name");
    t.Edit(IDC_NAME, 10).Edit(IDC_COUNT, 30).Button(IDOK, "OK", true).Button(IDCANCEL, "Cancel");
    return t;
}

class CNameDlg : public CDialog {
public:
    explicit CNameDlg(CWnd* pParent = NULL) : CDialog(IDD_NAME, pParent) {}
    CString m_strName = "Ann";
    int m_nCount = 3;
    int m_nInits = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDV_MaxChars(pDX, m_strName, 8);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
    }
    BOOL OnInitDialog() override {
        ++m_nInits;
        return CDialog::OnInitDialog();
    }
};

class DialogTest : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        RegisterDialogs({{IDD_NAME, &name_}});
    }
    std::string Text(CWnd& dlg, int id) {
        return sim::user::WindowText(::GetDlgItem(dlg.m_hWnd, id));
    }
    DialogTemplate name_ = NameTemplate();
};

TEST_F(DialogTest, ModelessCreateShowsTheMembersAndUpdateDataReadsThemBack) {
    CNameDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_NAME));
    EXPECT_EQ(dlg.m_nInits, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
    EXPECT_EQ(Text(dlg, IDC_NAME), "Ann");
    EXPECT_EQ(Text(dlg, IDC_COUNT), "3");
    // DDV_MaxChars limits the edit when the members are put in.
    EXPECT_EQ(::SendDlgItemMessageA(dlg.m_hWnd, IDC_NAME, EM_GETLIMITTEXT, 0, 0), 8);

    dlg.SetDlgItemText(IDC_NAME, "Bert");
    dlg.SetDlgItemText(IDC_COUNT, "12");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_STREQ(dlg.m_strName, "Bert");
    EXPECT_EQ(dlg.m_nCount, 12);

    dlg.m_strName = "Cy";
    dlg.m_nCount = -40;
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(Text(dlg, IDC_NAME), "Cy");
    EXPECT_EQ(Text(dlg, IDC_COUNT), "-40");

    const auto shown = JournalOf("dialog");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0][0], "300");
    const HWND hWnd = dlg.m_hWnd;
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

struct IntRow {
    int row;
    const char* text;
    bool ok;
    int value; // when ok
};

TEST_F(DialogTest, IntegerTextsAreReadAsTheLibraryReadsThem) {
    const IntRow rows[] = {
        {1, "42", true, 42},
        {2, "  -7\t", true, -7},
        {3, "0", true, 0},
        {4, "+5", true, 5},
        {5, "99999999999", true, INT_MAX}, // the 32-bit library's limit
        {6, "-99999999999", true, INT_MIN},
        {7, "abc", false, 0},
        {8, "", false, 0},
        {9, "12x", false, 0},
        {10, "-0", false, 0}, // a zero not written as 0
        {11, "1 2", false, 0},
    };
    int failures = 0;
    Script user(std::vector<Script::Step>(std::size(rows), [] { sim::user::PressEnter(); }));
    sim::user::SetInputSource(&user);
    CNameDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_NAME));
    for (const IntRow& r : rows) {
        dlg.m_nCount = 1234;
        dlg.SetDlgItemText(IDC_COUNT, r.text);
        const BOOL ok = dlg.UpdateData(TRUE);
        EXPECT_EQ(ok != FALSE, r.ok) << "row " << r.row;
        if (r.ok) {
            EXPECT_EQ(dlg.m_nCount, r.value) << "row " << r.row;
            continue;
        }
        ++failures;
        EXPECT_EQ(dlg.m_nCount, 1234) << "row " << r.row;
        // The edit at fault has the focus.
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDC_COUNT)) << "row " << r.row;
    }
    const auto boxes = JournalOf("msgbox");
    ASSERT_EQ(static_cast<int>(boxes.size()), failures);
    EXPECT_EQ(boxes[0][1], "Please enter an integer.");
    EXPECT_EQ(boxes[0][2], "0x00000030"); // the exclamation mark AfxMessageBox adds
    dlg.DestroyWindow();
}

TEST_F(DialogTest, TooLongATextFailsTheExchangeAndKeepsWhatWasReadBefore) {
    Script user({[] { sim::user::PressEnter(); }});
    sim::user::SetInputSource(&user);
    CNameDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_NAME));
    dlg.SetDlgItemText(IDC_NAME, "123456789");
    dlg.SetDlgItemText(IDC_COUNT, "77");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    // The name was read before the check failed; the count never was.
    EXPECT_STREQ(dlg.m_strName, "123456789");
    EXPECT_EQ(dlg.m_nCount, 3);
    const auto boxes = JournalOf("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0][1], "Please enter no more than 8 characters.");
    dlg.DestroyWindow();
}

TEST_F(DialogTest, DoModalTypesThroughTheDialogAndOkReadsTheControls) {
    Script user({
        [] {
            EXPECT_EQ(sim::user::DialogTemplateId(sim::user::ActiveDialog()), "300");
            sim::user::TypeText("Dora"); // the first control has the focus, text selected
            sim::user::PressTab();
            sim::user::TypeText("x");
            sim::user::PressEnter(); // OK: the count is no number
        },
        [] {
            ASSERT_TRUE(sim::user::IsMessageBox(sim::user::ActiveDialog()));
            sim::user::PressEnter();
        },
        [] {
            // Back in the dialog, the count's text is selected: typing replaces it.
            EXPECT_EQ(sim::user::DialogTemplateId(sim::user::ActiveDialog()), "300");
            sim::user::TypeText("5");
            sim::user::PressEnter();
        },
    });
    sim::user::SetInputSource(&user);
    CNameDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(user.done(), 3u);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_STREQ(dlg.m_strName, "Dora");
    EXPECT_EQ(dlg.m_nCount, 5);
    EXPECT_EQ(JournalOf("dialog").size(), 1u);
    EXPECT_EQ(JournalOf("msgbox").size(), 1u);
}

TEST_F(DialogTest, EscapeCancelsAModalDialogWithoutReadingTheControls) {
    Script user({[] {
        sim::user::TypeText("Eve");
        sim::user::PressEscape();
    }});
    sim::user::SetInputSource(&user);
    CNameDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_STREQ(dlg.m_strName, "Ann");
    // The same object can be shown again.
    Script again({[] { sim::user::PressEnter(); }});
    sim::user::SetInputSource(&again);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nInits, 2);
}

TEST_F(DialogTest, AMissingTemplateFailsBothWays) {
    CDialog modal(static_cast<UINT>(999));
    EXPECT_EQ(modal.DoModal(), -1);
    CDialog modeless(static_cast<UINT>(999));
    EXPECT_FALSE(modeless.Create(static_cast<UINT>(999)));
    EXPECT_EQ(modeless.m_hWnd, nullptr);
}

TEST_F(DialogTest, FocusDefaultButtonAndDialogUnits) {
    CNameDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_NAME));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    dlg.SetDefID(IDCANCEL);
    EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDCANCEL, DC_HASDEFID)));

    dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_COUNT));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDC_COUNT));
    dlg.NextDlgCtrl();
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDOK));
    dlg.PrevDlgCtrl();
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDC_COUNT));

    RECT rc{4, 8, 8, 16}; // 6 x 13 pixels per 4 x 8 units
    dlg.MapDialogRect(&rc);
    EXPECT_EQ(rc.left, 6);
    EXPECT_EQ(rc.top, 13);
    EXPECT_EQ(rc.right, 12);
    EXPECT_EQ(rc.bottom, 26);
    dlg.DestroyWindow();
}

// The owner of the dialogs below: a visible top-level window at a given place.
class COwner : public CWnd {
public:
    BOOL CreateAt(int x, int y, int cx, int cy, DWORD dwStyle = WS_POPUP | WS_VISIBLE) {
        return CreateEx(0, AfxRegisterWndClass(0), "owner", dwStyle, x, y, cx, cy, NULL, NULL);
    }
};

struct CenterRow {
    int row;
    RECT owner;
    bool ownerVisible;
    // Where the dialog's centre is to be: 'o' over the owner, 'w' over the work area;
    // or a corner it is pushed into: 'l' left/top edge, 'r' right/bottom edge.
    char where;
};

TEST_F(DialogTest, CenterWindowCentresOverTheOwnerInsideTheWorkArea) {
    RECT work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const CenterRow rows[] = {
        {1, {100, 100, 500, 400}, true, 'o'},
        {2, {100, 100, 500, 400}, false, 'w'},
        {3, {0, 0, 40, 40}, true, 'l'},
        {4, {work.right - 40, work.bottom - 40, work.right, work.bottom}, true, 'r'},
    };
    for (const CenterRow& r : rows) {
        COwner owner;
        ASSERT_TRUE(owner.CreateAt(r.owner.left, r.owner.top, r.owner.right - r.owner.left,
                                   r.owner.bottom - r.owner.top,
                                   WS_POPUP | (r.ownerVisible ? WS_VISIBLE : 0)));
        CNameDlg dlg(&owner);
        ASSERT_TRUE(dlg.Create(IDD_NAME, &owner));
        dlg.CenterWindow();
        RECT rc;
        dlg.GetWindowRect(&rc);
        const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
        switch (r.where) {
        case 'o':
            EXPECT_EQ(rc.left, (r.owner.left + r.owner.right) / 2 - cx / 2) << "row " << r.row;
            EXPECT_EQ(rc.top, (r.owner.top + r.owner.bottom) / 2 - cy / 2) << "row " << r.row;
            break;
        case 'w':
            EXPECT_EQ(rc.left, (work.left + work.right) / 2 - cx / 2) << "row " << r.row;
            EXPECT_EQ(rc.top, (work.top + work.bottom) / 2 - cy / 2) << "row " << r.row;
            break;
        case 'l':
            EXPECT_EQ(rc.left, work.left) << "row " << r.row;
            EXPECT_EQ(rc.top, work.top) << "row " << r.row;
            break;
        case 'r':
            EXPECT_EQ(rc.right, work.right) << "row " << r.row;
            EXPECT_EQ(rc.bottom, work.bottom) << "row " << r.row;
            break;
        }
        owner.DestroyWindow(); // the owned dialog goes first
        EXPECT_EQ(dlg.m_hWnd, nullptr) << "row " << r.row;
    }
}

} // namespace

// SetDialogBkColor's colours reach what the dialog's texts are drawn with: its brush and
// the device context's colours for the dialog, statics and buttons; edits keep the
// system's.
TEST_F(DialogTest, DialogColoursAnswerControlColourRequests) {
    CWinApp app("Colours");
    app.SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 128));
    ASSERT_NE(app.m_hDlgBkBrush, (HBRUSH)NULL);
    LOGBRUSH lb{};
    ASSERT_EQ(::GetObjectA(app.m_hDlgBkBrush, sizeof lb, &lb), (int)sizeof lb);
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));

    CNameDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_NAME));
    const HWND hEdit = ::GetDlgItem(dlg.m_hWnd, IDC_NAME);
    const HWND hOk = ::GetDlgItem(dlg.m_hWnd, IDOK);
    struct Case {
        UINT msg;
        HWND control;
        bool dialogColours;
    };
    for (const Case& c :
         {Case{WM_CTLCOLORDLG, dlg.m_hWnd, true}, Case{WM_CTLCOLORBTN, hOk, true},
          Case{WM_CTLCOLORSTATIC, hOk, true}, Case{WM_CTLCOLOREDIT, hEdit, false}}) {
        const HDC hdc = ::CreateCompatibleDC(NULL);
        ::SetBkColor(hdc, RGB(255, 255, 255));
        ::SetTextColor(hdc, RGB(0, 0, 0));
        const auto brush = reinterpret_cast<HBRUSH>(::SendMessageA(
            dlg.m_hWnd, c.msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(c.control)));
        if (c.dialogColours) {
            EXPECT_EQ(brush, app.m_hDlgBkBrush) << "message " << c.msg;
            EXPECT_EQ(::GetBkColor(hdc), RGB(192, 192, 192)) << "message " << c.msg;
            EXPECT_EQ(::GetTextColor(hdc), RGB(0, 0, 128)) << "message " << c.msg;
        } else {
            EXPECT_NE(brush, app.m_hDlgBkBrush) << "message " << c.msg;
            EXPECT_EQ(::GetBkColor(hdc), RGB(255, 255, 255)) << "message " << c.msg;
        }
        ::DeleteDC(hdc);
    }
    dlg.DestroyWindow();
}
