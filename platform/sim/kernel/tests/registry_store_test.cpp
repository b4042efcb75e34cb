// registry.reg's REGEDIT4 form, and the path interface other modules use.
#include "sim/kernel/registry_store.h"
#include "sim/testing/machine_fixture.h"

#include <string>

namespace sim::registry {
namespace {

using namespace std::string_literals;

std::vector<BYTE> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(RegistryText, EachKindOfValue) {
    Store store;
    Key& key = store.Create(*ParseKeyPath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"));
    key.SetValue("", REG_SZ, SzData("default"));
    key.SetValue("Path", REG_SZ, SzData("C:\\A \"B\""));
    key.SetValue("Count", REG_DWORD, DwordData(10));
    key.SetValue("Bytes", REG_BINARY, {1, 2, 0xff});
    key.SetValue("Expand", REG_EXPAND_SZ, SzData("%X%"));
    key.SetValue("List", REG_MULTI_SZ, MultiSzData({"a", "b"}));
    key.SetValue("None", REG_NONE, {});
    key.SetValue("NoZero", REG_SZ, Bytes("ab"));
    key.SetValue("Lines", REG_SZ, SzData("a\r\nb"));
    key.SetValue("Short", REG_DWORD, {1, 2});
    store.Create(*ParseKeyPath("HKCU\\Software\\empty"));
    const std::string expected = "REGEDIT4\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
                                 "@=\"default\"\r\n"
                                 "\"Path\"=\"C:\\\\A \\\"B\\\"\"\r\n"
                                 "\"Count\"=dword:0000000a\r\n"
                                 "\"Bytes\"=hex:01,02,ff\r\n"
                                 "\"Expand\"=hex(2):25,58,25,00\r\n"
                                 "\"List\"=hex(7):61,00,62,00,00\r\n"
                                 "\"None\"=hex(0):\r\n"
                                 "\"NoZero\"=hex(1):61,62\r\n"
                                 "\"Lines\"=hex(1):61,0d,0a,62,00\r\n"
                                 "\"Short\"=hex(4):01,02\r\n"
                                 "\r\n"
                                 "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\empty]\r\n\r\n";
    EXPECT_EQ(store.Text(), expected);
    // Read back, it gives the same text: every value comes back with type and bytes.
    EXPECT_EQ(Store::Parse(store.Text()).Text(), expected);
}

TEST(RegistryText, LongDataIsContinuedAsRegeditDoes) {
    Store store;
    std::vector<BYTE> data(100);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i);
    store.Create(*ParseKeyPath("HKLM\\K")).SetValue("Bin", REG_BINARY, data);
    const std::string text = store.Text();
    std::size_t longest = 0, start = 0;
    for (std::size_t nl; (nl = text.find("\r\n", start)) != std::string::npos; start = nl + 2)
        longest = std::max(longest, nl - start);
    EXPECT_LE(longest, 80u);
    EXPECT_NE(text.find(",\\\r\n  "), std::string::npos);
    const Store back = Store::Parse(text);
    const Value* v = back.Find(*ParseKeyPath("HKLM\\K"))->FindValue("bin");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data, data);
}

// registry.reg is outside input, read whole or not at all: a line that cannot be read
// refuses the text, naming its line.
TEST(RegistryText, TextThatCannotBeReadWholeIsRefusedWithItsLine) {
    struct Case {
        const char* what;
        std::string text;
        int line; // 0: read
    };
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Good]\r\n\"a\"=\"1\"\r\n";
    const Case cases[] = {
        {"good", head + "\"b\"=dword:00000002\r\n; comment\r\n\r\n", 0},
        {"CR LF, LF and a last line without one", "REGEDIT4\n[HKLM\\K]\r\n\"a\"=\"1\"", 0},
        {"a byte order mark", "\xEF\xBB\xBFREGEDIT4\r\n", 0},
        {"an empty file", "", 0},
        {"a missing quote", head + "\"unterminated=\"x\r\n", 5},
        {"a string's missing closing quote", head + "\"b\"=\"open\r\n", 5},
        {"a key without ]", head + "[HKEY_LOCAL_MACHINE\\Cut\r\n\"c\"=\"x\"\r\n", 5},
        {"an unknown root", head + "[HKEY_NOWHERE\\X]\r\n", 5},
        {"an empty key name", head + "[HKEY_LOCAL_MACHINE\\Bad\\\\Path]\r\n", 5},
        {"a key to delete", head + "[-HKEY_LOCAL_MACHINE\\Good]\r\n", 5},
        {"a value before any key", "REGEDIT4\r\n\"orphan\"=\"x\"\r\n", 2},
        {"bad hex", head + "\"h\"=hex:zz,01\r\n", 5},
        {"a dword of nine digits", head + "\"d\"=dword:123456789\r\n", 5},
        {"a bad type", head + "\"t\"=hex(:01\r\n", 5},
        {"a line of no kind", head + "garbage line\r\n", 5},
        {"hex going on past the end", head + "\"e\"=hex:01,\\", 5},
        {"no header", "[HKEY_LOCAL_MACHINE\\Good]\r\n", 1},
        {"random bytes", "\x00\xff[\x01\n\"\x00\"=hex:"s, 1},
        {"a zero byte after the header", head + "\"z\"=\"a\0"s + "b\"\r\n", 5},
    };
    for (const Case& c : cases) {
        try {
            const Store store = Store::Parse(c.text);
            EXPECT_EQ(c.line, 0) << c.what << ": read";
        } catch (const ParseError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
                << c.what << ": " << e.what();
        }
    }
}

