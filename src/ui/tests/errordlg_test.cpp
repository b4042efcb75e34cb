// The error report dialog on a fresh machine, driven by a scripted user: what each
// report shows, the two button forms and their results, folding out and in, the details
// font and colours, and who deletes which exception.
#include "ui/errordlg.h"

#include "afx/tests/wnd_fixture.h"
#include "resources/resource.h"
#include "setup_resources.h"
#include "sim/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using afx_testing::Script;

// Texts of the string table the reports below show.
const char kFileNotFoundText[] =
    "A file required for this operation was not found. This could be because the wrong "
    "location for the file was specified, or because the file has been deleted.";

// A report runs its dialog modally, so a test hands its checks to Run() as steps that execute
// while the report is still on the stack. The helpers are static, which lets lambdas that capture
// nothing call them.
class ErrorDialogTest : public afx_testing::WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        RegisterSetupResources();
    }

    // Runs report() with the steps as the user; every step must have been taken.
    static void Run(std::vector<Script::Step> steps, const std::function<void()>& report) {
        // Counted before the move, because the vector no longer holds the steps afterwards.
        const std::size_t nSteps = steps.size();
        Script script(std::move(steps));
        sim::user::SetInputSource(&script);
        report();
        // The script is a local, so the input source is cleared before it goes out of scope; a
        // later dialog would otherwise read a dangling pointer.
        sim::user::SetInputSource(nullptr);
        // A report that returns too early, or shows no dialog at all, leaves steps untaken and
        // fails here instead of passing unnoticed.
        EXPECT_EQ(script.done(), nSteps);
    }

    // The error dialog, which must be the active window.
    static HWND Dialog() {
        const HWND hDlg = sim::user::ActiveDialog();
        // EXPECT rather than ASSERT, since a function that returns a value cannot use the fatal
        // form. After a failure the handle is still returned and the calling step goes on.
        EXPECT_NE(hDlg, nullptr);
        EXPECT_EQ(sim::user::DialogTemplateId(hDlg), "1544");
        return hDlg;
    }
    static std::string Text(HWND hDlg, int nID) {
        return sim::user::WindowText(GetDlgItem(hDlg, nID));
    }
    static bool Shown(HWND hDlg, int nID) { return sim::user::IsShown(GetDlgItem(hDlg, nID)); }
    static bool Enabled(HWND hDlg, int nID) { return sim::user::IsEnabled(GetDlgItem(hDlg, nID)); }
    static void Click(HWND hDlg, int nID) {
        std::string why;
        // The reason written to why is printed only when the click fails.
        EXPECT_TRUE(sim::user::ClickControl(hDlg, nID, &why)) << why;
    }

    // Folded in: the client area ends at the marker's right and bottom edges; the
    // controls below it are disabled.
    static void ExpectFoldedIn(HWND hDlg) {
        RECT rectMarker;
        GetWindowRect(GetDlgItem(hDlg, IDC_FOLDMARKER), &rectMarker);
        // GetWindowRect answers in screen coordinates while a client rectangle starts at 0,0, so
        // the marker's corner is converted before the two are compared. Right and bottom are
        // exclusive in both, so they can be equal without an offset of one.
        POINT ptMarker = {rectMarker.right, rectMarker.bottom};
        ScreenToClient(hDlg, &ptMarker);
        RECT rectClient;
        GetClientRect(hDlg, &rectClient);
        EXPECT_EQ(rectClient.right, ptMarker.x);
        EXPECT_EQ(rectClient.bottom, ptMarker.y);
        for (int nID : {IDC_DESCRIPTION, IDC_ERRORINFO})
            EXPECT_FALSE(Enabled(hDlg, nID)) << nID;
        for (int nID : {IDOK, IDC_MORE, IDC_ERRORHELP})
            EXPECT_TRUE(Enabled(hDlg, nID)) << nID;
        // Window text keeps the ampersand of the access key, so it belongs in the expected string.
        EXPECT_EQ(Text(hDlg, IDC_MORE), "&More>>");
    }
    // Folded out: the template's full size, everything enabled.
    static void ExpectFoldedOut(HWND hDlg) {
        // The size is in dialog units. MapDialogRect turns it into pixels with the dialog's own
        // font, and AdjustWindowRectEx then adds the caption and borders (FALSE: no menu), which
        // makes it comparable with a window rectangle.
        RECT rectFull = {0, 0, 207, 162};
        MapDialogRect(hDlg, &rectFull);
        AdjustWindowRectEx(&rectFull, static_cast<DWORD>(GetWindowLongA(hDlg, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(hDlg, GWL_EXSTYLE)));
        RECT rectWindow;
        GetWindowRect(hDlg, &rectWindow);
        // Only the extents are compared: AdjustWindowRectEx moves the left and top edges below 0,
        // while the window sits somewhere on the screen.
        EXPECT_EQ(rectWindow.right - rectWindow.left, rectFull.right - rectFull.left);
        EXPECT_EQ(rectWindow.bottom - rectWindow.top, rectFull.bottom - rectFull.top);
        for (int nID : {IDC_DESCRIPTION, IDC_ERRORINFO, IDOK, IDC_MORE})
            EXPECT_TRUE(Enabled(hDlg, nID)) << nID;
        EXPECT_EQ(Text(hDlg, IDC_MORE), "&More<<");
    }
};

