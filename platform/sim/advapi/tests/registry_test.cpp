// The Reg* calls: keys, values, enumeration, access, deletion rules and what registry.reg
// holds afterwards.
#include "sim/kernel/registry_store.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <cstring>
#include <string>
#include <vector>

namespace sim::testing {
namespace {

// Checks each Reg* call through its return code and what it leaves in the caller's variables, then
// compares the outcome with the registry:: functions or the text of registry.reg. Most tests
// create one key under HKEY_LOCAL_MACHINE, run a table of rows against it, and name the failing
// row or step in the message. Output variables and buffers are filled with poison first, so a
// write that should not have happened shows up. Rows often depend on earlier ones, because they
// share a key, a handle or an output variable. The persistence tests flush or reattach the machine
// before they look at what was kept.
constexpr DWORD kPoison = 0xdeadbeef;
// Fills byte buffers before a call. A byte that still reads 0x5A afterwards is taken as not
// written, so test data placed in such a buffer should not contain this value where it is checked.
constexpr BYTE kPoisonByte = 0x5A;
constexpr const char* kTestKey = "SOFTWARE\\Test";

class RegistryTest : public MachineTest {
protected:
    // Opens the key if it is already there, since no disposition is asked for. A failure is
    // recorded with EXPECT_EQ because ASSERT_EQ returns without a value and cannot be used in a
    // function that returns a handle; the test therefore goes on with whatever h holds. The caller
    // must close the handle.
    HKEY Create(HKEY root, const char* path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &h,
                                  nullptr),
                  ERROR_SUCCESS)
            << path;
        return h;
    }
    // Reads the file from the host directory, not through the registry calls, so it shows only
    // changes that have already been written out.
    std::string RegFile() { return ReadHostFile(machine_.dir() / "registry.reg"); }
};

// Uses TEST rather than TEST_F because comparing handle constants needs no machine.
TEST(RegistryRoots, PredefinedValues) {
    const struct {
        HKEY key;
        std::uint32_t value;
    } cases[] = {
        {HKEY_CLASSES_ROOT, 0x80000000u},   {HKEY_CURRENT_USER, 0x80000001u},
        {HKEY_LOCAL_MACHINE, 0x80000002u},  {HKEY_USERS, 0x80000003u},
        {HKEY_CURRENT_CONFIG, 0x80000005u},
    };
    // The handle goes through ULONG_PTR before it is narrowed, so only its low 32 bits are
    // compared, whatever the pointer width.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(c.key)), c.value);
}

TEST_F(RegistryTest, CreateOpenAndDisposition) {
    HKEY h = nullptr;
    DWORD disposition = kPoison;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Product", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // The same path in another case and with a trailing backslash must lead to the existing key,
    // or the disposition below would again say that a key was created.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\VENDOR\\product\\", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // The name keeps the case it was created with.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\vendor", 0, KEY_READ, &h),
              ERROR_SUCCESS);
    char name[32];
    std::memset(name, kPoisonByte, sizeof name);
    EXPECT_EQ(RegEnumKeyA(h, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Product");
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // The handle was closed on the line before, so its value no longer names anything. No key may
    // be opened between the two closes, or the number could be in use again.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    // Closing a predefined root reports success and has no lasting effect: the same root is used
    // again just below.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // RegCreateKeyA and RegOpenKeyA with no sub key give back the handle passed in.
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, nullptr, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, HKEY_LOCAL_MACHINE);
    // An empty sub key is treated like the null one above. No new handle is made in either case,
    // so there is none to close.
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "", &same), ERROR_SUCCESS);
    EXPECT_EQ(same, HKEY_CURRENT_USER);
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &h), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    EXPECT_TRUE(registry::KeyExists("HKEY_CURRENT_USER\\Software\\New"));
    // Volatile keys are not kept by the stand-in: refused rather than kept for good.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Volatile", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_INVALID_PARAMETER);
    // The refused call must also have left no key behind, not merely returned an error.
    EXPECT_FALSE(registry::KeyExists("HKLM\\SOFTWARE\\Volatile"));
}

