// The machine's ANSI code page (1252): letter case and the conversion between the
// ANSI bytes that programs see and the UTF-8 names that the host folders hold.
#pragma once

#include <string>
#include <string_view>

namespace sim::charset {

// Code page 1252 letter case; bytes without a case are returned unchanged.
char ToUpper(char c);
char ToLower(char c);
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);

// Compares ignoring letter case: <0, 0, >0 like strcmp, on upper-cased bytes.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);

// The text without the spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view s);

// ANSI text to UTF-8 and back. Characters that code page 1252 cannot hold become '?'.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

// 16-bit wide text to ANSI and back (used for resources and %S).
std::string WideToAnsi(std::u16string_view wide);
std::u16string AnsiToWide(std::string_view ansi);

} // namespace sim::charset