TEST_F(ErrorDialogTest, ReportErrorShowsTheFileExceptionAndFoldsOutAndIn) {
    // Shared by the three steps through their reference captures: the first stores the folded
    // position, the others compare with it. It lives outside Run(), so it outlasts every step.
    RECT rectFolded = {};
    Run({
            [&] {
                const HWND hDlg = Dialog();
                EXPECT_EQ(GetWindowTextLengthA(hDlg), 7); // "Warning"
                EXPECT_EQ(sim::user::WindowText(hDlg), "Warning");
                EXPECT_EQ(Text(hDlg, IDC_MESSAGE), "Setup cannot continue");
                EXPECT_EQ(Text(hDlg, IDC_ERRORNAME), "File not found.");
                EXPECT_EQ(Text(hDlg, IDC_DESCRIPTION), kFileNotFoundText);
                // The number after the dot is the exception's cause, here fileNotFound, which is
                // 2. The one before it is 9 in the reports with IDS_CANNOTCONTINUE and 17 in those
                // with IDS_CANNOTINSTALL. The class name is that of the converted copy, not of the
                // CFileException passed in.
                EXPECT_EQ(Text(hDlg, IDC_ERRORINFO), "9.2 (CXFileException)");
                EXPECT_TRUE(Shown(hDlg, IDOK));
                EXPECT_EQ(Text(hDlg, IDOK), "OK");
                EXPECT_FALSE(Shown(hDlg, IDCANCEL));
                // STM_GETICON answers 0 for a static control that has no icon.
                EXPECT_NE(SendDlgItemMessageA(hDlg, IDC_ERRORICON, STM_GETICON, 0, 0), 0);
                ExpectFoldedIn(hDlg);
                GetWindowRect(hDlg, &rectFolded);
                // The click is the last act of the step; what it changes is checked at the start
                // of the next one.
                Click(hDlg, IDC_MORE);
            },
            [&] {
                const HWND hDlg = Dialog();
                ExpectFoldedOut(hDlg);
                RECT rect;
                GetWindowRect(hDlg, &rect); // the top-left corner stays
                EXPECT_EQ(rect.left, rectFolded.left);
                EXPECT_EQ(rect.top, rectFolded.top);
                Click(hDlg, IDC_MORE);
            },
            [&] {
                const HWND hDlg = Dialog();
                ExpectFoldedIn(hDlg);
                RECT rect;
                GetWindowRect(hDlg, &rect);
                // Folding in must restore position and size exactly, so a full round trip leaves
                // no drift.
                EXPECT_TRUE(EqualRect(&rect, &rectFolded));
                // Not Enter: the focused fold button would take it, as on NT.
                Click(hDlg, IDOK);
            },
        },
        [] {
            CFileException* e = new CFileException(CFileException::fileNotFound, 2, "A:\\X");
            ReportError(IDS_CANNOTCONTINUE, e);
            // Deleted here and not by the report: the exception stays the caller's. Delete() frees
            // it because it came from new with m_bAutoDelete set.
            e->Delete();
        });
}

