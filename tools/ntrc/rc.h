// ntrc: the resource compiler's interface, used by its command line and its tests.
//
// A script is read in two passes: the preprocessor (preprocessor.cpp) turns the files
// into tokens, following #include, #define and the conditional directives; the parser
// (parser.cpp) reads the resource statements from those tokens and builds each
// resource's binary form, reading .ico and .bmp files (images.cpp) as it goes.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ntrc {

struct Location {
    std::string file;
    int line = 0;
};

// Every problem with the input is reported as "FILE:LINE: error: MESSAGE".
class Error : public std::runtime_error {
public:
    Error(const Location& where, const std::string& message)
        : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": error: " + message),
          where_(where), message_(message) {}

    const Location& where() const { return where_; }
    const std::string& message() const { return message_; }

private:
    Location where_;
    std::string message_;
};

struct Token {
    enum class Kind { Ident, Number, String, Punct, End };
    Kind kind = Kind::End;
    std::string text;         // identifier name, punctuation character, number as written
    std::uint32_t value = 0;  // numbers
    std::u16string str;       // strings, already UTF-16
    bool spaceBefore = false; // white space (or a line start) precedes the token
    Location where;
};

// A resource type or name: an ordinal or an upper-cased name.
struct ResId {
    bool isName = false;
    std::uint16_t number = 0;
    std::u16string name;

    static ResId Number(std::uint16_t n) { return {false, n, {}}; }
};

// Resource types that ntrc writes.
inline constexpr std::uint16_t kRtBitmap = 2;
inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtDialog = 5;
inline constexpr std::uint16_t kRtString = 6;
inline constexpr std::uint16_t kRtGroupIcon = 14;

struct Resource {
    ResId type;
    ResId name;
    std::uint16_t language = 0x0409;
    std::uint16_t memoryFlags = 0x1030; // MOVEABLE | PURE | DISCARDABLE
    std::vector<std::uint8_t> data;
};

struct Options {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines; // -D NAME[=VALUE]
};

struct Script {
    std::vector<Resource> resources;
    std::vector<std::string> dependencies; // every file read: scripts, headers, images
};

// Tokens of a script file and everything it includes; throws Error.
std::vector<Token> Preprocess(const std::string& path, const Options& options,
                              std::vector<std::string>* dependencies);
// The same for a script held in memory; includes are looked for beside `name`.
std::vector<Token> PreprocessText(const std::string& text, const std::string& name,
                                  const Options& options, std::vector<std::string>* dependencies);

// Resources from preprocessed tokens; throws Error.
std::vector<Resource> Parse(const std::vector<Token>& tokens, const Options& options,
                            std::vector<std::string>* dependencies);

Script CompileFile(const std::string& path, const Options& options = {});
Script CompileText(const std::string& text, const std::string& name = "<script>",
                   const Options& options = {});

// The value of a predefined constant (WS_*, DS_*, BS_*, SS_*, ES_*, LBS_*, CBS_*,
// SBS_*, WS_EX_*, IDOK ...), if `name` is one.
bool LookupConstant(const std::string& name, std::uint32_t* value);

// Binary forms of image files. The location names the statement for messages.
std::vector<std::uint8_t> BitmapFileToDib(const std::vector<std::uint8_t>& file,
                                          const std::string& fileName, const Location& where);

struct IconImage {
    std::uint8_t width = 0, height = 0, colorCount = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::vector<std::uint8_t> data; // BITMAPINFOHEADER, colours, XOR and AND masks
};
std::vector<IconImage> ReadIconFile(const std::vector<std::uint8_t>& file,
                                    const std::string& fileName, const Location& where);

// Outputs (output.cpp).
std::string GenerateCpp(const std::vector<Resource>& resources, const std::string& function,
                        const std::string& header, const std::string& sourceName);
std::vector<std::uint8_t> WriteRes(const std::vector<Resource>& resources);
std::string ListResources(const std::vector<Resource>& resources);

// Code page 1252 to UTF-16.
std::u16string AnsiToUtf16(const std::string& ansi);

} // namespace ntrc
