// ntrc: compiles a resource script into the binary resources of the simulated machine.
//
//   ntrc [-I DIR]... [-D NAME[=VALUE]]... SCRIPT.rc
//        [-o OUT.cpp [--function NAME] [--header FILE]] [--res OUT.res] [--list]
//        [--depfile FILE]
#include "rc.h"

#include <fstream>
#include <iostream>

namespace {

constexpr const char* kUsage =
    "usage: ntrc [-I DIR]... [-D NAME[=VALUE]]... SCRIPT.rc\n"
    "            [-o OUT.cpp [--function NAME] [--header FILE]] [--res OUT.res] [--list]\n"
    "            [--depfile FILE]\n";

int Usage(const std::string& message) {
    std::cerr << "ntrc: " << message << "\n" << kUsage;
    return 2;
}

bool WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    out.close();
    return static_cast<bool>(out);
}

// Make's rules for a name in a dependency file: spaces and '#' escaped with a backslash,
// '$' doubled.
std::string DepName(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    ntrc::Options options;
    std::string script, cppOut, resOut, depfile, function = "RegisterResources", header;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc)
                return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "-I" || a == "-D" || a == "-o" || a == "--function" || a == "--header" ||
            a == "--res" || a == "--depfile") {
            const char* v = value(a.c_str());
            if (!v)
                return Usage(a + " needs a value");
            if (a == "-I") {
                options.includeDirs.emplace_back(v);
            } else if (a == "-D") {
                const std::string d = v;
                const auto eq = d.find('=');
                options.defines.emplace_back(d.substr(0, eq),
                                             eq == std::string::npos ? "" : d.substr(eq + 1));
            } else if (a == "-o") {
                cppOut = v;
            } else if (a == "--function") {
                function = v;
            } else if (a == "--header") {
                header = v;
            } else if (a == "--res") {
                resOut = v;
            } else {
                depfile = v;
            }
        } else if (a == "--list") {
            list = true;
        } else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a);
        } else if (script.empty()) {
            script = a;
        } else {
            return Usage("more than one script given");
        }
    }
    if (script.empty())
        return Usage("no script given");
    if (cppOut.empty() && resOut.empty() && !list)
        return Usage("nothing to do: give -o, --res or --list");

    ntrc::Script compiled;
    try {
        compiled = ntrc::CompileFile(script, options);
    } catch (const ntrc::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }

    if (!cppOut.empty() &&
        !WriteFile(cppOut, ntrc::GenerateCpp(compiled.resources, function, header, script))) {
        std::cerr << "ntrc: cannot write " << cppOut << "\n";
        return 1;
    }
    if (!resOut.empty()) {
        const auto res = ntrc::WriteRes(compiled.resources);
        if (!WriteFile(resOut, std::string(res.begin(), res.end()))) {
            std::cerr << "ntrc: cannot write " << resOut << "\n";
            return 1;
        }
    }
    if (!depfile.empty()) {
        std::string deps = DepName(!cppOut.empty() ? cppOut : resOut) + ":";
        for (const std::string& d : compiled.dependencies)
            deps += " \\\n  " + DepName(d);
        if (!WriteFile(depfile, deps + "\n")) {
            std::cerr << "ntrc: cannot write " << depfile << "\n";
            return 1;
        }
    }
    if (list)
        std::cout << ntrc::ListResources(compiled.resources);
    return 0;
}
