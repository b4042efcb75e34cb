// The fixture of the end-to-end tests: wnsetup run as a process on a fresh simulated
// machine (the test lets go of the machine meanwhile, as another process would), and
// what the run left read back from the journal, the files, the registry and the record.
#pragma once

#include "sim/kernel/ini.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/sim.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wnsetup::e2e {

using sim::testing::ProgramResult;

// The exit codes a deployment script reads.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1; // failed or cancelled
inline constexpr int kDoneRestartNeeded = 3010;

// A supported SCSI host adapter, as machine.ini's [pci] lists the devices present.
inline constexpr const char* kSupportedController = "1d4a:0310";

class WnsetupTest : public sim::testing::MachineTest {
public:
    // Runs wnsetup on the machine (the test lets go of it meanwhile, as another process
    // would) and attaches again to read the results.
    ProgramResult Run(const std::string& switches, const std::string& script = "",
                      const std::string& options = "") {
        sim::Detach();
        std::string args = "--machine '" + machine_.dir().string() + "'";
        if (!script.empty())
            args += " --robot '" + std::string(WNSETUP_E2E_SCRIPTS) + "/" + script + "'";
        if (!options.empty())
            args += " " + options;
        // One quoted word: sim_main joins its words with spaces anyway, and the shell must
        // leave the backslashes alone.
        args += " -- '" + switches + "'";
        ProgramResult result = sim::testing::RunBuiltProgram("wnsetup", args);
        machine_.Reattach();
        journal_ = sim::ReadJournal();
        // The run's own exit code, whole, as the program returned it; the journal's other
        // events are the run's.
        exitCode_.reset();
        if (!journal_.empty() && journal_.back().kind == "exit") {
            exitCode_ = std::stoi(journal_.back().fields.at(0));
            journal_.pop_back();
        }
        return result;
    }

    void WriteFile(const std::string& windowsPath, const std::string& text) {
        sim::testing::WriteHostFile(machine_.HostPath(windowsPath), text);
    }

    // The template ids of the dialogs shown from journal event nFrom on, in order; the
    // button bar (129) is part of its page and left out.
    std::vector<int> Dialogs(size_t nFrom = 0) const {
        std::vector<int> ids;
        for (size_t i = nFrom; i < journal_.size(); i++) {
            const sim::JournalEntry& e = journal_[i];
            if (e.kind == "dialog" && !e.fields.empty() && e.fields[0] != "129")
                ids.push_back(std::stoi(e.fields[0]));
        }
        return ids;
    }
    std::vector<sim::JournalEntry> Events(const std::string& kind) const {
        std::vector<sim::JournalEntry> events;
        for (const sim::JournalEntry& e : journal_)
            if (e.kind == kind)
                events.push_back(e);
        return events;
    }
    // The one status report of the run: its message and success flag.
    void ExpectStatusReport(const char* message, const char* success) const {
        const std::vector<sim::JournalEntry> reports = Events("status-mif");
        ASSERT_EQ(reports.size(), 1u);
        const std::vector<std::string>& f = reports[0].fields;
        ASSERT_GE(f.size(), 8u);
        EXPECT_EQ(f[0], "");         // the file title of the (empty) application file name
        EXPECT_EQ(f[1], "");         // manufacturer
        EXPECT_EQ(f[2], "WnAspi32"); // product
        EXPECT_EQ(f[3], "1.5");
        EXPECT_EQ(f[4], "ENU");
        EXPECT_EQ(f[5], "<null>"); // serial number
        EXPECT_EQ(f[6], message);
        EXPECT_EQ(f[7], success);
    }
    std::string Describe(const ProgramResult& result) const {
        std::string text = result.output + "\njournal:\n";
        for (const sim::JournalEntry& e : journal_) {
            text += e.kind;
            for (const std::string& f : e.fields)
                text += " | " + f;
            text += "\n";
        }
        return text;
    }

    // ---- The machine before the run -------------------------------------------------

