// The DDEML client calls on fresh machines: instances and their last error, string
// handles, conversations with Program Manager (running as the shell, started once with
// WinExec, ended), execute transactions, their parameter checks and the time-out.
#include "sim/kernel/ini.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/modules.h"
#include "sim/restart.h"
#include "sim/shell/progman.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using sim::Template;
using sim::testing::ScopedMachine;

// Drives the DDEML client functions against simulated machines and checks the handles they return,
// the last error they leave and their effect on Program Manager's groups. Tests set up a
// ScopedMachine first and then usually a Client, which registers this callback and ends its
// instance when it goes out of scope, before the machine does. Client::Connect opens a
// conversation, Client::Execute sends a command text over it and returns the error, and
// GroupsPicture loads the stored groups to show what really happened. The callback ignores its
// arguments and returns a constant, as no test looks at what it receives.
HDDEDATA CALLBACK IgnoreAll(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return reinterpret_cast<HDDEDATA>(1);
}

// One DDEML client instance for a test.
class Client {
public:
    // The id must be 0 at this point, which asks for a new instance; another value would mean an
    // existing one. A failure is reported with EXPECT because the fatal ASSERT macros cannot be
    // used in a constructor.
    Client() { EXPECT_EQ(DdeInitializeA(&id, IgnoreAll, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR); }
    ~Client() { DdeUninitialize(id); }

    // The string handles are needed only for the connect itself and are freed right after it,
    // while the conversation stays usable. An empty name gives a null handle, which DdeConnect
    // takes as "any".
    HCONV Connect(const char* service = "PROGMAN", const char* topic = "PROGMAN") {
        HSZ s = DdeCreateStringHandleA(id, service, CP_WINANSI);
        HSZ t = DdeCreateStringHandleA(id, topic, CP_WINANSI);
        HCONV conv = DdeConnect(id, s, t, nullptr);
        if (s)
            DdeFreeStringHandle(id, s);
        if (t)
            DdeFreeStringHandle(id, t);
        return conv;
    }
    // Executes a text with its terminating zero; returns the DDEML error (0 = done).
    UINT Execute(HCONV conv, const std::string& text, DWORD timeout = 1000) {
        // Reading the last error also resets it, so an error left by an earlier call cannot be
        // mistaken for this one's.
        DdeGetLastError(id);
        DWORD result = 0xdeadbeef;
        // The size counts the terminating zero, hence the + 1. An execute has no item, so that
        // handle is null.
        HDDEDATA h = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                          static_cast<DWORD>(text.size() + 1), conv, nullptr,
                                          CF_TEXT, XTYP_EXECUTE, timeout, &result);
        const UINT error = DdeGetLastError(id);
        // The two ways of reporting must agree: a handle comes back exactly when there is no
        // error.
        EXPECT_EQ(h != nullptr, error == DMLERR_NO_ERROR) << text;
        if (h) {
            EXPECT_EQ(result, static_cast<DWORD>(DDE_FACK)) << text;
        }
        return error;
    }

    DWORD id = 0;
};

// Each call loads the groups afresh, so it shows what was stored and not what a test sent. A group
// Tools with the items X and Y reads "Tools{X;Y;}".
std::string GroupsPicture() {
    std::string out;
    for (const auto& g : sim::progman::Load().groups) {
        out += g.name + "{";
        for (const auto& i : g.items)
            out += i.name + ";";
        out += "}";
    }
    return out;
}

