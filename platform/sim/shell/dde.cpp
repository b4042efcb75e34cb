// The DDE Management Library, client side, with Program Manager as the one server.
//
// Instances, string handles and conversations belong to the process; Program Manager's
// answers are carried out at once, in the call, since the machine runs nothing else.
// String handles are shared by all instances, as DDEML's global atoms are: letter case is
// ignored, each handle counts its references.
#include "progman.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/sync.h"
#include "win32/win32.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Instance {
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
    UINT lastError = DMLERR_NO_ERROR;
};

struct Conversation {
    DWORD instance = 0;
};

struct StringAtom {
    std::string text;
    int references = 0;
};

struct DdeState {
    std::map<DWORD, Instance> instances;
    DWORD nextInstance = 1;
    std::map<std::uintptr_t, Conversation> conversations;
    std::uintptr_t nextConversation = 0x100;
    std::map<std::uintptr_t, StringAtom> strings;
    std::uintptr_t nextString = 0xC000; // where the global atoms begin
};

DdeState& State() {
    static DdeState state;
    return state;
}

Instance* FindInstance(DWORD id) {
    auto it = State().instances.find(id);
    return it == State().instances.end() ? nullptr : &it->second;
}

UINT SetError(Instance& instance, UINT error) {
    instance.lastError = error;
    return error;
}

const StringAtom* FindString(HSZ hsz) {
    auto it = State().strings.find(reinterpret_cast<std::uintptr_t>(hsz));
    return it == State().strings.end() ? nullptr : &it->second;
}

Conversation* FindConversation(HCONV hConv) {
    auto it = State().conversations.find(reinterpret_cast<std::uintptr_t>(hConv));
    return it == State().conversations.end() ? nullptr : &it->second;
}

// The text of a string handle: "" for the null handle (a wildcard in DdeConnect).
bool StringText(HSZ hsz, std::string& text) {
    if (!hsz) {
        text.clear();
        return true;
    }
    const StringAtom* atom = FindString(hsz);
    if (!atom)
        return false;
    text = atom->text;
    return true;
}

bool IsTransactionType(UINT type) {
    switch (type) {
    case XTYP_ADVSTART:
    case XTYP_ADVSTART | XTYPF_NODATA:
    case XTYP_ADVSTART | XTYPF_ACKREQ:
    case XTYP_ADVSTART | XTYPF_NODATA | XTYPF_ACKREQ:
    case XTYP_ADVSTOP:
    case XTYP_EXECUTE:
    case XTYP_POKE:
    case XTYP_REQUEST:
        return true;
    default:
        return false;
    }
}

void Unsupported(const char* what) {
    std::fprintf(stderr, "simulated machine: DDE: %s is not supported\n", what);
}

} // namespace

extern "C" {

// Only client instances are made (the machine's one server is Program Manager); the
// callback is kept but never called, since no transaction is asynchronous and no
// notification is sent to a client.
UINT WINAPI DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes) {
    if (!pidInst || ulRes != 0)
        return DMLERR_INVALIDPARAMETER;
    if (afCmd & APPCLASS_MONITOR) {
        Unsupported("a monitor instance (APPCLASS_MONITOR)");
        return DMLERR_DLL_USAGE;
    }
    if (*pidInst != 0) {
        // Reinitialising an instance changes its flags and callback.
        Instance* instance = FindInstance(*pidInst);
        if (!instance)
            return DMLERR_INVALIDPARAMETER;
        instance->callback = pfnCallback;
        instance->flags = afCmd;
        return DMLERR_NO_ERROR;
    }
    DdeState& s = State();
    const DWORD id = s.nextInstance++;
    s.instances[id] = Instance{pfnCallback, afCmd, DMLERR_NO_ERROR};
    *pidInst = id;
    return DMLERR_NO_ERROR;
}

// Ends the instance's conversations and the instance. String handles stay while other
// references hold them.
BOOL WINAPI DdeUninitialize(DWORD idInst) {
    DdeState& s = State();
    if (!s.instances.erase(idInst))
        return FALSE;
    for (auto it = s.conversations.begin(); it != s.conversations.end();) {
        if (it->second.instance == idInst)
            it = s.conversations.erase(it);
        else
            ++it;
    }
    return TRUE;
}

// Returns the instance's last error and clears it, as DDEML does.
UINT WINAPI DdeGetLastError(DWORD idInst) {
    Instance* instance = FindInstance(idInst);
    if (!instance)
        return DMLERR_INVALIDPARAMETER;
    const UINT error = instance->lastError;
    instance->lastError = DMLERR_NO_ERROR;
    return error;
}