TEST_F(ErrorDialogTest, ReportErrorAskOffersContinueAndCancel) {
    struct Case {
        const char* name;
        // Each answer ends the dialog by a different route. Enter has to act like the first
        // button, while Esc and the close box have to act like Cancel.
        std::function<void(HWND)> answer;
        BOOL bExpected;
    } cases[] = {
        {"Continue Operation", [](HWND hDlg) { Click(hDlg, IDOK); }, TRUE},
        {"Enter", [](HWND) { sim::user::PressEnter(); }, TRUE},
        {"Cancel Operation", [](HWND hDlg) { Click(hDlg, IDCANCEL); }, FALSE},
        {"Esc", [](HWND) { sim::user::PressEscape(); }, FALSE},
        {"close box", [](HWND) { sim::user::PressAltF4(); }, FALSE},
    };
    for (const Case& c : cases) {
        // Neither TRUE nor FALSE, so a result that is never assigned fails whichever answer the
        // case expects.
        BOOL bResult = -1;
        Run({[&] {
                const HWND hDlg = Dialog();
                EXPECT_EQ(Text(hDlg, IDC_MESSAGE), "Cannot install files from 'VASPI32.DLL':")
                    << c.name;
                EXPECT_EQ(Text(hDlg, IDOK), "Continue Operation") << c.name;
                EXPECT_EQ(Text(hDlg, IDCANCEL), "Cancel Operation") << c.name;
                EXPECT_TRUE(Shown(hDlg, IDCANCEL)) << c.name;
                // Cause 11 is sharingViolation; the exception carries no system error code here,
                // so the number can only come from the cause.
                EXPECT_EQ(Text(hDlg, IDC_ERRORINFO), "17.11 (CXFileException)") << c.name;
                c.answer(hDlg);
            }},
            [&] {
                // This exception lives on the stack, so a report that tried to delete it would
                // corrupt memory.
                CFileException e(CFileException::sharingViolation);
                // The last argument is the name that appears between the quotes of the message.
                bResult = ReportErrorAsk(IDS_CANNOTINSTALL, &e, "VASPI32.DLL");
            });
        EXPECT_EQ(bResult, c.bExpected) << c.name;
    }
}

