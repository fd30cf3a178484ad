#pragma once
// Builds a VS_VERSIONINFO blob, laid out as the resource compilers do: 32-bit aligned nodes,
// UTF-16 keys and string values, string lengths counted in characters with their NUL.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vt {

struct TVersionStringTable {
    std::string Id; // language and code page as 8 hex digits, e.g. "041D04E4"
    std::vector<std::pair<std::string, std::string>> Strings; // name, value; UTF-8
};

struct TVersionResource {
    uint16_t FileVersion[4] = {0, 0, 0, 0};
    uint16_t ProductVersion[4] = {0, 0, 0, 0};
    uint32_t FileFlagsMask = 0x3F;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0x40004; // VOS_NT_WINDOWS32
    uint32_t FileType = 1;     // VFT_APP
    uint32_t FileSubtype = 0;
    std::vector<TVersionStringTable> Tables;
    std::vector<uint32_t> Translations; // language in the low word, code page in the high word
    bool WithVarFileInfo = true;
};

// The blob; raises vt::Exception when a node outgrows the format's 16-bit lengths.
std::string BuildVersionResource(const TVersionResource& res);

// "1.2.3" or "1.2.3.4" to the four numbers of a fixed version; false when it is not that form.
bool ParseVersionNumbers(const std::string& text, uint16_t (&numbers)[4]);

} // namespace vt