TEST(DdeInstanceTest, InitializeAndLastError) {
    ScopedMachine machine(Template::Nt351);
    EXPECT_EQ(DdeInitializeA(nullptr, IgnoreAll, 0, 0), DMLERR_INVALIDPARAMETER);
    DWORD unknown = 12345;
    // A nonzero id names an instance to reinitialise, and no instance has this one.
    EXPECT_EQ(DdeInitializeA(&unknown, IgnoreAll, 0, 0), DMLERR_INVALIDPARAMETER);
    DWORD id = 0;
    ASSERT_EQ(DdeInitializeA(&id, IgnoreAll, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    EXPECT_NE(id, 0u);
    // A copy goes in, so that the comparison afterwards can show that the call left the id
    // unchanged.
    DWORD again = id;
    EXPECT_EQ(DdeInitializeA(&again, IgnoreAll, 0, 0), DMLERR_NO_ERROR); // reinitialised
    EXPECT_EQ(again, id);

    // A failure sets the last error; reading it clears it.
    EXPECT_EQ(DdeCreateStringHandleA(id, nullptr, CP_WINANSI), nullptr);
    EXPECT_EQ(DdeGetLastError(id), static_cast<UINT>(DMLERR_INVALIDPARAMETER));
    EXPECT_EQ(DdeGetLastError(id), static_cast<UINT>(DMLERR_NO_ERROR));

    EXPECT_TRUE(DdeUninitialize(id));
    // The instance is already gone, so both this call and the last-error query after it treat the
    // id as invalid.
    EXPECT_FALSE(DdeUninitialize(id));
    EXPECT_EQ(DdeGetLastError(id), static_cast<UINT>(DMLERR_INVALIDPARAMETER));
}

TEST(DdeStringTest, StringHandles) {
    ScopedMachine machine(Template::Nt351);
    Client c;
    HSZ a = DdeCreateStringHandleA(c.id, "PROGMAN", CP_WINANSI);
    // The same handle comes back with a second reference, which the frees at the end count. Code
    // page 0 is accepted as well as CP_WINANSI.
    HSZ b = DdeCreateStringHandleA(c.id, "progman", 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << "letter case is ignored";
    EXPECT_EQ(DdeGetLastError(c.id), static_cast<UINT>(DMLERR_NO_ERROR));
    // An empty string has no handle, yet this is not an error, unlike the null pointer in the test
    // above.
    EXPECT_EQ(DdeCreateStringHandleA(c.id, "", CP_WINANSI), nullptr);
    EXPECT_EQ(DdeGetLastError(c.id), static_cast<UINT>(DMLERR_NO_ERROR));
    // 255 characters is the longest string accepted; 256 is refused.
    EXPECT_EQ(DdeCreateStringHandleA(c.id, std::string(256, 'x').c_str(), CP_WINANSI), nullptr);
    EXPECT_EQ(DdeGetLastError(c.id), static_cast<UINT>(DMLERR_INVALIDPARAMETER));
    EXPECT_NE(DdeCreateStringHandleA(c.id, std::string(255, 'x').c_str(), CP_WINANSI), nullptr);
    EXPECT_EQ(DdeCreateStringHandleA(c.id + 1000, "x", CP_WINANSI), nullptr);

    // Two references, two frees; the third fails.
    EXPECT_TRUE(DdeFreeStringHandle(c.id, a));
    EXPECT_TRUE(DdeFreeStringHandle(c.id, b));
    EXPECT_FALSE(DdeFreeStringHandle(c.id, a));
}

TEST(DdeConnectTest, ConversationsWithProgramManager) {
    struct Row {
        Template base;
        const char* service;
        const char* topic;
        bool connects;
    } rows[] = {
        {Template::Nt351, "PROGMAN", "PROGMAN", true},
        {Template::Nt351, "progman", "Progman", true},
        {Template::Nt351, "", "PROGMAN", true}, // any service with that topic
        {Template::Nt351, "PROGMAN", "", true},
        {Template::Nt351, "EXPLORER", "PROGMAN", false},
        {Template::Nt351, "PROGMAN", "Groups", false},
        {Template::Nt4, "PROGMAN", "PROGMAN", false}, // Program Manager does not run
        {Template::Win95, "PROGMAN", "PROGMAN", false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Each row gets its own machine and client, so no conversation or error carries over to
        // the next.
        ScopedMachine machine(r.base);
        Client c;
        HCONV conv = c.Connect(r.service, r.topic);
        EXPECT_EQ(conv != nullptr, r.connects) << "row " << i;
        // Client::Connect frees its string handles before this read, so the check also relies on
        // those frees leaving the connect's error in place.
        EXPECT_EQ(DdeGetLastError(c.id),
                  static_cast<UINT>(r.connects ? DMLERR_NO_ERROR : DMLERR_NO_CONV_ESTABLISHED))
            << "row " << i;
        if (conv) {
            EXPECT_TRUE(DdeDisconnect(conv)) << "row " << i;
            // The first call closed the conversation, so its handle is no longer valid.
            EXPECT_FALSE(DdeDisconnect(conv)) << "row " << i;
        }
    }
}

TEST(DdeConnectTest, ProgmanStartedOnceAnswersUntilItExitsOrTheMachineRestarts) {
    ScopedMachine machine(Template::Nt4);
    {
        // The block ends the first client's instance before the machine is reattached, so the
        // second client has to open a conversation of its own.
        Client c;
        EXPECT_EQ(c.Connect(), nullptr);
        // WinExec reports success with a value above 31; on this machine it is 33.
        EXPECT_EQ(WinExec("progman.exe", SW_SHOW), 33u);
        HCONV conv = c.Connect();
        ASSERT_NE(conv, nullptr);
        EXPECT_EQ(c.Execute(conv, "[CreateGroup(Tools)]"), static_cast<UINT>(DMLERR_NO_ERROR));
    }
    machine.Reattach(); // a later process finds it running
    {
        Client c;
        HCONV conv = c.Connect();
        ASSERT_NE(conv, nullptr);
        // Both commands stand in one string: the item is added first, then the program ends, and
        // the whole is still acknowledged.
        EXPECT_EQ(c.Execute(conv, "[AddItem(x.exe,X)][ExitProgman(1)]"),
                  static_cast<UINT>(DMLERR_NO_ERROR));
        // It has ended: the conversation is gone and no new one opens.
        EXPECT_EQ(c.Execute(conv, "[AddItem(y.exe,Y)]"), static_cast<UINT>(DMLERR_SERVER_DIED));
        EXPECT_EQ(c.Connect(), nullptr);
    }
    // X is there, so the exit did not undo the command before it; Y is not, because it was sent to
    // a program that had ended.
    EXPECT_EQ(GroupsPicture(), "Tools{X;}");

    // A start where the program file is missing starts nothing.
    ASSERT_TRUE(DeleteFileA("C:\\WINNT\\system32\\progman.exe"));
    // ERROR_FILE_NOT_FOUND is 2, below the 32 from which WinExec values mean success.
    EXPECT_EQ(WinExec("progman.exe", SW_SHOW), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    Client c;
    EXPECT_EQ(c.Connect(), nullptr);

    // The groups outlive a restart, which forgets that the program ended.
    EXPECT_EQ(sim::ProgramRunState(sim::kProgmanProgram), "exited");
    sim::Restart(machine.dir());
    machine.Reattach();
    EXPECT_EQ(sim::ProgramRunState(sim::kProgmanProgram), "");
    EXPECT_EQ(GroupsPicture(), "Tools{X;}");
}

TEST(DdeTransactionTest, ParameterChecks) {
    ScopedMachine machine(Template::Nt351);
    Client c;
    HCONV conv = c.Connect();
    ASSERT_NE(conv, nullptr);
    // A writable array, as the transaction takes a non-const pointer. Its sizeof is 17: 16
    // characters and the terminating zero.
    char text[] = "[CreateGroup(G)]";
    LPBYTE data = reinterpret_cast<LPBYTE>(text);
    HSZ item = DdeCreateStringHandleA(c.id, "Groups", CP_WINANSI);
    struct Row {
        const char* what;
        LPBYTE data;
        DWORD size;
        HCONV conv;
        HSZ item;
        UINT type;
        DWORD timeout;
        UINT error; // 0: done
        // Tells a call refused for its parameters, which leaves the result alone, from one the
        // server answered. The last row passes only "[Crea": the server gets it and refuses it, so
        // the result is written although the call fails.
        bool resultWritten;
    } rows[] = {
        {"execute", data, sizeof text, conv, nullptr, XTYP_EXECUTE, 1000, DMLERR_NO_ERROR, true},
        {"no data", nullptr, 0, conv, nullptr, XTYP_EXECUTE, 1000, DMLERR_MEMORY_ERROR, false},
        {"no data, -1 size", nullptr, static_cast<DWORD>(-1), conv, nullptr, XTYP_EXECUTE, 1000,
         DMLERR_INVALIDPARAMETER, false},
        {"asynchronous", data, sizeof text, conv, nullptr, XTYP_EXECUTE, TIMEOUT_ASYNC,
         DMLERR_INVALIDPARAMETER, false},
        {"not a transaction", data, sizeof text, conv, item, XTYP_CONNECT, 1000,
         DMLERR_INVALIDPARAMETER, false},
        {"advise request", nullptr, 0, conv, item, XTYP_ADVREQ, 1000, DMLERR_INVALIDPARAMETER,
         false},
        {"request without item", nullptr, 0, conv, nullptr, XTYP_REQUEST, 1000,
         DMLERR_INVALIDPARAMETER, false},
        {"text cut by its size", data, 5, conv, nullptr, XTYP_EXECUTE, 1000, DMLERR_NOTPROCESSED,
         true},
    };
    // The rows share one conversation. The last one still reaches the server, which shows that the
    // refused calls before it did not close the conversation.
    for (const Row& r : rows) {
        DdeGetLastError(c.id);
        DWORD result = 0xdeadbeef;
        HDDEDATA h = DdeClientTransaction(r.data, r.size, r.conv, r.item, CF_TEXT, r.type,
                                          r.timeout, &result);
        EXPECT_EQ(h != nullptr, r.error == DMLERR_NO_ERROR) << r.what;
        EXPECT_EQ(DdeGetLastError(c.id), r.error) << r.what;
        // The marker value stands for "not touched"; the call has to overwrite it only where the
        // row says so.
        EXPECT_EQ(result != 0xdeadbeef, r.resultWritten) << r.what;
    }
    // No conversation: nothing happens.
    DWORD result = 0xdeadbeef;
    EXPECT_EQ(DdeClientTransaction(data, sizeof text, nullptr, nullptr, CF_TEXT, XTYP_EXECUTE, 1000,
                                   &result),
              nullptr);
    EXPECT_EQ(result, 0xdeadbeefu);
    // Of all the calls above only the first row took effect.
    EXPECT_EQ(GroupsPicture(), "G{}");
}

TEST(DdeTransactionTest, RefusedCommandsAndTheJournal) {
    ScopedMachine machine(Template::Nt351);
    Client c;
    HCONV conv = c.Connect();
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(c.Execute(conv, "[CreateGroup (\"WnAspi32 PM Group\")]"),
              static_cast<UINT>(DMLERR_NO_ERROR));
    EXPECT_EQ(c.Execute(conv, "[DeleteItem (Nothing)]"), static_cast<UINT>(DMLERR_NOTPROCESSED));
    const auto journal = sim::ReadJournal();
    // Fatal, because the lines below read the last two entries and need them to exist.
    ASSERT_GE(journal.size(), 2u);
    const auto& last = journal.back();
    EXPECT_EQ(last.kind, "dde-execute");
    // A refused command is recorded too, with its text as sent and the outcome as the last field.
    EXPECT_EQ(last.fields,
              (std::vector<std::string>{"PROGMAN", "[DeleteItem (Nothing)]", "not-processed"}));
    // The entry before it belongs to the accepted CreateGroup.
    EXPECT_EQ(journal[journal.size() - 2].fields.back(), "ack");
}

TEST(DdeTransactionTest, UnacknowledgedExecuteTimesOut) {
    ScopedMachine machine(Template::Nt351);
    sim::IniFile ini;
    ASSERT_TRUE(ini.Load(machine.dir() / "machine.ini"));
    // The setting has to be saved and the machine reattached before the client connects, so that
    // the conversation runs under it.
    ini.Set("programs", "ProgmanExecute", "never");
    ASSERT_TRUE(ini.Save(machine.dir() / "machine.ini"));
    machine.Reattach();

    Client c;
    HCONV conv = c.Connect();
    ASSERT_NE(conv, nullptr) << "the conversation opens; only the execute is not answered";
    const DWORD before = GetTickCount();
    EXPECT_EQ(c.Execute(conv, "[CreateGroup(G)]", 1000), static_cast<UINT>(DMLERR_EXECACKTIMEOUT));
    // The unsigned difference stays right if the tick count wraps: from 0xFFFFFF00 to 0x2E8 is
    // 1000. Only a lower bound is checked, since a slow run may take longer.
    EXPECT_GE(GetTickCount() - before, 1000u);
    // The command was not merely left without an answer; it was not carried out either.
    EXPECT_EQ(GroupsPicture(), "");
}

} // namespace
