// A program as wnsetup is one: an application object, resources registered by
// RegisterSetupResources, started by sim_main's main. Its InitInstance writes what it
// was given to C:\PROBE.TXT and ends; ExitInstance's result is the exit code.
#include "afx/afxwin.h"
#include "sim/resources.h"

#include <string>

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
                             sim::ResourceId::Number(AFX_IDS_APP_TITLE / 16 + 1), 0x0409, data}});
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
        return FALSE;
    }
    int ExitInstance() override { return m_nExit; }
    int m_nExit = 7;
};

CProbeApp theApp;
