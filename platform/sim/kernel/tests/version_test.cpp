// Version resources: GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA on
// images written by the PE writer, on files that are no images and on damaged ones.
#include "sim/kernel/pe_image.h"
#include "sim/kernel/pe_writer.h"
#include "sim/kernel/tests/test_util.h"

#include <cstring>

namespace sim::testing {
namespace {

pe::ImageOptions Image(pe::ImageKind kind, const std::string& fileName) {
    pe::StandardStrings strings;
    strings.fileName = fileName;
    strings.company = "Velocity";
    strings.extra = {{"SimDriverModel", "aspi"}};
    pe::ImageOptions options;
    options.kind = kind;
    options.version = pe::MakeVersionInfo({1, 2, 3, 4}, {1, 5, 0, 0}, strings);
    return options;
}

class VersionTest : public MachineTest {
protected:
    void Put(const std::string& windowsPath, const pe::ImageOptions& options) {
        const auto host = machine_.HostPath(windowsPath);
        std::filesystem::create_directories(host.parent_path());
        ASSERT_TRUE(pe::WriteImage(host, options));
    }
    std::vector<BYTE> Info(const std::string& windowsPath) {
        DWORD handle = kPoison;
        const DWORD size = GetFileVersionInfoSizeA(windowsPath.c_str(), &handle);
        EXPECT_GT(size, 0u) << windowsPath << " error " << GetLastError();
        EXPECT_EQ(handle, 0u);
        std::vector<BYTE> info(size, 0x5A);
        EXPECT_TRUE(GetFileVersionInfoA(windowsPath.c_str(), 0, size, info.data()));
        return info;
    }
};

TEST_F(VersionTest, FixedInformationPerKind) {
    struct Case {
        int row;
        pe::ImageKind kind;
        const char* path;
        DWORD fileType, subtype;
    };
    const Case cases[] = {
        {1, pe::ImageKind::Gui, "C:\\TEMP\\setup.exe", VFT_APP, VFT2_UNKNOWN},
        {2, pe::ImageKind::Dll, "C:\\TEMP\\wnaspi32.dll", VFT_DLL, VFT2_UNKNOWN},
        {3, pe::ImageKind::Driver, "C:\\TEMP\\aspi32.sys", VFT_DRV, VFT2_DRV_SYSTEM},
        {4, pe::ImageKind::Console, "C:\\TEMP\\tool.exe", VFT_APP, VFT2_UNKNOWN},
    };
    for (const Case& c : cases) {
        Put(c.path, Image(c.kind, "x"));
        const std::vector<BYTE> info = Info(c.path);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &len))
            << "row " << c.row;
        ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO)) << "row " << c.row;
        EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE)) << "row " << c.row;
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u) << "row " << c.row;
        EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u) << "row " << c.row;
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00010005u) << "row " << c.row;
        EXPECT_EQ(fixed->dwProductVersionLS, 0u) << "row " << c.row;
        EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32)) << "row " << c.row;
        EXPECT_EQ(fixed->dwFileType, c.fileType) << "row " << c.row;
        EXPECT_EQ(fixed->dwFileSubtype, c.subtype) << "row " << c.row;
    }
    static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
}

