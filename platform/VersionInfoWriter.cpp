#include "platform/VersionInfoWriter.h"

#include "platform/AnsiText.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <charconv>

namespace vt {

namespace {

void PutU16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
void PutText(std::string& out, const std::u16string& text) {
    for (char16_t c : text)
        PutU16(out, c);
    PutU16(out, 0);
}
void Pad(std::string& out) {
    while (out.size() % 4 != 0)
        out += '\0';
}

// One node: header, key, value and the children, each child starting on a 32-bit boundary.
// Children are built relative to an aligned start, so their padding stays right.
std::string Node(const std::string& key, bool text, uint32_t valueLength, const std::string& value,
                 const std::vector<std::string>& children) {
    std::string out(6, '\0');
    PutText(out, Utf8ToUtf16(key));
    if (!value.empty()) {
        Pad(out);
        out += value;
    }
    for (const std::string& child : children) {
        Pad(out);
        out += child;
    }
    if (out.size() > 0xFFFF)
        throw Exception("Version resource node \"" + key + "\" is too large");
    std::string head;
    PutU16(head, static_cast<uint32_t>(out.size()));
    PutU16(head, valueLength);
    PutU16(head, text ? 1 : 0);
    out.replace(0, 6, head);
    return out;
}

std::string FixedFileInfo(const TVersionResource& r) {
    std::string v;
    PutU32(v, 0xFEEF04BD);
    PutU32(v, 0x00010000);
    PutU32(v, uint32_t{r.FileVersion[0]} << 16 | r.FileVersion[1]);
    PutU32(v, uint32_t{r.FileVersion[2]} << 16 | r.FileVersion[3]);
    PutU32(v, uint32_t{r.ProductVersion[0]} << 16 | r.ProductVersion[1]);
    PutU32(v, uint32_t{r.ProductVersion[2]} << 16 | r.ProductVersion[3]);
    PutU32(v, r.FileFlagsMask);
    PutU32(v, r.FileFlags);
    PutU32(v, r.FileOS);
    PutU32(v, r.FileType);
    PutU32(v, r.FileSubtype);
    PutU32(v, 0); // file date, never set
    PutU32(v, 0);
    return v;
}

} // namespace

std::string BuildVersionResource(const TVersionResource& res) {
    std::vector<std::string> top;
    if (!res.Tables.empty()) {
        std::vector<std::string> tables;
        for (const auto& table : res.Tables) {
            std::vector<std::string> strings;
            for (const auto& [name, value] : table.Strings) {
                const std::u16string wide = Utf8ToUtf16(value);
                std::string bytes;
                PutText(bytes, wide);
                strings.push_back(Node(name, true, static_cast<uint32_t>(wide.size() + 1), bytes, {}));
            }
            tables.push_back(Node(table.Id, true, 0, {}, strings));
        }
        top.push_back(Node("StringFileInfo", true, 0, {}, tables));
    }
    if (res.WithVarFileInfo) {
        std::string list;
        for (uint32_t t : res.Translations)
            PutU32(list, t);
        top.push_back(Node("VarFileInfo", true, 0, {},
                           {Node("Translation", false, static_cast<uint32_t>(list.size()), list, {})}));
    }
    const std::string fixed = FixedFileInfo(res);
    return Node("VS_VERSION_INFO", false, static_cast<uint32_t>(fixed.size()), fixed, top);
}

bool ParseVersionNumbers(const std::string& text, uint16_t (&numbers)[4]) {
    uint16_t parts[4] = {0, 0, 0, 0};
    std::size_t count = 0, pos = 0;
    while (count < 4) {
        const char* first = text.data() + pos;
        const char* last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(first, last, parts[count]);
        if (ec != std::errc() || end == first)
            return false;
        ++count;
        pos = static_cast<std::size_t>(end - text.data());
        if (pos == text.size())
            break;
        if (text[pos] != '.')
            return false;
        ++pos;
    }
    if (pos != text.size() || count < 3)
        return false;
    std::copy(parts, parts + 4, numbers);
    return true;
}

} // namespace vt
