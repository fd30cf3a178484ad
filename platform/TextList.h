#pragma once
// Ordered text lists: a plain vector of byte strings plus the few helpers the programs use.
#include <string>
#include <string_view>
#include <vector>

namespace vt {

using TStringList = std::vector<std::string>;

// Element at index, raising EListError ("List index out of bounds (n)") when it does not exist.
const std::string& ListAt(const TStringList& list, std::size_t index);
std::string& ListAt(TStringList& list, std::size_t index);

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
TStringList SplitLines(std::string_view text);
// Joins lines, each followed by the given line break.
std::string JoinLines(const TStringList& lines, std::string_view lineBreak = "\r\n");

// name=value lookup: the value of the first entry whose name equals name (case-insensitive
// ASCII), or "" when there is none.
std::string ValueOf(const TStringList& list, std::string_view name);

std::string Trim(std::string_view text);

} // namespace vt