TEST_F(VersionTest, Queries) {
    Put("C:\\TEMP\\wnaspi32.dll", Image(pe::ImageKind::Dll, "wnaspi32.dll"));
    const std::vector<BYTE> info = Info("C:\\TEMP\\wnaspi32.dll");
    struct Case {
        int row;
        const char* query;
        const char* text; // nullptr: not found
        UINT len;
    };
    const Case cases[] = {
        {1, "\\StringFileInfo\\040904B0\\FileVersion", "1.2.3.4", 8},
        {2, "\\stringfileinfo\\040904b0\\fileversion", "1.2.3.4", 8},
        {3, "\\StringFileInfo\\040904B0\\ProductVersion", "1.5.0.0", 8},
        {4, "\\StringFileInfo\\040904B0\\CompanyName", "Velocity", 9},
        {5, "\\StringFileInfo\\040904B0\\OriginalFilename", "wnaspi32.dll", 13},
        {6, "\\StringFileInfo\\040904B0\\ProductName", "wnaspi32", 9},
        {7, "\\StringFileInfo\\040904B0\\SimDriverModel", "aspi", 5},
        {8, "StringFileInfo\\040904B0\\InternalName", "wnaspi32", 9},
        {9, "\\StringFileInfo\\040904B0\\Missing", nullptr, 0},
        {10, "\\StringFileInfo\\04070000\\FileVersion", nullptr, 0},
        {11, "\\Nothing", nullptr, 0},
    };
    for (const Case& c : cases) {
        void* p = reinterpret_cast<void*>(static_cast<ULONG_PTR>(kPoison));
        UINT len = kPoison;
        SetLastError(kPoison);
        const BOOL ok = VerQueryValueA(info.data(), c.query, &p, &len);
        EXPECT_EQ(ok, c.text != nullptr) << "row " << c.row;
        EXPECT_EQ(GetLastError(), kPoison) << "row " << c.row;
        if (!c.text || !ok)
            continue;
        EXPECT_STREQ(static_cast<const char*>(p), c.text) << "row " << c.row;
        EXPECT_EQ(len, c.len) << "row " << c.row;
    }
    DWORD* translation = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &len));
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(*translation, 0x04B00409u);
    // The resource itself is unchanged by the queries, and NT's mark follows it.
    const WORD resourceLength = static_cast<WORD>(info[0] | info[1] << 8);
    EXPECT_EQ(info.size(), resourceLength * 2u + 4);
    EXPECT_EQ(std::memcmp(info.data() + resourceLength, "FE2X", 4), 0);
}

