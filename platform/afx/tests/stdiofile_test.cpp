#include "afx/stdiofile.h"

#include "sim/kernel/ini.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using sim::testing::ReadHostFile;
using sim::testing::WriteHostFile;

constexpr UINT kReadText = CFile::modeRead | CFile::typeText;
constexpr UINT kReadBinary = CFile::modeRead | CFile::typeBinary;
constexpr UINT kCreateText = CFile::modeCreate | CFile::modeWrite | CFile::typeText;

class CStdioFileTest : public sim::testing::MachineTest {
protected:
    // Puts `contents` into C:\TEMP\TEST.TXT and returns that path.
    const char* Given(const std::string& contents) {
        WriteHostFile(machine_.HostPath(kPath), contents);
        return kPath;
    }
    std::string OnDisk() const { return ReadHostFile(machine_.HostPath(kPath)); }
    void SetFreeSpaceOfA(std::uint64_t bytes) {
        const auto ini = machine_.dir() / "machine.ini";
        sim::IniFile file;
        ASSERT_TRUE(file.Load(ini));
        file.Set("drives", "A", "removable,512,1457664," + std::to_string(bytes));
        ASSERT_TRUE(file.Save(ini));
        machine_.Reattach();
    }
    static std::string ReadAll(CStdioFile& file) {
        std::string out;
        char buffer[100];
        for (UINT n; (n = file.Read(buffer, sizeof(buffer))) > 0;)
            out.append(buffer, n);
        return out;
    }
    static constexpr const char* kPath = "C:\\TEMP\\TEST.TXT";
};

struct Thrown {
    int cause = -100;
    LONG lOsError = 0;
    std::string fileName;
};
template <class F>
Thrown CatchFileException(F action) {
    Thrown result;
    try {
        action();
    } catch (CFileException* e) {
        result.cause = e->m_cause;
        result.lOsError = e->m_lOsError;
        result.fileName = static_cast<LPCTSTR>(e->m_strFileName);
        e->Delete();
    }
    return result;
}

// ---- Text translation -------------------------------------------------------------------

