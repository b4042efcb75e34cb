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

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr WORD kProbeDialog = 100;

// A classic DLGTEMPLATE in its binary form.
class DialogTemplate {
public:
    DialogTemplate(DWORD style, short x, short y, short cx, short cy, const char* title) {
        Dword(style | DS_SETFONT);
        Dword(0);
        countAt_ = bytes_.size();
        Word(0);
        for (short v : {x, y, cx, cy})
            Word(static_cast<WORD>(v));
        Word(0); // no menu
        Word(0); // the dialog class
        Text(title);
        Word(8);
        Text("MS Sans Serif");
    }
    DialogTemplate& Item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id,
                         const char* title) {
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (short v : {x, y, cx, cy})
            Word(static_cast<WORD>(v));
        Word(id);
        Word(0xFFFF);
        Word(atom);
        Text(title);
        Word(0); // no creation data
        bytes_[countAt_] = static_cast<std::uint8_t>(++count_);
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const { return bytes_; }

private:
    void Word(WORD w) {
        bytes_.push_back(static_cast<std::uint8_t>(w));
        bytes_.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    void Dword(DWORD d) {
        Word(static_cast<WORD>(d));
        Word(static_cast<WORD>(d >> 16));
    }
    void Text(const char* s) {
        for (; *s; ++s)
            Word(static_cast<std::uint8_t>(*s));
        Word(0);
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t countAt_ = 0;
    int count_ = 0;
};

std::vector<std::uint8_t> ProbeDialog() {
    constexpr WORD kButton = 0x0080, kStatic = 0x0082;
    return DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 40, 40,
                          160, 60, "Probe")
        .Item(kStatic, SS_LEFT, 10, 10, 140, 10, 1000, "Ready to go on?")
        .Item(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 36, 50, 14, IDOK, "OK")
        .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 90, 36, 50, 14, IDCANCEL, "Cancel")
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
