#pragma once
// The 8-bit ANSI code page of our texts. Windows uses the system's code page; elsewhere the
// version texts are taken as Windows-1252, the code page our own version resources declare
// (Latin-1 plus the printable characters Windows-1252 places at 0x80-0x9F).
#include <string>
#include <string_view>

namespace vt {

// UTF-16 to Windows-1252; a character outside the code page becomes '?'.
std::string Utf16ToAnsi(std::u16string_view text);
// Windows-1252 to UTF-16; the five unassigned bytes map to the C1 control of the same value.
std::u16string AnsiToUtf16(std::string_view text);
// UTF-8 to UTF-16 (build tools take their texts as UTF-8); a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace vt