TEST_F(RegistryTest, OpenAndCreateErrors) {
    // A value that no call in this test returned, used as an invalid handle.
    const auto bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
    struct Case {
        int row;
        HKEY root;
        const char* subKey;
        LONG open;   // RegOpenKeyExA
        LONG create; // RegCreateKeyExA
    };
    // The backslash rows differ by position: one at the end is accepted (row 3), while one at the
    // start (row 2) or two in a row (row 4) make the path bad for both calls.
    const Case cases[] = {
        {1, HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
        {2, HKEY_LOCAL_MACHINE, "\\SOFTWARE", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {3, HKEY_LOCAL_MACHINE, "SOFTWARE\\", ERROR_SUCCESS, ERROR_SUCCESS},
        {4, HKEY_LOCAL_MACHINE, "SOFTWARE\\\\x", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {5, bogus, "x", ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
        {6, HKEY_PERFORMANCE_DATA, "x", ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Set afresh for each row, so that a failed open can be seen to leave the caller's handle
        // variable as it was.
        HKEY h = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(kPoison));
        // The open must come before the create. In row 1 the key is missing for the open and is
        // then made by the create; the other way round the open would succeed.
        EXPECT_EQ(RegOpenKeyExA(c.root, c.subKey, 0, KEY_READ, &h), c.open) << "row " << c.row;
        if (c.open == ERROR_SUCCESS) {
            RegCloseKey(h);
        } else {
            EXPECT_EQ(h, reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(kPoison)))
                << "row " << c.row;
        }
        EXPECT_EQ(RegCreateKeyExA(c.root, c.subKey, 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
                  c.create)
            << "row " << c.row;
        if (c.create == ERROR_SUCCESS)
            RegCloseKey(h);
    }
    // The key exists, so the error can come only from the null result pointer.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
}

// The data holds the exact bytes to store, including any terminating zeros, and its length is the
// size passed to the call.
struct ValueCase {
    int row;
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
};

// Copies by the string's length, so zeros inside it survive. The argument must be built with the s
// suffix for that: a plain literal would be cut at its first zero during conversion to
// std::string.
std::vector<BYTE> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST_F(RegistryTest, SetAndQueryEveryType) {
    using namespace std::string_literals;
    // Row 6 stores no bytes at all, row 7 uses an empty name for the default value, and row 8 is
    // text with no terminating zero, which must come back just as it was set.
    const ValueCase cases[] = {
        {1, "Text", REG_SZ, Bytes("C:\\Program Files\0"s)},
        {2, "Expand", REG_EXPAND_SZ, Bytes("%SystemRoot%\\x\0"s)},
        {3, "Count", REG_DWORD, {0x0a, 0, 0, 0}},
        {4, "List", REG_MULTI_SZ, Bytes("a\0bc\0\0"s)},
        {5, "Bytes", REG_BINARY, {1, 2, 0xff}},
        {6, "Nothing", REG_NONE, {}},
        {7, "", REG_SZ, Bytes("default\0"s)},
        {8, "NoZero", REG_SZ, Bytes("abc"s)},
    };
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    for (const ValueCase& c : cases) {
        // The Reg calls give their error as the return value, so the poisoned last error has to
        // survive a successful set.
        SetLastError(kPoison);
        ASSERT_EQ(
            RegSetValueExA(h, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
            ERROR_SUCCESS)
            << "row " << c.row;
        EXPECT_EQ(GetLastError(), kPoison) << "row " << c.row;
        const auto size = static_cast<DWORD>(c.data.size());

        DWORD type = kPoison, cb = kPoison;
        // With no buffer the call succeeds and reports type and size; the poisoned cb on input is
        // not taken as a buffer length.
        EXPECT_EQ(RegQueryValueExA(h, c.name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS)
            << "row " << c.row;
        EXPECT_EQ(type, c.type) << "row " << c.row;
        EXPECT_EQ(cb, size) << "row " << c.row;

        // Four spare bytes follow the data. The first of them, buf[size], shows whether an exact
        // fit wrote past the size offered; for row 8 it also shows that no zero was added.
        std::vector<BYTE> buf(size + 4, kPoisonByte);
        cb = size; // exact fit
        EXPECT_EQ(RegQueryValueExA(h, c.name, nullptr, &type, buf.data(), &cb), ERROR_SUCCESS)
            << "row " << c.row;
        EXPECT_EQ(cb, size) << "row " << c.row;
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), buf.begin())) << "row " << c.row;
        EXPECT_EQ(buf[size], kPoisonByte) << "row " << c.row;

        // An empty value cannot be offered a buffer one byte short: size - 1 would wrap round to
        // the largest DWORD.
        if (size == 0)
            continue;
        std::fill(buf.begin(), buf.end(), kPoisonByte);
        // A short buffer still yields the type and the full size needed, but no partial data: the
        // first byte must stay poisoned.
        cb = size - 1; // one short
        type = kPoison;
        EXPECT_EQ(RegQueryValueExA(h, c.name, nullptr, &type, buf.data(), &cb), ERROR_MORE_DATA)
            << "row " << c.row;
        EXPECT_EQ(cb, size) << "row " << c.row;
        EXPECT_EQ(type, c.type) << "row " << c.row;
        EXPECT_EQ(buf[0], kPoisonByte) << "row " << c.row;
        // A size of 0 with a real buffer counts as too small and gives ERROR_MORE_DATA, whereas a
        // null buffer, as used above, is a plain size query and succeeds.
        cb = 0; // empty buffer
        EXPECT_EQ(RegQueryValueExA(h, c.name, nullptr, nullptr, buf.data(), &cb), ERROR_MORE_DATA)
            << "row " << c.row;
        EXPECT_EQ(cb, size) << "row " << c.row;
    }
    // Value names ignore case; a NULL name is the default value.
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExA(h, "TEXT", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    // "C:\Program Files" has 16 characters, and the stored terminating zero makes 17.
    EXPECT_EQ(cb, 17u);
    EXPECT_EQ(RegQueryValueExA(h, nullptr, nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    // The 8 bytes are those of row 7, "default" and its zero, so the null name reached the value
    // that was set under an empty name.
    EXPECT_EQ(cb, 8u);
    RegCloseKey(h);
}

// Text set without its terminating zero, read through both calls: terminated when the
// buffer has room for the zero, never anything written past the buffer given, the size
// always that of the data.
TEST_F(RegistryTest, TextWithoutItsZeroIsTerminatedWhenThereIsRoom) {
    using namespace std::string_literals;
    struct Case {
        int row;
        DWORD type;
        std::string data;
        DWORD bufferSize; // offered
        LONG expected;
        // One byte beyond the buffer offered is included, so the expected text also states that
        // this byte stays poisoned.
        std::string seen; // the bytes of the buffer after the call, up to bufferSize + 1
    };
    // A string of one poison byte, so that expected buffers can be spelled out by concatenation.
    const std::string P(1, static_cast<char>(kPoisonByte));
    // At most one zero is added, and only for text types. Row 6 stores the three bytes of "a\0b"
    // and gains a single zero, not the two that normally close a list. Row 8 has no data, yet its
    // one-byte buffer receives a zero.
    const Case cases[] = {
        {1, REG_SZ, "Full", 4, ERROR_SUCCESS, "Full" + P},           // exact fit: as it is
        {2, REG_SZ, "Full", 5, ERROR_SUCCESS, "Full\0"s + P},        // room: terminated
        {3, REG_SZ, "Full", 3, ERROR_MORE_DATA, P + P + P + P},      // one short: untouched
        {4, REG_SZ, "Full\0"s, 6, ERROR_SUCCESS, "Full\0"s + P + P}, // has its zero
        {5, REG_EXPAND_SZ, "%X%", 4, ERROR_SUCCESS, "%X%\0"s + P},
        {6, REG_MULTI_SZ, "a\0b"s, 4, ERROR_SUCCESS, "a\0b\0"s + P},
        {7, REG_BINARY, "Full", 5, ERROR_SUCCESS, "Full" + P + P}, // not text
        {8, REG_SZ, "", 1, ERROR_SUCCESS, "\0"s + P},
    };
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    for (const Case& c : cases) {
        const std::vector<BYTE> data = Bytes(c.data);
        // Each row replaces the same value, so the key holds just one and index 0 in the
        // enumeration below is always "v".
        ASSERT_EQ(RegSetValueExA(h, "v", 0, c.type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        for (const bool enumerate : {false, true}) {
            // Two bytes more than are offered: the first is compared as part of c.seen, the second
            // is checked on its own at the end of the loop.
            std::vector<BYTE> buf(c.bufferSize + 2, kPoisonByte);
            DWORD cb = c.bufferSize, type = kPoison;
            char name[8];
            // Set inside the loop because the enumeration overwrites it with the length of the
            // name.
            DWORD nameSize = sizeof name;
            const LONG result =
                enumerate ? RegEnumValueA(h, 0, name, &nameSize, nullptr, &type, buf.data(), &cb)
                          : RegQueryValueExA(h, "v", nullptr, &type, buf.data(), &cb);
            const std::string how = enumerate ? " RegEnumValueA" : " RegQueryValueExA";
            EXPECT_EQ(result, c.expected) << "row " << c.row << how;
            // The added zero is not counted. In row 2 five bytes are written to the buffer, but cb
            // comes back as 4.
            EXPECT_EQ(cb, data.size()) << "row " << c.row << how;
            EXPECT_EQ(type, c.type) << "row " << c.row << how;
            EXPECT_EQ(std::string(buf.begin(), buf.begin() + c.bufferSize + 1), c.seen)
                << "row " << c.row << how;
            EXPECT_EQ(buf[c.bufferSize + 1], kPoisonByte) << "row " << c.row << how;
        }
    }
    RegCloseKey(h);
}

// A missing value: the size asked for without a buffer is 0, with a buffer it is left as
// it was; the type is left alone; nothing is written into the buffer.
TEST_F(RegistryTest, AMissingValueSetsTheSizeAsNtDoes) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    struct Case {
        int row;
        bool withBuffer;
        DWORD cbAfter;
    };
    const Case cases[] = {{1, false, 0}, {2, true, 8}};
    for (const Case& c : cases) {
        BYTE buf[8];
        std::memset(buf, kPoisonByte, sizeof buf);
        // Without a buffer cb starts as poison and must become 0; with one it starts as 8 and must
        // still be 8.
        DWORD type = kPoison, cb = c.withBuffer ? sizeof buf : kPoison;
        SetLastError(kPoison);
        EXPECT_EQ(RegQueryValueExA(h, "Nonexistent Value", nullptr, &type,
                                   c.withBuffer ? buf : nullptr, &cb),
                  ERROR_FILE_NOT_FOUND)
            << "row " << c.row;
        EXPECT_EQ(cb, c.cbAfter) << "row " << c.row;
        EXPECT_EQ(type, kPoison) << "row " << c.row;
        EXPECT_EQ(buf[0], kPoisonByte) << "row " << c.row;
        EXPECT_EQ(GetLastError(), kPoison) << "row " << c.row << ": Reg calls return their error";
    }
    RegCloseKey(h);
}

TEST_F(RegistryTest, QueryAndSetErrors) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(h, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    // These variables are shared by the calls in the table below. That works because the failing
    // queries leave cb at 4 and type poisoned.
    DWORD reserved = 0, cb = 4, type = kPoison;
    BYTE buf[4];
    struct Case {
        int row;
        LONG result;
        LONG expected;
    };
    // The calls run here, while the table is being built, and in the order written; the loop only
    // compares stored results. Row 2 asks for the default value, which this key does not have. Row
    // 5 claims four bytes at a null address, unlike the zero-length set further down, which is
    // accepted.
    const Case cases[] = {
        {1, RegQueryValueExA(h, "missing", nullptr, &type, buf, &cb), ERROR_FILE_NOT_FOUND},
        {2, RegQueryValueExA(h, "", nullptr, &type, buf, &cb), ERROR_FILE_NOT_FOUND},
        {3, RegQueryValueExA(h, "v", &reserved, &type, buf, &cb), ERROR_INVALID_PARAMETER},
        {4, RegQueryValueExA(h, "v", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER},
        {5, RegSetValueExA(h, "x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS},
        {6, RegDeleteValueA(h, "missing"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << "row " << c.row;
    EXPECT_EQ(type, kPoison) << "a failed query leaves the type alone";
    EXPECT_EQ(RegSetValueExA(h, "empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // Removes the "v" set at the start by its name in the other case; the query that follows
    // proves it is gone.
    EXPECT_EQ(RegDeleteValueA(h, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(h, "v", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

TEST_F(RegistryTest, AccessRights) {
    HKEY setup = Create(HKEY_LOCAL_MACHINE, kTestKey);
    const BYTE data[] = "x";
    ASSERT_EQ(RegSetValueExA(setup, "probe", 0, REG_SZ, data, sizeof data), ERROR_SUCCESS);
    // "Existing" is created through the full-access handle, so that each row below can tell
    // opening a sub key from creating one.
    RegCloseKey(Create(setup, "Existing"));
    RegCloseKey(setup);
    constexpr LONG OK = ERROR_SUCCESS, NO = ERROR_ACCESS_DENIED, NF = ERROR_FILE_NOT_FOUND;
    struct Case {
        int row;
        REGSAM sam;
        LONG query, set, deleteMissing, enumKeys, createExisting, createNew;
    };
    // Setting values and creating sub keys are separate rights: KEY_SET_VALUE allows only the
    // first, KEY_WRITE both. In the deleteMissing column NF means that access was granted and the
    // name was then not found, while NO shows that access is checked before the name. Creating an
    // existing key only opens it, so it works even with no rights (row 6).
    const Case cases[] = {
        {1, KEY_READ, OK, NO, NO, OK, OK, NO},     {2, KEY_SET_VALUE, NO, OK, NF, NO, OK, NO},
        {3, KEY_WRITE, NO, OK, NF, NO, OK, OK},    {4, KEY_ALL_ACCESS, OK, OK, NF, OK, OK, OK},
        {5, GENERIC_READ, OK, NO, NO, OK, OK, NO}, {6, 0, NO, NO, NO, NO, OK, NO},
    };
    for (const Case& c : cases) {
        HKEY h = nullptr;
        // Opening succeeds for every mask in the table, even 0. The rights are enforced later,
        // when the handle is used.
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, c.sam, &h), ERROR_SUCCESS)
            << "row " << c.row;
        DWORD cb = 0;
        char name[32];
        HKEY sub = nullptr;
        EXPECT_EQ(RegQueryValueExA(h, "probe", nullptr, nullptr, nullptr, &cb), c.query)
            << "row " << c.row;
        // Writes the same bytes that are already there, so rows that may write do not change what
        // later rows query.
        EXPECT_EQ(RegSetValueExA(h, "probe", 0, REG_SZ, data, sizeof data), c.set)
            << "row " << c.row;
        EXPECT_EQ(RegDeleteValueA(h, "missing"), c.deleteMissing) << "row " << c.row;
        EXPECT_EQ(RegEnumKeyA(h, 0, name, sizeof name), c.enumKeys) << "row " << c.row;
        EXPECT_EQ(RegCreateKeyExA(h, "Existing", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
                  c.createExisting)
            << "row " << c.row;
        RegCloseKey(sub);
        EXPECT_EQ(RegCreateKeyExA(h, "New", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
                  c.createNew)
            << "row " << c.row;
        // "New" must be gone before the next row. If row 4 left it behind, row 5 would open it and
        // get success instead of the expected refusal.
        if (c.createNew == ERROR_SUCCESS) {
            RegCloseKey(sub);
            EXPECT_EQ(RegDeleteKeyA(h, "New"), ERROR_SUCCESS) << "row " << c.row;
        }
        RegCloseKey(h);
    }
}

TEST_F(RegistryTest, DeleteKeyRules) {
    // One call creates the missing keys along the whole path; the handle is closed at once because
    // the test opens its own with KEY_READ.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test\\Parent\\Child"));
    // Stays open while row 7 deletes the key, to show what a handle does once its key is gone.
    HKEY child = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test\\Parent\\Child", 0, KEY_READ, &child),
        ERROR_SUCCESS);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    struct Case {
        int row;
        HKEY key;
        const char* subKey;
        LONG expected;
    };
    // The order matters. Row 1 fails because Child still exists; row 7 deletes Child, in another
    // case, which lets row 8 delete Parent; row 9 then finds nothing. Rows 4 and 5 show that an
    // empty sub key and a null one give different errors.
    const Case cases[] = {
        {1, HKEY_LOCAL_MACHINE, "SOFTWARE\\Test\\Parent", ERROR_ACCESS_DENIED}, // has a child
        {2, HKEY_LOCAL_MACHINE, "SOFTWARE\\Test\\Nope", ERROR_FILE_NOT_FOUND},
        {3, HKEY_LOCAL_MACHINE, "SOFTWARE", ERROR_ACCESS_DENIED}, // a hive
        {4, HKEY_LOCAL_MACHINE, "", ERROR_ACCESS_DENIED},
        {5, HKEY_LOCAL_MACHINE, nullptr, ERROR_INVALID_PARAMETER},
        {6, HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Test", ERROR_BAD_PATHNAME},
        // The access of the parent handle plays no part.
        {7, readOnly, "parent\\CHILD", ERROR_SUCCESS},
        {8, readOnly, "Parent", ERROR_SUCCESS},
        {9, readOnly, "Parent", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegDeleteKeyA(c.key, c.subKey), c.expected) << "row " << c.row;
    // A handle to a deleted key.
    DWORD cb = 0;
    // "x" was never set, so this error also shows that the deleted key is noticed before the value
    // name is looked up. The handle can still be closed.
    EXPECT_EQ(RegQueryValueExA(child, "x", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    // An empty sub key deletes the handle's own key.
    HKEY self = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Test\\Self");
    EXPECT_EQ(RegDeleteKeyA(self, ""), ERROR_SUCCESS);
    EXPECT_FALSE(registry::KeyExists("HKLM\\SOFTWARE\\Test\\Self"));
    // Deleting the key did not release the handle, so it is closed as usual.
    RegCloseKey(self);
    RegCloseKey(readOnly);
}

TEST_F(RegistryTest, EnumerateKeysInNtOrder) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    // Created out of order, so that the result cannot come from the order of creation.
    for (const char* name : {"beta", "Alpha", "gamma", "_under"})
        RegCloseKey(Create(h, name));
    struct Case {
        int row;
        DWORD index;
        DWORD size;
        LONG expected;
        const char* name; // nullptr: buffer untouched
        DWORD sizeAfter;
    };
    // Names sort as if in upper case: the underscore (0x5F) comes after "Z" (0x5A), so "_under" is
    // last, though it would be first if lower case were compared. The size passed in must leave
    // room for the zero, but the size returned leaves it out: "Alpha" needs 6 and reports 5. On
    // failure the size stays as it was.
    const Case cases[] = {
        {1, 0, 32, ERROR_SUCCESS, "Alpha", 5},
        {2, 1, 32, ERROR_SUCCESS, "beta", 4},
        {3, 2, 32, ERROR_SUCCESS, "gamma", 5},
        {4, 3, 32, ERROR_SUCCESS, "_under", 6},
        {5, 4, 32, ERROR_NO_MORE_ITEMS, nullptr, 32},
        {6, 0, 6, ERROR_SUCCESS, "Alpha", 5}, // exact fit
        {7, 0, 5, ERROR_MORE_DATA, nullptr, 5},
        {8, 0, 0, ERROR_MORE_DATA, nullptr, 0},
    };
    for (const Case& c : cases) {
        char name[32];
        std::memset(name, kPoisonByte, sizeof name);
        DWORD size = c.size;
        FILETIME ft{};
        EXPECT_EQ(RegEnumKeyExA(h, c.index, name, &size, nullptr, nullptr, nullptr, &ft),
                  c.expected)
            << "row " << c.row;
        EXPECT_EQ(size, c.sizeAfter) << "row " << c.row;
        if (c.name) {
            EXPECT_STREQ(name, c.name) << "row " << c.row;
        } else {
            EXPECT_EQ(static_cast<BYTE>(name[0]), kPoisonByte) << "row " << c.row;
        }
    }
    char name[8];
    // This call takes the size by value and reports no length. Five bytes are too few for "Alpha"
    // and its zero but exactly enough for "beta".
    EXPECT_EQ(RegEnumKeyA(h, 0, name, 5), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyA(h, 1, name, 5), ERROR_SUCCESS);
    EXPECT_STREQ(name, "beta");
    RegCloseKey(h);
}

TEST_F(RegistryTest, EnumerateValuesInTheOrderSet) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    const BYTE data[] = "value";
    // Neither sorted nor reverse sorted, so the rows below can match only if values keep the order
    // in which they were set.
    for (const char* name : {"z", "Middle", "a"})
        ASSERT_EQ(RegSetValueExA(h, name, 0, REG_SZ, data, sizeof data), ERROR_SUCCESS);
    struct Case {
        int row;
        DWORD index;
        DWORD nameSize, dataSize;
        LONG expected;
        const char* name; // nullptr: name buffer untouched
        DWORD nameAfter, dataAfter;
        bool dataCopied;
    };
    // Each value holds the six bytes of "value" and its zero. The name size counts the zero on
    // input but not on return: "Middle" needs 7 and reports 6. The name is dealt with first, so in
    // row 7, where only the data is too big, the name is still copied and the data is not.
    const Case cases[] = {
        {1, 0, 16, 16, ERROR_SUCCESS, "z", 1, 6, true},
        {2, 1, 16, 16, ERROR_SUCCESS, "Middle", 6, 6, true},
        {3, 2, 16, 16, ERROR_SUCCESS, "a", 1, 6, true},
        {4, 3, 16, 16, ERROR_NO_MORE_ITEMS, nullptr, 16, 16, false},
        {5, 1, 7, 6, ERROR_SUCCESS, "Middle", 6, 6, true}, // both exact fits
        // A name one short: its size stays, the data's is given, nothing is copied.
        {6, 1, 6, 16, ERROR_MORE_DATA, nullptr, 6, 6, false},
        {8, 1, 6, 2, ERROR_MORE_DATA, nullptr, 6, 6, false}, // both too small
        {9, 1, 0, 16, ERROR_MORE_DATA, nullptr, 0, 6, false},
        {7, 1, 16, 5, ERROR_MORE_DATA, "Middle", 6, 6, false},
    };
    for (const Case& c : cases) {
        char name[16];
        BYTE buf[16];
        std::memset(name, kPoisonByte, sizeof name);
        std::memset(buf, kPoisonByte, sizeof buf);
        DWORD nameSize = c.nameSize, dataSize = c.dataSize, type = kPoison;
        EXPECT_EQ(RegEnumValueA(h, c.index, name, &nameSize, nullptr, &type, buf, &dataSize),
                  c.expected)
            << "row " << c.row;
        EXPECT_EQ(nameSize, c.nameAfter) << "row " << c.row;
        EXPECT_EQ(dataSize, c.dataAfter) << "row " << c.row;
        if (c.name) {
            EXPECT_STREQ(name, c.name) << "row " << c.row;
        } else {
            EXPECT_EQ(static_cast<BYTE>(name[0]), kPoisonByte) << "row " << c.row;
        }
        EXPECT_EQ(c.dataCopied ? std::memcmp(buf, data, sizeof data) == 0 : buf[0] == kPoisonByte,
                  true)
            << "row " << c.row;
        // The type is given whenever the index names a value, even if a buffer was too small; only
        // row 4, with index 3, leaves it poisoned.
        EXPECT_EQ(type, c.index < 3 ? static_cast<DWORD>(REG_SZ) : kPoison) << "row " << c.row;
    }
    DWORD subKeys = kPoison, maxSub = kPoison, values = kPoison, maxName = kPoison,
          maxData = kPoison;
    // Adds a sub key so that the longest sub key name, 10 characters, differs from the longest
    // value name, 6.
    RegCloseKey(Create(h, "LongerName"));
    EXPECT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values,
                               &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(maxSub, 10u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 6u);
    // Name lengths leave out the zero, but this is a size in bytes and counts the zero stored with
    // the text.
    EXPECT_EQ(maxData, 6u);
    RegCloseKey(h);
}

TEST_F(RegistryTest, ClassesRootIsTheSoftwareClassesKey) {
    // Created through one root and read back below through the full path under the other, which
    // works only if both lead to the same key.
    HKEY h = Create(HKEY_CLASSES_ROOT, ".xyz");
    const BYTE data[] = "xyzfile";
    ASSERT_EQ(RegSetValueExA(h, nullptr, 0, REG_SZ, data, sizeof data), ERROR_SUCCESS);
    RegCloseKey(h);
    const auto v = registry::GetValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.xyz", "");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(registry::SzString(v->data), "xyzfile");
}

// Changes reach registry.reg, in REGEDIT4 form, at RegFlushKey, and another process sees
// them.
TEST_F(RegistryTest, ChangesAreWrittenToRegistryReg) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor App");
    const BYTE text[] = "C:\\A \"B\"";
    const DWORD ten = 10;
    // Together with the zero the compiler adds, this is five bytes, 61 00 62 00 00: two strings
    // and the empty one that ends the list.
    const BYTE multi[] = "a\0b\0";
    ASSERT_EQ(RegSetValueExA(h, "Path", 0, REG_SZ, text, sizeof text), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ten), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, "List", 0, REG_MULTI_SZ, multi, sizeof multi), ERROR_SUCCESS);
    RegCloseKey(Create(h, "Sub"));
    // The file is read directly below, so the changes have to be written out first.
    ASSERT_EQ(RegFlushKey(h), ERROR_SUCCESS);
    RegCloseKey(h);
    // Searches for one unbroken block, so the order of the values, the escaped backslashes and
    // quotes, the CRLF line ends and the blank line between keys are all checked together. The
    // DWORD 10 appears as eight hex digits.
    EXPECT_NE(RegFile().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor App]\r\n"
                             "\"Path\"=\"C:\\\\A \\\"B\\\"\"\r\n"
                             "\"Count\"=dword:0000000a\r\n"
                             "\"List\"=hex(7):61,00,62,00,00\r\n"
                             "\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor App\\Sub]\r\n\r\n"),
              std::string::npos)
        << RegFile();
    // The key is opened again by path afterwards, so what is read below does not depend on the
    // earlier handle.
    machine_.Reattach();
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\vendor app", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    char buf[32];
    DWORD cb = sizeof buf, type = 0;
    EXPECT_EQ(RegQueryValueExA(again, "path", nullptr, &type, reinterpret_cast<BYTE*>(buf), &cb),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "C:\\A \"B\"");
    // A change another process writes into the file shows through an open handle.
    registry::Store other = registry::LoadMachine(machine_.dir());
    const auto path = registry::ParseKeyPath("HKLM\\SOFTWARE\\Vendor App");
    other.Find(*path)->SetValue("Added", REG_DWORD, registry::DwordData(7));
    ASSERT_TRUE(registry::SaveMachine(machine_.dir(), other));
    DWORD seven = 0;
    // The text query left cb at 9, the size of the string with its zero, so it is set back to the
    // size of a DWORD.
    cb = 4;
    EXPECT_EQ(
        RegQueryValueExA(again, "ADDED", nullptr, &type, reinterpret_cast<BYTE*>(&seven), &cb),
        ERROR_SUCCESS);
    EXPECT_EQ(seven, 7u);
    RegCloseKey(again);
}

} // namespace
} // namespace sim::testing

namespace sim::testing {
namespace {

// Folds the name and the error into one string, so that a single comparison covers both: past the
// last key the result is "<259>", which is ERROR_NO_MORE_ITEMS.
std::string EnumKey(HKEY h, DWORD index) {
    char name[64];
    DWORD size = sizeof name;
    const LONG e = RegEnumKeyExA(h, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    return e == ERROR_SUCCESS ? std::string(name) : "<" + std::to_string(e) + ">";
}

// Enumeration by index, in the orders programs ask: every answer is the subkey NT's order
// puts at that index, also when keys come and go between the calls.
TEST_F(RegistryTest, EnumerationByIndexFollowsChangesBetweenCalls) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    for (const char* n : {"b", "d", "f", "h"})
        RegCloseKey(Create(h, n));
    enum Change { None, AddA, AddE, RemoveD, RemoveH };
    // The change is made before the index is asked for. Starting from b, d, f, h, AddA makes index
    // 1 "b"; RemoveD leaves a, b, f, h with "h" at index 3; AddE then puts "f" there. Indexes also
    // repeat and go backwards, so an answer cannot rely on the previous call having asked for the
    // index before.
    const struct Step {
        DWORD index;
        Change before;
    } steps[] = {{0, None}, {1, None},    {2, None}, {2, None}, {1, None},    {3, None},
                 {4, None}, {0, None},    {1, AddA}, {2, None}, {3, RemoveD}, {3, AddE},
                 {4, None}, {3, RemoveH}, {4, None}, {0, None}, {0, None}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        switch (steps[i].before) {
        case AddA:
            RegCloseKey(Create(h, "a"));
            break;
        case AddE:
            RegCloseKey(Create(h, "e"));
            break;
        case RemoveD:
            ASSERT_EQ(RegDeleteKeyA(h, "d"), ERROR_SUCCESS);
            break;
        case RemoveH:
            ASSERT_EQ(RegDeleteKeyA(h, "h"), ERROR_SUCCESS);
            break;
        case None:
            break;
        }
        // The expected list is read anew at every step by path, not through the handle, so it
        // includes the change just made.
        const std::vector<std::string> names =
            registry::SubkeyNames(std::string("HKLM\\") + kTestKey);
        const std::string expected = steps[i].index < names.size()
                                         ? names[steps[i].index]
                                         : "<" + std::to_string(ERROR_NO_MORE_ITEMS) + ">";
        EXPECT_EQ(EnumKey(h, steps[i].index), expected) << "step " << i;
    }
    RegCloseKey(h);
}

// Values are found by name whatever their number; one removed leaves the others found and
// in their order.
TEST_F(RegistryTest, ValuesStayFoundAfterRemovals) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
    std::vector<std::string> names;
    // The data of each value is its own number, so the name can be rebuilt from the data later to
    // prove that the right value was found.
    for (int i = 0; i < 200; ++i) {
        names.push_back("Value" + std::to_string(i));
        const DWORD data = static_cast<DWORD>(i);
        ASSERT_EQ(RegSetValueExA(h, names.back().c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&data), 4),
                  ERROR_SUCCESS);
    }
    // Removes 0, 3, 6 and so on up to 198, which is 67 of the 200 values, each by its upper-case
    // name.
    for (int i = 0; i < 200; i += 3) {
        ASSERT_EQ(RegDeleteValueA(h, ("VALUE" + std::to_string(i)).c_str()), ERROR_SUCCESS);
        // Only blanked for now: erasing here would shift the later names, and i would no longer
        // match its place in the list.
        names[static_cast<std::size_t>(i)].clear();
    }
    std::erase(names, "");
    // After the erase, k is also the enumeration index expected of each name: "Value1" is at 0,
    // "Value2" at 1 and "Value4" at 2.
    for (std::size_t k = 0; k < names.size(); ++k) {
        DWORD data = kPoison, size = 4;
        ASSERT_EQ(RegQueryValueExA(h, names[k].c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&data), &size),
                  ERROR_SUCCESS)
            << names[k];
        EXPECT_EQ("Value" + std::to_string(data), names[k]);
        char name[32];
        DWORD nameSize = sizeof name;
        ASSERT_EQ(RegEnumValueA(h, static_cast<DWORD>(k), name, &nameSize, nullptr, nullptr,
                                nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(name, names[k]) << "place " << k;
    }
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(h, "Value0", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

// A change waits in memory until RegFlushKey or until the program lets the machine go;
// either way the next process sees it, and a file written is always a whole one.
TEST_F(RegistryTest, ChangesReachTheNextProcessFlushedOrAtTheEnd) {
    const struct Case {
        const char* value;
        bool flush;
    } cases[] = {{"Flushed", true}, {"AtTheEnd", false}};
    // Both rows use the same key, which the second finds already there. The value names differ, so
    // the second row cannot pass on what the first one stored.
    for (const Case& c : cases) {
        HKEY h = Create(HKEY_LOCAL_MACHINE, kTestKey);
        const DWORD one = 1;
        ASSERT_EQ(RegSetValueExA(h, c.value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
                  ERROR_SUCCESS);
        // The file is inspected only in the flushed case; the other row makes no claim about it
        // before the machine is let go.
        if (c.flush) {
            ASSERT_EQ(RegFlushKey(h), ERROR_SUCCESS);
            EXPECT_NE(RegFile().find(std::string("\"") + c.value + "\"=dword:00000001"),
                      std::string::npos);
        }
        RegCloseKey(h);
        // For the row without a flush, this is the step that has to write the change out.
        machine_.Reattach();
        EXPECT_TRUE(registry::GetValue(std::string("HKLM\\") + kTestKey, c.value).has_value())
            << c.value;
        // Loads the files from the directory afresh, so a file that cannot be read back as a whole
        // fails here.
        EXPECT_NO_THROW(registry::LoadMachine(machine_.dir()));
    }
    EXPECT_EQ(RegFlushKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
}

} // namespace
} // namespace sim::testing