TEST_F(ErrorDialogTest, OkOnlyFormEndsWithCancelOnEscape) {
    struct Case {
        const char* name;
        std::function<void(HWND)> answer;
        // IDCANCEL is expected even though this form is about OK alone: a caller that compares the
        // result with IDOK sees Esc and the close box as a different answer.
        int nExpected;
    } cases[] = {
        {"OK", [](HWND hDlg) { Click(hDlg, IDOK); }, IDOK},
        {"Esc", [](HWND) { sim::user::PressEscape(); }, IDCANCEL},
        {"close box", [](HWND) { sim::user::PressAltF4(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Starts at 0, which is neither IDOK (1) nor IDCANCEL (2).
        int nResult = 0;
        Run({[&] { c.answer(Dialog()); }}, [&] {
            CUserException e;
            nResult = ReportException(9, "message", &e, FALSE, 32515);
        });
        EXPECT_EQ(nResult, c.nExpected) << c.name;
    }
}

TEST_F(ErrorDialogTest, FamilyExceptionsKeepTheirClassAndStayWithTheCatcher) {
    // The catcher's exceptions are deleted by the test after the report: a report that
    // deleted one would make ASan report a double free. The converted copies are the
    // report's to delete: a copy left alive shows as a leak.
    struct Case {
        const char* name;
        // A factory instead of a ready object, so each exception is allocated only when its case
        // runs and is deleted in the same pass of the loop.
        std::function<CException*()> make;
        // The part in brackets shows the conversion: the two classes of the program's own family
        // keep their names, and the library's archive and memory exceptions become their CX
        // counterparts. A plain CException turns into a CXException with code 1.
        const char* info;
        // Compared letter by letter with what the dialog shows, so the unusual spelling in some
        // titles has to stay as long as the shown text has it.
        const char* title;
    } cases[] = {
        {"CInstallProfileException", [] { return new CInstallProfileException(7); },
         "9.7 (CInstallProfileException)", "Incomplete or missing profile."},
        {"CXException", [] { return new CXException(3); }, "9.3 (CXException)",
         "An unkown error occured."},
        {"plain CException", [] { return new CException; }, "9.1 (CXException)",
         "An unkown error occured."},
        {"archive", [] { return new CArchiveException(CArchiveException::badIndex); },
         "9.5 (CXArchiveException)", "Archive Error"},
        {"memory", [] { return new CMemoryException; }, "9.0 (CXMemoryException)",
         "Not enough memory available."},
    };
    for (const Case& c : cases) {
        CException* e = c.make();
        Run({[&] {
                const HWND hDlg = Dialog();
                EXPECT_EQ(Text(hDlg, IDC_ERRORINFO), c.info) << c.name;
                EXPECT_EQ(Text(hDlg, IDC_ERRORNAME), c.title) << c.name;
                sim::user::PressEnter();
            }},
            [&] { ReportError(IDS_CANNOTCONTINUE, e); });
        // Reading the member touches the object after the report, and TRUE also means that the
        // Delete() below really frees it.
        EXPECT_TRUE(e->m_bAutoDelete) << c.name; // still there to read
        e->Delete();
    }
}

TEST_F(ErrorDialogTest, LongMessagesAreCutAt511Characters) {
    const std::string strName(2000, 'N');
    Run({[&] {
            const std::string strText = Text(Dialog(), IDC_MESSAGE);
            // The fixed beginning takes 27 characters, so 511 - 27 = 484 of the 2000 N's remain,
            // and the closing quote and colon of the message are cut off.
            EXPECT_EQ(strText.size(), 511u);
            EXPECT_EQ(strText.substr(0, 27), "Cannot install files from '");
            sim::user::PressEscape();
        }},
        [&] {
            CFileException e(CFileException::generic);
            // FALSE is the answer to the Esc pressed in the step, so the cut text does not disturb
            // the result.
            EXPECT_FALSE(ReportErrorAsk(IDS_CANNOTINSTALL, &e, strName.c_str()));
        });
}

TEST_F(ErrorDialogTest, DetailsUseArialAndTheDescriptionTheButtonFace) {
    Run({[&] {
            const HWND hDlg = Dialog();
            HDC hScreen = GetDC(NULL);
            // Points become pixels at the screen's vertical resolution: at 96 dots per inch 8 * 96
            // / 72 = 10.67, which MulDiv rounds to 11. The minus sign asks for a character height
            // rather than a cell height.
            const int nHeight = -MulDiv(8, GetDeviceCaps(hScreen, LOGPIXELSY), 72);
            ReleaseDC(NULL, hScreen);
            for (int nID : {IDC_DESCRIPTION, IDC_ERRORINFO}) {
                const HFONT hFont =
                    reinterpret_cast<HFONT>(SendDlgItemMessageA(hDlg, nID, WM_GETFONT, 0, 0));
                LOGFONTA lf = {};
                // GetObjectA returns the number of bytes it stored, so equality means that the
                // whole structure was filled. A failure leaves this step only, not the test
                // function.
                ASSERT_EQ(GetObjectA(hFont, sizeof(lf), &lf), static_cast<int>(sizeof(lf))) << nID;
                EXPECT_STREQ(lf.lfFaceName, "Arial") << nID;
                EXPECT_EQ(lf.lfHeight, nHeight) << nID;
                EXPECT_EQ(lf.lfWidth, 0) << nID;
                // Weight 0 is FW_DONTCARE, not FW_NORMAL (400).
                EXPECT_EQ(lf.lfWeight, 0) << nID;
                // The three flags are combined so that the sum is 0 only if none of them is set.
                EXPECT_EQ(lf.lfItalic | lf.lfUnderline | lf.lfStrikeOut, 0) << nID;
                EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET) << nID;
            }
            for (int nID : {IDC_MESSAGE, IDC_ERRORNAME}) {
                const HFONT hFont =
                    reinterpret_cast<HFONT>(SendDlgItemMessageA(hDlg, nID, WM_GETFONT, 0, 0));
                LOGFONTA lf = {};
                GetObjectA(hFont, sizeof(lf), &lf);
                EXPECT_STRNE(lf.lfFaceName, "Arial") << nID;
            }

            // The description box asks for its colours: the button face, on a brush of
            // the dialog's own; other controls get the platform's answer.
            const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
            HDC hDC = CreateCompatibleDC(NULL);
            // An arbitrary colour is put into the context first, so that finding the button face
            // in it afterwards proves that the dialog set it while answering.
            SetBkColor(hDC, RGB(1, 2, 3));
            // The message is sent by hand with a memory context, in the way an edit control asks
            // its parent before painting; the answer is the brush handle.
            const HBRUSH hbrDescription = reinterpret_cast<HBRUSH>(
                SendMessageA(hDlg, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hDC),
                             reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDC_DESCRIPTION))));
            ASSERT_NE(hbrDescription, nullptr);
            EXPECT_EQ(GetBkColor(hDC), crFace);
            LOGBRUSH lb = {};
            ASSERT_EQ(GetObjectA(hbrDescription, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
            EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
            EXPECT_EQ(lb.lbColor, crFace);
            // The system's shared brush has the same colour, so only the handle can tell that the
            // dialog made its own.
            EXPECT_NE(hbrDescription, GetSysColorBrush(COLOR_BTNFACE));

            SetBkColor(hDC, RGB(1, 2, 3));
            const HBRUSH hbrMessage = reinterpret_cast<HBRUSH>(
                SendMessageA(hDlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC),
                             reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDC_MESSAGE))));
            EXPECT_NE(hbrMessage, hbrDescription);
            // A context from CreateCompatibleDC is deleted, whereas the one from GetDC above is
            // released.
            DeleteDC(hDC);
            sim::user::PressEnter();
        }},
        [] {
            CFileException e(CFileException::diskFull);
            ReportError(IDS_CANNOTCONTINUE, &e);
        });
}