// An empty text gives the null string handle without an error, as an atom cannot be
// empty; a text longer than an atom (255 characters) is refused.
HSZ WINAPI DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage) {
    Instance* instance = FindInstance(idInst);
    if (!instance)
        return nullptr;
    if (iCodePage != 0 && iCodePage != CP_WINANSI) {
        if (iCodePage == CP_WINUNICODE)
            Unsupported("DdeCreateStringHandleA with CP_WINUNICODE");
        SetError(*instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    if (!psz || std::strlen(psz) > 255) {
        SetError(*instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    if (!*psz)
        return nullptr;
    DdeState& s = State();
    for (auto& [key, atom] : s.strings) {
        if (sim::charset::EqualNoCase(atom.text, psz)) {
            ++atom.references;
            return reinterpret_cast<HSZ>(key);
        }
    }
    const std::uintptr_t key = s.nextString++;
    s.strings[key] = StringAtom{psz, 1};
    return reinterpret_cast<HSZ>(key);
}

BOOL WINAPI DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    Instance* instance = FindInstance(idInst);
    if (!instance)
        return FALSE;
    auto it = State().strings.find(reinterpret_cast<std::uintptr_t>(hsz));
    if (it == State().strings.end()) {
        SetError(*instance, DMLERR_INVALIDPARAMETER);
        return FALSE;
    }
    if (--it->second.references == 0)
        State().strings.erase(it);
    return TRUE;
}

// Program Manager takes conversations on service and topic "PROGMAN" while it runs; a
// null handle for either is a wildcard. The context is not looked at.
HCONV WINAPI DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC) {
    (void)pCC;
    Instance* instance = FindInstance(idInst);
    if (!instance)
        return nullptr;
    std::string service;
    std::string topic;
    if (!StringText(hszService, service) || !StringText(hszTopic, topic)) {
        SetError(*instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    const bool progman =
        (service.empty() || sim::charset::EqualNoCase(service, sim::progman::kService)) &&
        (topic.empty() || sim::charset::EqualNoCase(topic, sim::progman::kTopic));
    if (!progman || !sim::progman::IsRunning()) {
        SetError(*instance, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    DdeState& s = State();
    const std::uintptr_t key = s.nextConversation++;
    s.conversations[key] = Conversation{idInst};
    return reinterpret_cast<HCONV>(key);
}

BOOL WINAPI DdeDisconnect(HCONV hConv) {
    return State().conversations.erase(reinterpret_cast<std::uintptr_t>(hConv)) ? TRUE : FALSE;
}

// Synchronous execute transactions only; Program Manager answers none of the data
// transactions here (they fail loudly with DMLERR_NOTPROCESSED). Program Manager
// acknowledges a command string it carried out whole (the result TRUE, DDE_FACK) and
// refuses one it did not (DMLERR_NOTPROCESSED); one it does not acknowledge within the
// time-out fails with DMLERR_EXECACKTIMEOUT and moves the clock on by the time-out.
HDDEDATA WINAPI DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem,
                                     UINT wFmt, UINT wType, DWORD dwTimeout, LPDWORD pdwResult) {
    (void)wFmt;
    const Conversation* conversation = FindConversation(hConv);
    if (!conversation)
        return nullptr;
    Instance* instance = FindInstance(conversation->instance);
    if (!instance)
        return nullptr;
    if (!IsTransactionType(wType)) {
        SetError(*instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    if (wType != XTYP_EXECUTE) {
        std::string item;
        if (!hszItem || !StringText(hszItem, item)) {
            SetError(*instance, DMLERR_INVALIDPARAMETER);
            return nullptr;
        }
        Unsupported("a transaction other than XTYP_EXECUTE with Program Manager");
        SetError(*instance, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    if (cbData == static_cast<DWORD>(-1)) {
        // A data handle: none is ever made by this library.
        SetError(*instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    if (!pData) {
        SetError(*instance, DMLERR_MEMORY_ERROR);
        return nullptr;
    }
    if (dwTimeout == TIMEOUT_ASYNC) {
        Unsupported("an asynchronous transaction (TIMEOUT_ASYNC)");
        SetError(*instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    // The command text ends at its terminating zero or at the end of the data.
    const char* text = reinterpret_cast<const char*>(pData);
    const std::size_t length = strnlen(text, cbData);
    const std::string command(text, length);

    if (!sim::progman::IsRunning()) {
        // Program Manager ended since the conversation began.
        State().conversations.erase(reinterpret_cast<std::uintptr_t>(hConv));
        sim::Journal("dde-execute", sim::progman::kService, command, "server-died");
        SetError(*instance, DMLERR_SERVER_DIED);
        return nullptr;
    }
    if (!sim::progman::AcknowledgesExecute()) {
        sim::PassTimeOut(dwTimeout);
        sim::Journal("dde-execute", sim::progman::kService, command, "timeout");
        SetError(*instance, DMLERR_EXECACKTIMEOUT);
        return nullptr;
    }
    sim::progman::Groups groups = sim::progman::Load();
    bool exitRequested = false;
    const bool done = sim::progman::Execute(groups, command, exitRequested);
    if (!sim::progman::Save(groups))
        std::fprintf(stderr, "simulated machine: %s cannot be written\n",
                     sim::progman::StoreFile().string().c_str());
    if (exitRequested)
        sim::progman::Exit();
    sim::Journal("dde-execute", sim::progman::kService, command, done ? "ack" : "not-processed");
    if (pdwResult)
        *pdwResult = done ? DDE_FACK : DDE_FNOTPROCESSED;
    if (!done) {
        SetError(*instance, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    return reinterpret_cast<HDDEDATA>(TRUE);
}

// No data handle is ever made here (execute results are TRUE, not data): every handle is
// refused.
BOOL WINAPI DdeFreeDataHandle(HDDEDATA hData) {
    (void)hData;
    return FALSE;
}

} // extern "C"
