// A fresh machine with an empty installation model and a setup information file to
// read into it.
#pragma once

#include "setupinfo/setupinfo.h"

#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <filesystem>
#include <string>
#include <vector>

namespace wnsetup::testing {

class ModelTest : public sim::testing::MachineTest {
protected:
    static constexpr const char* kSetupInfo = "A:\\SETUP.INI";
    static constexpr const char* kRecord = "C:\\WINNT\\myapp.log";

    ModelTest() { Reset(); }

    // The model as the application object holds it after start-up.
    void Reset() {
        destinations_.DeleteAll();
        CDestinationMap fresh;
        POSITION pos = fresh.GetStartPosition();
        while (pos != NULL) {
            WORD wId = 0;
            CObject* pObject = NULL;
            fresh.GetNextAssoc(pos, wId, pObject);
            const CDestination* p = static_cast<CDestination*>(pObject);
            destinations_.FindOrAdd(static_cast<short>(wId))->m_path = p->m_path;
        }
        groups_.DeleteAll();
        programItems_.DeleteAll();
        items_.DeleteAll();
        diskettes_.DeleteAll();
    }

    void WriteSetupInfo(const std::string& text) {
        sim::testing::WriteHostFile(machine_.HostPath(kSetupInfo), text);
    }
    void RemoveSetupInfo() { std::filesystem::remove(machine_.HostPath(kSetupInfo)); }
    std::string ReadRecord() { return sim::testing::ReadHostFile(machine_.HostPath(kRecord)); }

    CSetupModel Model() {
        return CSetupModel{&destinations_, &groups_, &programItems_, &items_, &diskettes_, NULL};
    }
    void Read(const char* file = kSetupInfo) {
        ReadSetupInformation(Model(), CPathName(file), s_pnPumpCalls != NULL ? &Pump : NULL);
    }

    // Counts the calls of the reading step's message pump into *pnCalls.
    static void PumpCounter(int* pnCalls) { s_pnPumpCalls = pnCalls; }

    std::vector<std::string> ItemNames() const {
        std::vector<std::string> names;
        for (POSITION pos = items_.GetHeadPosition(); pos != NULL;)
            names.push_back((LPCTSTR) static_cast<CInstallItem*>(items_.GetNext(pos))->m_strName);
        return names;
    }
    const CInstallItem* FindItem(const char* name) const {
        for (POSITION pos = items_.GetHeadPosition(); pos != NULL;) {
            const CInstallItem* p = static_cast<CInstallItem*>(items_.GetNext(pos));
            if (p->m_strName == name)
                return p;
        }
        return NULL;
    }

    void TearDown() override { s_pnPumpCalls = NULL; }

    CDestinationMap destinations_;
    CGroupMap groups_;
    CProgramItemMap programItems_;
    CInstallItemList items_;
    CDisketteArray diskettes_;

private:
    static void Pump() { ++*s_pnPumpCalls; }
    static inline int* s_pnPumpCalls = NULL;
};

} // namespace wnsetup::testing
