#!/usr/bin/env python3
"""Writes a C++ source that holds the declarations of our win32/*.h against the system's
own headers (<windows.h> and the rest, as win32/win32.h includes them on Windows).

    gen_checks.py OUT.cpp HEADER.h...

Compiled by the Windows build, it fails to compile at the first name, value, signature or
layout where our headers and the system's part ways:

- every object-like macro: the same value (static_assert; a value made by a cast to a
  pointer or handle is compared when the program runs, see RunPointerChecks); a text
  (a string literal, or a macro that is one) the same characters of the same type; a
  type (REFIID, IShellLink) the same type; an object (IID_IShellLink) the same object; a
  return type with its calling convention (STDMETHODIMP) the same function type; an
  empty one (WINAPI, IN) and every function-like macro: defined;
- every function: the same type, calling convention included;
- every structure: the same size, alignment and offset of each member, member names
  included (our definition is compiled beside the system's, in namespace ours);
- every plain type: the same size and signedness.

Names listed in compat/known.txt are left out, each with the reason written there.
"""
import re
import sys

CAST_TO_POINTER = re.compile(r"\(\s*(?:[A-Z_][A-Z0-9_]*|void\s*\*|[A-Za-z_]\w*\s*\*)\s*\)\s*\(?")
POINTERISH = re.compile(r"\b(HANDLE|HKEY|HWND|HINSTANCE|HMODULE|HICON|HCURSOR|HBRUSH|HFONT|HBITMAP|"
                        r"HPEN|HPALETTE|HRGN|HGDIOBJ|HMENU|HDC|LPSTR|LPCSTR|LPWSTR|LPVOID|PVOID|"
                        r"SC_HANDLE|WNDPROC|DLGPROC|LPTSTR|void\s*\*)\s*\)|\bMAKEINTRESOURCE|\bMAKEINTATOM")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def logical_lines(text):
    return text.replace("\\\n", " ").split("\n")


def read_known(path):
    names = set()
    try:
        with open(path) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    names.add(line.split()[0])
    except FileNotFoundError:
        pass
    return names


def macros(text):
    out = []
    for line in logical_lines(text):
        m = re.match(r"\s*#\s*define\s+(\w+)(\()?\s*(.*)$", line)
        if not m:
            continue
        name, function_like, value = m.group(1), m.group(2), m.group(3).strip()
        out.append((name, bool(function_like), value))
    return out


def top_level_split(body, sep=";"):
    parts, depth, cur = [], 0, ""
    for ch in body:
        if ch in "{(":
            depth += 1
        elif ch in "})":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return parts


def member_names(body):
    names = []
    for part in top_level_split(body):
        part = part.strip()
        if not part:
            continue
        anonymous = re.fullmatch(r"(?:struct|union)\s*\{(.*)\}", part, flags=re.S)
        if anonymous:  # its members are the enclosing structure's
            names.extend(member_names(anonymous.group(1)))
            continue
        part = re.sub(r"\[[^\]]*\]", "", part)  # array bounds
        part = re.sub(r"\{.*\}", " ", part, flags=re.S)  # nested bodies
        part = re.sub(r":\s*\d+\s*$", "", part)  # bit fields
        for decl in part.split(","):
            m = re.search(r"(\w+)\s*$", decl.strip())
            if m:
                names.append(m.group(1))
    return names


def structures(text):
    """typedef struct/union [tag] { ... } NAME[, *PNAME...];"""
    out = []
    for m in re.finditer(r"typedef\s+(struct|union)\s*(\w*)\s*\{", text):
        depth, i = 1, m.end()
        while depth and i < len(text):
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        body = text[m.end():i - 1]
        tail = re.match(r"\s*([^;]*);", text[i:])
        names = [n.strip() for n in tail.group(1).split(",")]
        # The packing in force where the structure stands: #pragma pack(push, N) ... pop.
        pack = None
        for p in re.finditer(r"#\s*pragma\s+pack\s*\(\s*(push\s*,\s*(\d+)|pop)\s*\)", text[:m.start()]):
            pack = p.group(2)
        out.append((m.group(1), m.group(2), body, names[0], text[m.start():i + tail.end()], pack,
                    [n.lstrip("*").strip() for n in names]))
    return out


