// mkpe: writes a PE file (program, DLL or driver) carrying a version resource.
//
//   mkpe OUTPUT [--kind gui|console|dll|driver] [--file-version 1.2.3.4]
//        [--product-version 1.2.3.4] [--company TEXT] [--description TEXT]
//        [--product TEXT] [--original-filename NAME] [--driver-model NAME]
//        [--string KEY=VALUE]... [--language 0409] [--codepage 04B0] [--no-version]
#include "sim/kernel/pe_writer.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: mkpe OUTPUT [--kind gui|console|dll|driver] [--file-version V]\n"
    "            [--product-version V] [--company TEXT] [--description TEXT]\n"
    "            [--product TEXT] [--original-filename NAME] [--driver-model NAME]\n"
    "            [--string KEY=VALUE]... [--language HEX] [--codepage HEX] [--no-version]\n"
    "  V is up to four numbers below 65536 (1.2.3.4). The kind defaults from the\n"
    "  extension: .dll a DLL, .sys a native-subsystem driver, anything else a GUI program.\n";

int Usage(const std::string& message) {
    if (!message.empty())
        std::cerr << "mkpe: " << message << "\n";
    std::cerr << kUsage;
    return 2;
}

bool ParseHex16(const std::string& text, WORD& out) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > 0xFFFF)
        return false;
    out = static_cast<WORD>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage("");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    std::string output, kind, fileVersion = "1.0.0.0", productVersion, modelName;
    sim::pe::StandardStrings strings;
    bool withVersion = true;
    WORD language = 0x0409, codePage = 0x04B0;
    std::vector<std::pair<std::string, std::string>> extra;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--no-version") {
            withVersion = false;
        } else if (a == "--kind" || a == "--file-version" || a == "--product-version" ||
                   a == "--company" || a == "--description" || a == "--product" ||
                   a == "--original-filename" || a == "--driver-model" || a == "--string" ||
                   a == "--language" || a == "--codepage") {
            if (!value(v))
                return Usage(a + " needs a value");
            if (a == "--kind")
                kind = v;
            else if (a == "--file-version")
                fileVersion = v;
            else if (a == "--product-version")
                productVersion = v;
            else if (a == "--company")
                strings.company = v;
            else if (a == "--description")
                strings.description = v;
            else if (a == "--product")
                strings.product = v;
            else if (a == "--original-filename")
                strings.fileName = v;
            else if (a == "--driver-model")
                modelName = v;
            else if (a == "--language" && !ParseHex16(v, language))
                return Usage("--language takes four hex digits, not \"" + v + "\"");
            else if (a == "--codepage" && !ParseHex16(v, codePage))
                return Usage("--codepage takes four hex digits, not \"" + v + "\"");
            else if (a == "--string") {
                const auto eq = v.find('=');
                if (eq == std::string::npos || eq == 0)
                    return Usage("--string takes KEY=VALUE, not \"" + v + "\"");
                extra.emplace_back(v.substr(0, eq), v.substr(eq + 1));
            }
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (output.empty()) {
            output = a;
        } else {
            return Usage("more than one output file given");
        }
    }
    if (output.empty())
        return Usage("no output file given");

    sim::pe::ImageOptions options;
    std::string ext = std::filesystem::path(output).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kind.empty())
        kind = ext == ".dll" ? "dll" : ext == ".sys" ? "driver" : "gui";
    if (!sim::pe::ParseImageKind(kind, options.kind))
        return Usage("unknown kind \"" + kind + "\" (gui, console, dll or driver)");

    sim::pe::Version file, product;
    if (!sim::pe::ParseVersion(fileVersion, file))
        return Usage("bad file version \"" + fileVersion + "\"");
    if (productVersion.empty())
        product = file;
    else if (!sim::pe::ParseVersion(productVersion, product))
        return Usage("bad product version \"" + productVersion + "\"");
    if (withVersion) {
        if (strings.fileName.empty())
            strings.fileName = std::filesystem::path(output).filename().string();
        if (!modelName.empty())
            strings.extra.emplace_back("SimDriverModel", modelName);
        strings.extra.insert(strings.extra.end(), extra.begin(), extra.end());
        options.version = sim::pe::MakeVersionInfo(file, product, strings);
        options.version->language = language;
        options.version->codePage = codePage;
    } else if (!modelName.empty() || !extra.empty()) {
        return Usage("--driver-model and --string need a version resource");
    }
    if (!sim::pe::WriteImage(output, options)) {
        std::cerr << "mkpe: " << output << ": cannot be written\n";
        return 1;
    }
    return 0;
}