    // Makes the machine anew from a template (with a standard ASPI layer when asked).
    void NewMachine(sim::Template base, bool withAspi = false) {
        sim::Detach();
        sim::CreateOptions create;
        create.base = base;
        create.force = true;
        create.withAspi = withAspi;
        sim::CreateMachine(machine_.dir(), create);
        machine_.Reattach();
        journal_.clear();
    }
    // The demo distribution beside the setup program (A:\SETUP.INI and its files), laid
    // out by mkdist as a person would.
    void LayDistribution() {
        sim::Detach();
        const ProgramResult result =
            sim::testing::RunBuiltProgram("mkdist", "--machine '" + machine_.dir().string() + "'");
        machine_.Reattach();
        ASSERT_EQ(result.status, 0) << result.output;
    }
    // Puts a supported host adapter into the machine.
    void AddController() {
        sim::testing::EditMachineIni(
            machine_, [](sim::IniFile& ini) { ini.Set("pci", "devices", kSupportedController); });
    }
    void RemoveFile(const std::string& windowsPath) {
        std::filesystem::remove(machine_.HostPath(windowsPath));
    }

    // ---- What the run left --------------------------------------------------------------

    static bool Exists(const std::string& windowsPath) {
        return ::GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // The most significant half of a file's version ("2.2" is 0x00020002), or none.
    static std::optional<DWORD> VersionMS(const std::string& windowsPath) {
        DWORD dwHandle = 0;
        const DWORD dwSize = ::GetFileVersionInfoSizeA(windowsPath.c_str(), &dwHandle);
        if (dwSize == 0)
            return std::nullopt;
        std::vector<BYTE> block(dwSize);
        if (!::GetFileVersionInfoA(windowsPath.c_str(), 0, dwSize, block.data()))
            return std::nullopt;
        VS_FIXEDFILEINFO* pInfo = NULL;
        UINT uLength = 0;
        if (!::VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&pInfo), &uLength))
            return std::nullopt;
        return pInfo->dwFileVersionMS;
    }
    // A service's state: "missing", "stopped" or "running", with its start type.
    static std::string ServiceState(const char* name, DWORD* pdwStart = NULL) {
        SC_HANDLE hManager = ::OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
        if (hManager == NULL)
            return "no manager";
        SC_HANDLE hService = ::OpenServiceA(hManager, name, SERVICE_ALL_ACCESS);
        std::string state = "missing";
        if (hService != NULL) {
            SERVICE_STATUS status = {};
            ::QueryServiceStatus(hService, &status);
            state = status.dwCurrentState == SERVICE_RUNNING ? "running" : "stopped";
            ::CloseServiceHandle(hService);
        }
        ::CloseServiceHandle(hManager);
        if (pdwStart != NULL) {
            HKEY hKey = NULL;
            const std::string key = std::string("SYSTEM\\CurrentControlSet\\Services\\") + name;
            DWORD dwSize = sizeof(DWORD);
            if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hKey) == 0) {
                ::RegQueryValueExA(hKey, "Start", NULL, NULL, reinterpret_cast<LPBYTE>(pdwStart),
                                   &dwSize);
                ::RegCloseKey(hKey);
            }
        }
        return state;
    }
    // A service that starts with the system and runs.
    static void ExpectRunningAutomatic(const char* name) {
        DWORD dwStart = 0;
        EXPECT_EQ(ServiceState(name, &dwStart), "running") << name;
        EXPECT_EQ(dwStart, static_cast<DWORD>(SERVICE_AUTO_START)) << name;
    }
    // The texts of the message boxes shown.
    std::vector<std::string> MessageBoxTexts() const {
        std::vector<std::string> texts;
        for (const sim::JournalEntry& e : Events("msgbox"))
            texts.push_back(e.fields.size() > 1 ? e.fields[1] : "");
        return texts;
    }
    // The event log's texts, in file order.
    static std::vector<std::string> LoggedEvents(const char* logPath) {
        std::vector<std::string> texts;
        char szKeys[8192] = "";
        ::GetPrivateProfileStringA("Events", NULL, "", szKeys, sizeof szKeys, logPath);
        for (const char* p = szKeys; *p != '\0'; p += strlen(p) + 1) {
            char szText[512] = "";
            ::GetPrivateProfileStringA("Events", p, "", szText, sizeof szText, logPath);
            texts.push_back(szText);
        }
        return texts;
    }

    std::vector<sim::JournalEntry> journal_;
    std::optional<int> exitCode_; // none when the program did not return (the session ended)
};

} // namespace wnsetup::e2e