def functions(text):
    out = []
    # Preprocessor lines end a declaration as a semicolon would.
    text = "\n".join(";" if l.lstrip().startswith("#") else l for l in logical_lines(text))
    flat = re.sub(r"\s+", " ", text)
    for m in re.finditer(r"(?:^|[;}{] )((?:const )?\w[\w\s\*]*?\b(WINAPIV?|APIENTRY|CALLBACK)? ?\*?"
                         r"\b(\w+)\(([^()]*(?:\([^()]*\)[^()]*)*)\))(?=;)", flat):
        decl, name = m.group(1), m.group(3)
        if decl.startswith(("typedef", "return", "define")) or name in ("if", "while"):
            continue
        head = decl[:decl.index(name + "(")].strip()
        if not head or "(" in head:
            continue
        out.append((name, head, m.group(4)))
    return out


def plain_typedefs(text):
    out = []
    for m in re.finditer(r"typedef\s+([\w:\s]+?)\s+(\w+)\s*;", text):
        base, name = m.group(1).strip(), m.group(2)
        if base.startswith(("struct", "union", "enum")):
            continue
        out.append((name, base))
    return out


def main():
    out_path, headers = sys.argv[1], sys.argv[2:]
    known = read_known(__file__.rsplit("/", 1)[0] + "/known.txt")
    lines = [
        "// Generated by platform/win32/compat/gen_checks.py from our win32/*.h: each of our",
        "// declarations against the system's own. Do not edit.",
        '#include "win32/compat/checks.h"',
        '#include "win32/win32.h"',
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <string_view>",
        "#include <type_traits>",
        "",
        "// Two macros of one expansion compare equal by construction; that is the point.",
        '#pragma GCC diagnostic ignored "-Wtautological-compare"',
        '#pragma GCC diagnostic ignored "-Wignored-attributes"',
        "",
        "namespace ours {",
    ]
    asserts, pointer_checks, seen, pointer_names = [], [], set(), set()
    texts = {h: strip_comments(open(h).read()) for h in headers}
    function_names = {f[0] for t in texts.values() for f in functions(t)}
    function_macros = {m[0] for t in texts.values() for m in macros(t) if m[1]}
    type_names = {n for t in texts.values() for s in structures(t) for n in s[6]}
    type_names |= {n for t in texts.values() for n, _ in plain_typedefs(t)}
    type_names |= {n for t in texts.values() for n in re.findall(r"typedef[^;{}]*?\b(\w+)\s*;", t)}
    type_names |= {n for t in texts.values() for n in re.findall(r"\b(?:class|struct)\s+(\w+)\s*[:{]", t)}
    object_names = {n for t in texts.values() for n in re.findall(r"\bextern\s+const\s+\w+\s+(\w+)\s*;", t)}
    # Macros that expand to nothing: calling conventions (WINAPI) and annotations (IN).
    empty_macros = {m[0] for t in texts.values() for m in macros(t) if not m[1] and not m[2]}
    # Macros whose value is a text, directly or through another such macro.
    text_macros = set()
    for t in texts.values():
        for name, function_like, value in macros(t):
            if not function_like and (value.startswith('"') or value in text_macros):
                text_macros.add(name)
    for header in headers:
        text = texts[header]
        short = header.rsplit("/", 1)[-1]
        for name, function_like, value in macros(text):
            if name in known or name in seen or name.endswith("_H"):
                continue
            seen.add(name)
            type_value = re.fullmatch(r"(?:const\s+)?(\w+)\s*[&*]*", value)
            convention_value = re.fullmatch(r"(\w+)\s+(\w+)", value)
            if function_like or not value:
                asserts.append(f'#ifndef {name}\n#error "{short}: {name} is no macro of the system"\n#endif')
            elif value in ("const", "void"):
                continue
            elif name in text_macros:
                # The type too: a wide text would not make a string_view of char.
                asserts.append(f'static_assert(std::string_view({name}) == std::string_view({value}), '
                               f'"{short}: {name}");')
            elif value in object_names:
                asserts.append(f'static_assert(&{name} == &::{value}, "{short}: {name}");')
            elif type_value and type_value.group(1) in type_names and value not in type_names:
                asserts.append(f'static_assert(std::is_same_v<{name}, {value}>, "{short}: {name}");')
            elif convention_value and convention_value.group(2) in empty_macros:
                probe = f"probe_{name}"
                asserts.append(f'namespace {probe} {{\n{name} ours();\n{value} system();\n'
                               f'static_assert(std::is_same_v<decltype(ours), decltype(system)>, '
                               f'"{short}: {name}");\n}} // namespace {probe}')
            elif value in function_macros:
                asserts.append(f'#ifndef {name}\n#error "{short}: {name} is no macro of the system"\n#endif')
            elif value in type_names:
                asserts.append(f'static_assert(std::is_same_v<{name}, ::{value}>, "{short}: {name}");')
            elif value in function_names:
                asserts.append(f'static_assert(&{name} == &::{value}, "{short}: {name}");')
            elif POINTERISH.search(value) or value in pointer_names:
                pointer_checks.append((name, value, short))
                pointer_names.add(name)
            else:
                asserts.append(f'static_assert(static_cast<long long>({name}) == '
                               f'static_cast<long long>({value}), "{short}: {name}");')
        for kind, tag, body, name, definition, pack, _ in structures(text):
            if name in known:
                continue
            if pack:
                lines.append(f"#pragma pack(push, {pack})")
            lines.append(definition.replace("typedef " + kind + " " + tag,
                                            "typedef " + kind + " " + (tag + "_ours" if tag else ""), 1))
            if pack:
                lines.append("#pragma pack(pop)")
            asserts.append(f'static_assert(sizeof(ours::{name}) == sizeof(::{name}), "{short}: size of {name}");')
            asserts.append(f'static_assert(alignof(ours::{name}) == alignof(::{name}), "{short}: alignment of {name}");')
            for member in member_names(body):
                asserts.append(f'static_assert(offsetof(ours::{name}, {member}) == offsetof(::{name}, {member}), '
                               f'"{short}: {name}::{member}");')
        for name, head, params in functions(text):
            if name in known:
                continue
            head = re.sub(r"\bWINAPIV\b", "WINAPIV", head)
            m = re.match(r"(.*?)\s*\b(WINAPIV|WINAPI|APIENTRY|CALLBACK)\s*$", head)
            ret, conv = (m.group(1), m.group(2)) if m else (head, "")
            asserts.append(f'static_assert(std::is_same_v<{ret} ({conv}*)({params}), decltype(&::{name})>, '
                           f'"{short}: type of {name}");')
        for name, base in plain_typedefs(text):
            if name in known or base in ("void",):
                continue
            asserts.append(f'static_assert(sizeof({base}) == sizeof(::{name}) && '
                           f'std::is_signed_v<{base}> == std::is_signed_v<::{name}>, "{short}: {name}");')
    lines.append("} // namespace ours")
    lines.append("")
    lines.extend(asserts)
    lines.append("")
    lines.append("// Values made by a cast to a pointer or handle cannot be compared by the compiler;")
    lines.append("// this names the first that differs, or returns nullptr.")
    lines.append("const char* RunPointerChecks() {")
    for name, value, short in pointer_checks:
        lines.append(f"    if ((std::uintptr_t)({name}) != (std::uintptr_t)({value}))")
        lines.append(f'        return "{short}: {name}";')
    lines.append("    return nullptr;")
    lines.append("}")
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
