// A program as wnsetup is one: an application object, resources registered by
// RegisterSetupResources, started by sim_main's main. Its InitInstance writes what it
// was given to C:\PROBE.TXT and ends; ExitInstance's result is the exit code.
//
// With /WAIT it asks a message box (yes or no) first; with /DIALOG it shows dialog 100,
// "Probe" (a text, OK and Cancel), writes the OK button's place on the screen to
// C:\PROBE-OK.TXT ("left top right bottom") when the dialog starts, and ends with exit
// code 20 + the dialog's result (21 for OK, 22 for Cancel).
#include "afx/afxwin.h"
#include "sim/resources.h"
#include "sim/testing/dialog_template.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr WORD kProbeDialog = 100;

std::vector<std::uint8_t> ProbeDialog() {
    using sim::testing::kButtonAtom;
    using sim::testing::kStaticAtom;
    return sim::testing::TemplateBuilder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                             WS_VISIBLE | DS_SETFONT,
                                         40, 40, 160, 60, "Probe")
        .Item(kStaticAtom, WS_VISIBLE | SS_LEFT, 10, 10, 140, 10, 1000, "Ready to go on?")
        .Item(kButtonAtom, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 36, 50, 14, IDOK, "OK")
        .Item(kButtonAtom, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 90, 36, 50, 14, IDCANCEL,
              "Cancel")
        .Bytes();
}

INT_PTR CALLBACK ProbeDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        RECT r;
        ::GetWindowRect(::GetDlgItem(hDlg, IDOK), &r);
        CString place;
        place.Format("%ld %ld %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
                     static_cast<long>(r.right), static_cast<long>(r.bottom));
        CFile file("C:\\PROBE-OK.TXT", CFile::modeCreate | CFile::modeWrite);
        file.Write(static_cast<LPCTSTR>(place), static_cast<UINT>(place.GetLength()));
        file.Close();
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// What the resource compiler's output defines for a real program.
void RegisterSetupResources() {
    const std::string text = "Probe Title";
    std::vector<std::uint8_t> block(2 * 16, 0); // 16 strings, the first is id 0xE000
    std::vector<std::uint8_t> data;
    data.push_back(static_cast<std::uint8_t>(text.size()));
    data.push_back(0);
    for (char c : text) {
        data.push_back(static_cast<std::uint8_t>(c));
        data.push_back(0);
    }
    data.insert(data.end(), 2 * 15, 0);
    sim::RegisterResources({{sim::ResourceId::Number(6),
                             sim::ResourceId::Number(AFX_IDS_APP_TITLE / 16 + 1), 0x0409, data},
                            {sim::ResourceId::Number(5), sim::ResourceId::Number(kProbeDialog),
                             0x0409, ProbeDialog()}});
}

class CProbeApp : public CWinApp {
public:
    BOOL InitInstance() override {
        char szModule[MAX_PATH] = "", szDir[MAX_PATH] = "";
        ::GetModuleFileNameA(NULL, szModule, MAX_PATH);
        ::GetCurrentDirectoryA(MAX_PATH, szDir);
        CString text;
        text.Format("cmdline=[%s]\nmodule=%s\ncwd=%s\ntitle=%s\nshow=%d\n", m_lpCmdLine, szModule,
                    szDir, m_pszAppName, m_nCmdShow);
        CFile file("C:\\PROBE.TXT", CFile::modeCreate | CFile::modeWrite);
        file.Write(static_cast<LPCTSTR>(text), static_cast<UINT>(text.GetLength()));
        file.Close();
        if (std::string(m_lpCmdLine).find("/WAIT") != std::string::npos) {
            // Waits for a message box's answer, for the robot to give.
            m_nExit = AfxMessageBox("Go on?", MB_YESNO);
        }
        if (std::string(m_lpCmdLine).find("/DIALOG") != std::string::npos) {
            m_nExit = 20 + static_cast<int>(::DialogBoxParamA(::GetModuleHandleA(NULL),
                                                              MAKEINTRESOURCEA(kProbeDialog), NULL,
                                                              ProbeDialogProc, 0));
        }
        return FALSE;
    }
    int ExitInstance() override { return m_nExit; }
    int m_nExit = 7;
};

CProbeApp theApp;
