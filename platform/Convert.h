#pragma once
// Decimal conversions with the platform's semantics: signed decimal only, no trimming.
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// Parses a signed decimal 32-bit number; raises EConvertError otherwise.
int32_t StrToInt(std::string_view text);
// As StrToInt, but gives Default for anything that is not such a number.
int32_t StrToIntDef(std::string_view text, int32_t Default);
// Parses a signed decimal 64-bit number; raises EConvertError otherwise.
int64_t StrToInt64(std::string_view text);
// True and the value when text is a signed decimal number within int64.
bool TryStrToInt64(std::string_view text, int64_t& value);

std::string IntToStr(int64_t value);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

} // namespace vt