TEST_F(VersionTest, Errors) {
    Put("C:\\TEMP\\plain.exe", pe::ImageOptions{pe::ImageKind::Gui, std::nullopt, {}});
    pe::ImageOptions other{pe::ImageKind::Dll, std::nullopt, {{10, 1, 0x409, {1, 2, 3}}}};
    Put("C:\\TEMP\\other.dll", other);
    MakeFile("C:\\TEMP\\text.dll", "this is not a program");
    MakeFile("C:\\TEMP\\mz.dll", "MZ");
    std::string noPe(0x100, '\0');
    noPe[0] = 'M';
    noPe[1] = 'Z';
    noPe[0x3C] = static_cast<char>(0xF0); // e_lfanew far past the end
    MakeFile("C:\\TEMP\\nope.dll", noPe);
    MakeFile("C:\\TEMP\\empty.dll", "");
    struct Case {
        int row;
        const char* path;
        DWORD error;
    };
    const Case cases[] = {
        {1, "C:\\TEMP\\missing.dll", ERROR_FILE_NOT_FOUND},
        {2, "C:\\NOPE\\x.dll", ERROR_PATH_NOT_FOUND},
        {3, "C:\\TEMP\\text.dll", ERROR_BAD_FORMAT},
        {4, "C:\\TEMP\\mz.dll", ERROR_BAD_FORMAT},
        {5, "C:\\TEMP\\nope.dll", ERROR_BAD_FORMAT},
        {6, "C:\\TEMP\\empty.dll", ERROR_BAD_FORMAT},
        {7, "C:\\TEMP\\plain.exe", ERROR_RESOURCE_DATA_NOT_FOUND},
        {8, "C:\\TEMP\\other.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {9, "C:\\TEMP", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        DWORD handle = kPoison;
        SetLastError(kPoison);
        EXPECT_EQ(GetFileVersionInfoSizeA(c.path, &handle), 0u) << "row " << c.row;
        EXPECT_EQ(GetLastError(), c.error) << "row " << c.row;
        EXPECT_EQ(handle, 0u) << "row " << c.row;
        BYTE buf[64];
        SetLastError(kPoison);
        EXPECT_FALSE(GetFileVersionInfoA(c.path, 0, sizeof buf, buf)) << "row " << c.row;
        EXPECT_EQ(GetLastError(), c.error) << "row " << c.row;
    }
}

// A DLL another program holds open is still read, as the holder shares reading.
TEST_F(VersionTest, HeldFilesAreRead) {
    Put("C:\\WINNT\\system32\\wnaspi32.dll", Image(pe::ImageKind::Dll, "wnaspi32.dll"));
    EditMachineIni(machine_, [](IniFile& ini) {
        ini.Set("locks", "C:\\WINNT\\system32\\wnaspi32.dll", "scanner.exe");
    });
    EXPECT_GT(GetFileVersionInfoSizeA("C:\\WINNT\\system32\\wnaspi32.dll", nullptr), 0u);
}

// A buffer smaller than the resource gets a cut copy that VerQueryValueA reads no further
// than the copy goes.
TEST_F(VersionTest, CutCopies) {
    Put("C:\\TEMP\\x.dll", Image(pe::ImageKind::Dll, "x.dll"));
    const DWORD full = GetFileVersionInfoSizeA("C:\\TEMP\\x.dll", nullptr);
    ASSERT_GT(full, 200u);
    struct Case {
        int row;
        DWORD len;
        bool fixed, strings;
    };
    const Case cases[] = {
        {1, full, true, true}, {2, (full - 4) / 2, true, true}, // the resource alone
        {3, 100, true, false}, {4, 60, false, false},           {5, 4, false, false},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> buf(c.len);
        ASSERT_TRUE(GetFileVersionInfoA("C:\\TEMP\\x.dll", 0, c.len, buf.data()))
            << "row " << c.row;
        void* p = nullptr;
        UINT len = 0;
        EXPECT_EQ(VerQueryValueA(buf.data(), "\\", &p, &len) != FALSE, c.fixed) << "row " << c.row;
        EXPECT_EQ(VerQueryValueA(buf.data(), "\\VarFileInfo\\Translation", &p, &len) != FALSE,
                  c.strings)
            << "row " << c.row;
    }
}

// Version resources are outside input: damage anywhere in the headers or the resources
// is read without harm, through the calls a program makes.
TEST_F(VersionTest, DamagedImagesAreReadSafely) {
    const std::vector<BYTE> image = pe::BuildImage(Image(pe::ImageKind::Driver, "aspi32.sys"));
    const auto host = machine_.HostPath("C:\\TEMP\\bad.sys");
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at < 0x200; at += 3) // headers
        offsets.push_back(at);
    for (std::size_t at = 0x400; at < image.size(); ++at) // resources
        offsets.push_back(at);
    int readable = 0;
    for (std::size_t at : offsets) {
        for (BYTE value : {BYTE{0x00}, BYTE{0xFF}, BYTE{0x7F}}) {
            std::vector<BYTE> bad = image;
            bad[at] = value;
            WriteHostFile(host, std::string(bad.begin(), bad.end()));
            const DWORD size = GetFileVersionInfoSizeA("C:\\TEMP\\bad.sys", nullptr);
            if (size == 0)
                continue;
            std::vector<BYTE> info(size);
            ASSERT_TRUE(GetFileVersionInfoA("C:\\TEMP\\bad.sys", 0, size, info.data()));
            ++readable;
            for (const char* q : {"\\", "\\StringFileInfo\\040904B0\\FileVersion",
                                  "\\VarFileInfo\\Translation", "\\StringFileInfo"}) {
                void* p = nullptr;
                UINT len = 0;
                if (VerQueryValueA(info.data(), q, &p, &len) && len) {
                    const auto* bytes = static_cast<const BYTE*>(p);
                    volatile BYTE sink = bytes[len - 1];
                    (void)sink;
                }
            }
        }
    }
    EXPECT_GT(readable, 0); // most damage to strings leaves the resource readable
    // Truncated images, cut at every length.
    for (std::size_t size = 0; size < image.size(); size += 7) {
        std::vector<BYTE> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        std::vector<BYTE> resource;
        const DWORD e = pe::FindResourceData(cut, 16, 1, resource);
        EXPECT_TRUE(e == ERROR_BAD_FORMAT || e == 0) << "size " << size << " error " << e;
    }
}

TEST(VersionResource, ParseVersion) {
    struct Case {
        int row;
        const char* text;
        bool ok;
        pe::Version v;
    };
    const Case cases[] = {
        {1, "1.2.3.4", true, {1, 2, 3, 4}},
        {2, "4.0", true, {4, 0, 0, 0}},
        {3, "65535.0.0.1", true, {65535, 0, 0, 1}},
        {4, "65536", false, {}},
        {5, "1.2.3.4.5", false, {}},
        {6, "1..2", false, {}},
        {7, "", false, {}},
        {8, "1.x", false, {}},
    };
    for (const Case& c : cases) {
        pe::Version v{9, 9, 9, 9};
        EXPECT_EQ(pe::ParseVersion(c.text, v), c.ok) << "row " << c.row;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << "row " << c.row;
        }
    }
}

} // namespace
} // namespace sim::testing