// A template of our own: the fold button reads "Details" and has no ">>" to swap.
class CDetailsDialog : public CExpandDialog {
public:
    // The 500 has to match the id under which the test registers its template.
    CDetailsDialog() : CExpandDialog(500, NULL) {}
};

TEST_F(ErrorDialogTest, FoldButtonWithoutArrowsKeepsItsText) {
    afx_testing::DialogTemplate t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 120,
                                  "Details");
    // The first argument is the predefined window class of a dialog template item: 0x80 is a
    // button, 0x81 an edit control and 0x82 a static.
    t.Item(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 6, 50, 14, IDOK, "OK");
    t.Item(0x80, BS_PUSHBUTTON | WS_TABSTOP, 140, 24, 50, 14, IDC_MORE, "Details");
    // The marker's right edge, 190 + 10 = 200, is the template's full width and its bottom edge,
    // 40 + 10 = 50, lies above the edit control at 80. Folding in therefore takes away height only
    // and hides that control.
    t.Item(0x82, SS_BLACKFRAME, 190, 40, 10, 10, IDC_FOLDMARKER, "");
    t.Item(0x81, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 80, 100, 12, 1001, "");
    RegisterDialogs({{500, &t}});

    LONG cyFolded = 0;
    Run({
            [&] {
                const HWND hDlg = sim::user::ActiveDialog();
                ASSERT_NE(hDlg, nullptr);
                EXPECT_FALSE(sim::user::IsEnabled(GetDlgItem(hDlg, 1001)));
                RECT rect;
                GetWindowRect(hDlg, &rect);
                // Kept for the second step, which expects the unfolded window to be taller.
                cyFolded = rect.bottom - rect.top;
                std::string why;
                EXPECT_TRUE(sim::user::ClickControl(hDlg, IDC_MORE, &why)) << why;
            },
            [&] {
                const HWND hDlg = sim::user::ActiveDialog();
                EXPECT_EQ(sim::user::WindowText(GetDlgItem(hDlg, IDC_MORE)), "Details");
                EXPECT_TRUE(sim::user::IsEnabled(GetDlgItem(hDlg, 1001)));
                RECT rect;
                GetWindowRect(hDlg, &rect);
                EXPECT_GT(rect.bottom - rect.top, cyFolded);
                std::string why;
                EXPECT_TRUE(sim::user::ClickControl(hDlg, IDOK, &why)) << why;
            },
        },
        [] {
            CDetailsDialog dlg;
            EXPECT_EQ(dlg.DoModal(), IDOK);
            // The flag is read after DoModal() has returned: the fold state stays in the object
            // when the window is gone.
            EXPECT_TRUE(dlg.m_bExpanded);
        });
}

// Pictures of the dialog folded in and out, for a person to look at.
TEST_F(ErrorDialogTest, Snapshots) {
    const std::filesystem::path dir = UI_SNAPSHOT_DIR;
    // Creates missing parents as well, and is no error when the directory exists.
    std::filesystem::create_directories(dir);
    auto snap = [&](const char* name) {
        // Outstanding repaints are carried out first, so the picture shows the dialog's present
        // state and not the one before the fold click.
        sim::screen::PaintPending();
        const std::filesystem::path file = dir / name;
        sim::screen::WritePng(file);
        // Only the file's presence is checked; its contents are left to the person looking.
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    };
    Run({[&] {
             snap("error_folded.png");
             Click(Dialog(), IDC_MORE);
         },
         [&] {
             snap("error_unfolded.png");
             sim::user::PressEscape();
         }},
        [] {
            CFileException e(CFileException::fileNotFound);
            ReportErrorAsk(IDS_CANNOTINSTALL, &e, "VASPI32.DLL");
        });
}

} // namespace
