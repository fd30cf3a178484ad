// English language names as Windows' version-information service shows them.
#include "platform/VersionInfo.h"

#include <cstring>
#include <iterator>

namespace vt {

namespace {

struct TLanguageName {
    uint16_t Id;
    const char* Name; // ANSI (Windows-1252)
};

// Sorted by identifier. Primary-language-only identifiers (SUBLANG_NEUTRAL) carry the bare name.
constexpr TLanguageName kNames[] = {
    {0x0000, "Language Neutral"},
    {0x0001, "Arabic"},
    {0x0002, "Bulgarian"},
    {0x0003, "Catalan"},
    {0x0004, "Chinese"},
    {0x0005, "Czech"},
    {0x0006, "Danish"},
    {0x0007, "German"},
    {0x0008, "Greek"},
    {0x0009, "English"},
    {0x000A, "Spanish"},
    {0x000B, "Finnish"},
    {0x000C, "French"},
    {0x000D, "Hebrew"},
    {0x000E, "Hungarian"},
    {0x000F, "Icelandic"},
    {0x0010, "Italian"},
    {0x0011, "Japanese"},
    {0x0012, "Korean"},
    {0x0013, "Dutch"},
    {0x0014, "Norwegian"},
    {0x0015, "Polish"},
    {0x0016, "Portuguese"},
    {0x0018, "Romanian"},
    {0x0019, "Russian"},
    {0x001A, "Croatian"},
    {0x001B, "Slovak"},
    {0x001C, "Albanian"},
    {0x001D, "Swedish"},
    {0x001E, "Thai"},
    {0x001F, "Turkish"},
    {0x0021, "Indonesian"},
    {0x0022, "Ukrainian"},
    {0x0023, "Belarusian"},
    {0x0024, "Slovenian"},
    {0x0025, "Estonian"},
    {0x0026, "Latvian"},
    {0x0027, "Lithuanian"},
    {0x002A, "Vietnamese"},
    {0x0038, "Faroese"},
    {0x0039, "Hindi"},
    {0x007F, "Invariant Language"},
    {0x0400, "Process Default Language"},
    {0x0401, "Arabic (Saudi Arabia)"},
    {0x0402, "Bulgarian"},
    {0x0403, "Catalan"},
    {0x0404, "Chinese (Taiwan)"},
    {0x0405, "Czech"},
    {0x0406, "Danish"},
    {0x0407, "German (Germany)"},
    {0x0408, "Greek"},
    {0x0409, "English (United States)"},
    {0x040A, "Spanish (Traditional Sort)"},
    {0x040B, "Finnish"},
    {0x040C, "French (France)"},
    {0x040D, "Hebrew"},
    {0x040E, "Hungarian"},
    {0x040F, "Icelandic"},
    {0x0410, "Italian (Italy)"},
    {0x0411, "Japanese"},
    {0x0412, "Korean"},
    {0x0413, "Dutch (Netherlands)"},
    {0x0414, "Norwegian (Bokm\xE5l)"},
    {0x0415, "Polish"},
    {0x0416, "Portuguese (Brazil)"},
    {0x0418, "Romanian"},
    {0x0419, "Russian"},
    {0x041A, "Croatian"},
    {0x041B, "Slovak"},
    {0x041C, "Albanian"},
    {0x041D, "Swedish"},
    {0x041E, "Thai"},
    {0x041F, "Turkish"},
    {0x0421, "Indonesian"},
    {0x0422, "Ukrainian"},
    {0x0423, "Belarusian"},
    {0x0424, "Slovenian"},
    {0x0425, "Estonian"},
    {0x0426, "Latvian"},
    {0x0427, "Lithuanian"},
    {0x042A, "Vietnamese"},
    {0x0438, "Faroese"},
    {0x0439, "Hindi"},
    {0x0800, "System Default Language"},
    {0x0804, "Chinese (PRC)"},
    {0x0807, "German (Switzerland)"},
    {0x0809, "English (United Kingdom)"},
    {0x080A, "Spanish (Mexico)"},
    {0x080C, "French (Belgium)"},
    {0x0810, "Italian (Switzerland)"},
    {0x0813, "Dutch (Belgium)"},
    {0x0814, "Norwegian (Nynorsk)"},
    {0x0816, "Portuguese (Portugal)"},
    {0x081D, "Swedish (Finland)"},
    {0x0C04, "Chinese (Hong Kong S.A.R.)"},
    {0x0C07, "German (Austria)"},
    {0x0C09, "English (Australia)"},
    {0x0C0A, "Spanish (International Sort)"},
    {0x0C0C, "French (Canada)"},
    {0x1004, "Chinese (Singapore)"},
    {0x1007, "German (Luxembourg)"},
    {0x1009, "English (Canada)"},
    {0x100C, "French (Switzerland)"},
    {0x1404, "Chinese (Macau S.A.R.)"},
    {0x1409, "English (New Zealand)"},
    {0x140C, "French (Luxembourg)"},
    {0x1809, "English (Ireland)"},
    {0x1C09, "English (South Africa)"},
};

constexpr bool IsSorted() {
    for (std::size_t i = 1; i < std::size(kNames); ++i) {
        if (kNames[i - 1].Id >= kNames[i].Id)
            return false;
    }
    return true;
}
static_assert(IsSorted(), "the lookup is a binary search");

const char* NameOf(uint16_t id) {
    std::size_t lo = 0, hi = std::size(kNames);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kNames[mid].Id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < std::size(kNames) && kNames[lo].Id == id ? kNames[lo].Name : kNames[0].Name;
}

} // namespace

uint32_t VerLanguageName(uint32_t lang, char* name, uint32_t size) {
    // Like the Windows service, only the language identifier counts; a translation's code page
    // in the high word is dropped.
    const char* text = NameOf(static_cast<uint16_t>(lang & 0xFFFF));
    const auto length = static_cast<uint32_t>(std::strlen(text));
    if (!name)
        return length;
    if (size == 0)
        return 0;
    const uint32_t n = length < size - 1 ? length : size - 1;
    std::memcpy(name, text, n);
    name[n] = '\0';
    return n;
}

} // namespace vt