TEST_F(CStdioFileTest, TextModeReadsAsTheRunTimeLibraryDoes) {
    struct Row {
        std::string file;
        std::string text;
    };
    const Row rows[] = {
        /* 0 */ {"a\r\nb", "a\nb"},
        /* 1 */ {"a\rb", "a\rb"}, // a CR on its own stays
        /* 2 */ {"a\r\r\nb", "a\r\nb"},
        /* 3 */ {"a\n\nb", "a\n\nb"},
        /* 4 */
        {"ab\x1A"
         "cd",
         "ab"}, // Ctrl-Z ends the text
        /* 5 */ {"ab\r", "ab\r"},
        /* 6 */ {"\r\n", "\n"},
        /* 7 */ {"", ""},
        /* 8 */ {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    int i = 0;
    for (const Row& row : rows) {
        CStdioFile text(Given(row.file), kReadText);
        EXPECT_EQ(ReadAll(text), row.text) << "row " << i;
        text.Close();
        CStdioFile binary(kPath, kReadBinary);
        EXPECT_EQ(ReadAll(binary), row.file) << "row " << i << ", binary";
        ++i;
    }
    CStdioFile neither(Given("x\r\ny"), CFile::modeRead);
    EXPECT_EQ(ReadAll(neither), "x\ny") << "text is the default";
}

// Wherever a CR LF falls relative to the stream's buffer, it reads as one LF.
TEST_F(CStdioFileTest, LineEndsAcrossTheBuffer) {
    for (std::size_t at : {4093u, 4094u, 4095u, 4096u, 4097u, 8191u}) {
        std::string contents(10000, 'x');
        contents.replace(at, 2, "\r\n");
        CStdioFile file(Given(contents), kReadText);
        const std::string text = ReadAll(file);
        ASSERT_EQ(text.size(), 9999u) << at;
        EXPECT_EQ(text.find('\n'), at) << at;
        EXPECT_EQ(text.find('\r'), std::string::npos) << at;
        EXPECT_EQ(file.GetPosition(), 10000u) << at;
    }
}

TEST_F(CStdioFileTest, TextModeWritesCrLf) {
    {
        CStdioFile file(kPath, kCreateText);
        file.WriteString("one\ntwo\n");
        file.WriteString("");
        file.Write("3\r\n", 3);
        EXPECT_EQ(file.GetPosition(), 14u) << "positions count the bytes in the file";
    }
    EXPECT_EQ(OnDisk(), "one\r\ntwo\r\n3\r\r\n");
    {
        CStdioFile file(kPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.WriteString("one\ntwo\n");
    }
    EXPECT_EQ(OnDisk(), "one\ntwo\n");
}

// ---- Lines ------------------------------------------------------------------------------

TEST_F(CStdioFileTest, ReadStringGivesLinesWithoutTheirEnds) {
    struct Row {
        std::string file;
        UINT flags;
        std::vector<std::string> lines;
    };
    const std::string longLine(10000, 'L');
    const Row rows[] = {
        /* 0 */ {"first\r\nsecond\n\nlast", kReadText, {"first", "second", "", "last"}},
        /* 1 */ {"only\r\n", kReadText, {"only"}},
        /* 2 */ {"", kReadText, {}},
        /* 3 */ {"\r\n\r\n", kReadText, {"", ""}},
        /* 4 */ {"a\r\nb", kReadBinary, {"a\r", "b"}}, // binary keeps the CR
        /* 5 */ {"line1\r\nline2\x1Aignored\r\n", kReadText, {"line1", "line2"}},
        /* 6 */ {longLine + "\r\n" + longLine, kReadText, {longLine, longLine}},
        /* 7 */ {std::string(128, 'p'), kReadText, {std::string(128, 'p')}},
    };
    int i = 0;
    for (const Row& row : rows) {
        CStdioFile file(Given(row.file), row.flags);
        std::vector<std::string> lines;
        CString line("junk");
        while (file.ReadString(line))
            lines.emplace_back(static_cast<LPCTSTR>(line),
                               static_cast<std::size_t>(line.GetLength()));
        EXPECT_TRUE(line.IsEmpty()) << "row " << i;
        EXPECT_EQ(lines, row.lines) << "row " << i;
        ++i;
    }
}

TEST_F(CStdioFileTest, ReadStringIntoABufferKeepsTheLineEnd) {
    constexpr char kPoison = '\x5A';
    struct Row {
        UINT nMax;
        std::vector<std::string> pieces;
    };
    const Row rows[] = {
        /* 0 */ {8, {"abcdef\n", "xy"}},
        /* 1 */ {7, {"abcdef", "\n", "xy"}},
        /* 2 */ {4, {"abc", "def", "\n", "xy"}},
        /* 3 */ {2, {"a", "b", "c", "d", "e", "f", "\n", "x", "y"}},
    };
    int i = 0;
    for (const Row& row : rows) {
        CStdioFile file(Given("abcdef\r\nxy"), kReadText);
        std::vector<std::string> pieces;
        char buffer[16];
        for (;;) {
            std::memset(buffer, kPoison, sizeof(buffer));
            LPTSTR p = file.ReadString(buffer, row.nMax);
            EXPECT_EQ(buffer[row.nMax], kPoison) << "row " << i << ": wrote past nMax";
            if (p == NULL)
                break;
            EXPECT_EQ(p, buffer);
            pieces.emplace_back(p);
        }
        EXPECT_EQ(pieces, row.pieces) << "row " << i;
        ++i;
    }

    CStdioFile file(Given("abc"), kReadText);
    char buffer[4];
    std::memset(buffer, kPoison, sizeof(buffer));
    EXPECT_EQ(file.ReadString(buffer, 0), nullptr);
    EXPECT_EQ(buffer[0], kPoison) << "no room, nothing written";
    EXPECT_EQ(file.ReadString(buffer, 1), buffer);
    EXPECT_STREQ(buffer, "");
}

// ---- Positions and mixed use ------------------------------------------------------------

TEST_F(CStdioFileTest, PositionIsTheNextByteTheProgramGets) {
    CStdioFile file(Given("ab\r\ncd\r\nef"), kReadText);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(file.GetPosition(), 4u);
    char c = 0;
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_EQ(file.Seek(0, CFile::current), 5);
    EXPECT_EQ(file.Seek(-1, CFile::current), 4);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetPosition(), 8u) << "GetLength does not move the position";
    EXPECT_EQ(file.SeekToEnd(), 10u);
    EXPECT_FALSE(file.ReadString(line));
    file.SeekToBegin();
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "ab");

    const Thrown thrown = CatchFileException([&] { file.Seek(-100, CFile::current); });
    EXPECT_EQ(thrown.cause, CFileException::badSeek);
    EXPECT_EQ(thrown.lOsError, ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(thrown.fileName, kPath);
}

TEST_F(CStdioFileTest, SeekAfterCtrlZReadsOn) {
    CStdioFile file(Given("ab\x1A"
                          "cd"),
                    kReadText);
    EXPECT_EQ(ReadAll(file), "ab");
    EXPECT_EQ(file.GetPosition(), 2u);
    file.Seek(3, CFile::begin);
    EXPECT_EQ(ReadAll(file), "cd");
}

// Binary reads come from the read-ahead buffer in runs, or straight from the file when
// they ask for a buffer or more; either way the bytes and the position are the file's.
TEST_F(CStdioFileTest, BinaryReadsInPiecesOfAnySize) {
    std::string contents(200000, '\0');
    for (std::size_t i = 0; i < contents.size(); i++)
        contents[i] = static_cast<char>(i * 7 + i / 251);
    Given(contents);
    for (const UINT nPiece : {1u, 4095u, 4096u, 4097u, 65535u, 65536u, 65537u, 200000u}) {
        SCOPED_TRACE(nPiece);
        CStdioFile file(kPath, kReadBinary);
        std::vector<char> buffer(nPiece);
        std::string got;
        for (UINT n; (n = file.Read(buffer.data(), nPiece)) > 0;) {
            got.append(buffer.data(), n);
            ASSERT_EQ(file.GetPosition(), got.size());
        }
        EXPECT_TRUE(got == contents) << "the bytes differ, read in pieces of " << nPiece;
    }
    CStdioFile file(kPath, kReadBinary);
    std::vector<char> buffer(70000);
    ASSERT_EQ(file.Read(buffer.data(), 10), 10u);
    EXPECT_EQ(file.Seek(100000, CFile::begin), 100000);
    ASSERT_EQ(file.Read(buffer.data(), 70000), 70000u);
    EXPECT_EQ(std::string(buffer.data(), 70000), contents.substr(100000, 70000));
    EXPECT_EQ(file.Read(buffer.data(), 70000), 30000u) << "the rest of the file";
    EXPECT_EQ(file.Read(buffer.data(), 1), 0u);
}

TEST_F(CStdioFileTest, ReadsAndWritesMix) {
    CStdioFile file(Given("0123456789"), CFile::modeReadWrite | CFile::typeBinary);
    char buffer[16] = {};
    ASSERT_EQ(file.Read(buffer, 2), 2u);
    file.Write("AB", 2); // at the position the reads reached, not at the buffer's end
    EXPECT_EQ(file.GetPosition(), 4u);
    ASSERT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "45");
    file.SeekToBegin();
    EXPECT_EQ(ReadAll(file), "01AB456789");

    file.Seek(-2, CFile::end);
    file.Write("YZ!", 3);
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    file.Write("+", 1);
    file.Close();
    EXPECT_EQ(OnDisk(), "01AB4+");
}

TEST_F(CStdioFileTest, WritesWaitInTheBufferUntilFlushed) {
    CStdioFile file(kPath, kCreateText);
    file.WriteString("pending\n");
    EXPECT_EQ(OnDisk(), "") << "the text is still in the buffer";
    EXPECT_EQ(file.GetLength(), 9u);
    EXPECT_EQ(OnDisk(), "pending\r\n") << "GetLength writes the buffer out";
    file.WriteString("more");
    file.Flush();
    EXPECT_EQ(OnDisk(), "pending\r\nmore");
    file.WriteString("\nend");
    file.Seek(0, CFile::begin);
    EXPECT_EQ(OnDisk(), "pending\r\nmore\r\nend") << "Seek writes the buffer out";
    file.Write("P", 1);
    {
        CStdioFile second; // the destructor writes out and closes
        ASSERT_TRUE(second.Open("C:\\TEMP\\SECOND.TXT", kCreateText));
        second.WriteString("bye\n");
    }
    EXPECT_EQ(ReadHostFile(machine_.HostPath("C:\\TEMP\\SECOND.TXT")), "bye\r\n");
    file.Abort(); // also writes out what it can
    EXPECT_EQ(OnDisk(), "Pending\r\nmore\r\nend");
}

// ---- Failures ---------------------------------------------------------------------------

TEST_F(CStdioFileTest, FullDiskThrowsWhenTheBufferGoesOut) {
    SetFreeSpaceOfA(1024);
    {
        CStdioFile file("A:\\LOG.TXT", kCreateText);
        file.WriteString(std::string(3000, 'x').c_str()); // fits the buffer, not the disk
        const Thrown thrown = CatchFileException([&] { file.Close(); });
        EXPECT_EQ(thrown.cause, CFileException::diskFull);
        EXPECT_EQ(thrown.lOsError, ERROR_DISK_FULL);
        EXPECT_EQ(thrown.fileName, "A:\\LOG.TXT");
        EXPECT_EQ(file.m_pStream, nullptr);
        EXPECT_EQ(file.m_hFile, CFile::hFileNull) << "closed in spite of the failure";
    }
    {
        // More than the buffer holds: the write itself fails when the buffer goes out.
        CStdioFile file("A:\\LOG.TXT", kCreateText);
        const std::string big(10000, 'y');
        EXPECT_EQ(CatchFileException([&] { file.Write(big.data(), 10000); }).cause,
                  CFileException::diskFull);
        file.WriteString(std::string(2000, 'z').c_str());
        EXPECT_EQ(CatchFileException([&] { file.Flush(); }).cause, CFileException::diskFull);
        file.WriteString("fits");
        file.Flush();
        EXPECT_EQ(file.GetLength(), 4u) << "the failed data is dropped, later data goes in";
        file.WriteString(std::string(3000, 'z').c_str());
        EXPECT_NO_THROW(file.Abort());
    }
    {
        CStdioFile file("A:\\LOG.TXT", kCreateText);
        file.WriteString(std::string(3000, 'w').c_str());
        // The destructor must not throw either.
    }
}

TEST_F(CStdioFileTest, OpenFailsAsCFileDoes) {
    CStdioFile file;
    CFileException error;
    EXPECT_FALSE(file.Open("C:\\TEMP\\NONE.TXT", kReadText, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(error.m_strFileName, "C:\\TEMP\\NONE.TXT");
    EXPECT_EQ(file.m_pStream, nullptr);

    const Thrown thrown = CatchFileException([] { CStdioFile f("C:\\NOPE\\X.TXT", kReadText); });
    EXPECT_EQ(thrown.cause, CFileException::badPath);
    EXPECT_EQ(thrown.fileName, "C:\\NOPE\\X.TXT");

    CStdioFile opened(Given("x"), kReadText);
    bool bNotSupported = false;
    try {
        delete opened.Duplicate();
    } catch (CNotSupportedException* e) {
        bNotSupported = true;
        e->Delete();
    }
    EXPECT_TRUE(bNotSupported);

    // Opening again closes the first file.
    ASSERT_TRUE(opened.Open(kPath, CFile::modeWrite | CFile::shareExclusive));
    opened.Close();
    EXPECT_EQ(opened.m_pStream, nullptr);
}

} // namespace