// A string may hold "=hex" and end in a backslash without taking the next line.
TEST(RegistryText, OnlyHexDataGoesOnOverLines) {
    Store store;
    Key& key = store.Create(*ParseKeyPath("HKLM\\K"));
    key.SetValue("s", REG_SZ, SzData("x=hex:\\"));
    key.SetValue("t", REG_SZ, SzData("next"));
    const Store back = Store::Parse(store.Text());
    EXPECT_EQ(back.Text(), store.Text());
}

TEST(RegistryPaths, Parse) {
    struct Case {
        int row;
        const char* text;
        bool valid;
        Hive hive;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, "HKEY_LOCAL_MACHINE\\SOFTWARE\\x", true, Hive::LocalMachine, {"SOFTWARE", "x"}},
        {2, "hklm", true, Hive::LocalMachine, {}},
        {3, "HKCR\\.txt", true, Hive::LocalMachine, {"SOFTWARE", "Classes", ".txt"}},
        {4, "HKEY_CURRENT_USER\\Software\\", true, Hive::CurrentUser, {"Software"}},
        {5, "HKU\\.DEFAULT", true, Hive::Users, {".DEFAULT"}},
        {6, "HKEY_BOGUS\\x", false, Hive::LocalMachine, {}},
        {7, "HKLM\\a\\\\b", false, Hive::LocalMachine, {}},
    };
    for (const Case& c : cases) {
        const auto p = ParseKeyPath(c.text);
        ASSERT_EQ(p.has_value(), c.valid) << "row " << c.row;
        if (!p)
            continue;
        EXPECT_EQ(p->hive, c.hive) << "row " << c.row;
        EXPECT_EQ(p->names, c.names) << "row " << c.row;
    }
}

TEST(RegistryData, Helpers) {
    EXPECT_EQ(MultiSzStrings(MultiSzData({"a", "bc"})), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(MultiSzStrings(Bytes("a\0\0b\0"s)), std::vector<std::string>{"a"});
    EXPECT_EQ(MultiSzStrings(Bytes("unterminated"s)), std::vector<std::string>{"unterminated"});
    EXPECT_EQ(SzString(Bytes("ab\0cd"s)), "ab");
    EXPECT_EQ(DwordValue(DwordData(0x01020304)), 0x01020304u);
    EXPECT_FALSE(DwordValue({1, 2, 3}).has_value());
}

class RegistryStoreTest : public testing::MachineTest {};

TEST_F(RegistryStoreTest, PathInterfaceOnTheAttachedMachine) {
    const std::string sm =
        "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    const std::vector<std::string> moves = {
        "\\??\\C:\\TEMP\\new.dll", "\\??\\C:\\WINNT\\system32\\x.dll", "\\??\\C:\\gone", ""};
    ASSERT_TRUE(SetValue(sm, "PendingFileRenameOperations", REG_MULTI_SZ, MultiSzData(moves)));
    // The Win32 calls see it, and so does a later process.
    machine_.Reattach();
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &h),
              ERROR_SUCCESS);
    DWORD type = 0, cb = 0;
    ASSERT_EQ(RegQueryValueExA(h, "PendingFileRenameOperations", nullptr, &type, nullptr, &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(cb, MultiSzData(moves).size());
    RegCloseKey(h);
    const auto v = GetValue(sm, "pendingfilerenameoperations");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->data, MultiSzData(moves));
    EXPECT_TRUE(KeyExists("hklm\\system\\currentcontrolset"));
    EXPECT_TRUE(DeleteValue(sm, "PendingFileRenameOperations"));
    EXPECT_FALSE(DeleteValue(sm, "PendingFileRenameOperations"));
    EXPECT_FALSE(GetValue(sm, "PendingFileRenameOperations").has_value());
    EXPECT_TRUE(CreateKey("HKLM\\SOFTWARE\\T\\A\\B"));
    EXPECT_EQ(SubkeyNames("HKLM\\SOFTWARE\\T"), std::vector<std::string>{"A"});
    EXPECT_TRUE(DeleteKeyTree("HKLM\\SOFTWARE\\T"));
    EXPECT_FALSE(KeyExists("HKLM\\SOFTWARE\\T"));
    EXPECT_FALSE(SetValue("NOWHERE\\x", "v", REG_SZ, SzData("x")));
}

} // namespace
} // namespace sim::registry
