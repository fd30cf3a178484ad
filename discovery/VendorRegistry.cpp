#include "discovery/VendorRegistry.h"

#include "platform/MacAddress.h"
#include "platform/vtDirs.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// One csv record: fields split at commas outside quotes; "" inside quotes is one quote. A
// quoted field may span lines (some addresses do). pos moves past the record's line end.
std::vector<std::string> NextRecord(const std::string& text, std::size_t& pos) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    const std::size_t n = text.size();
    while (pos < n) {
        const char c = text[pos++];
        if (quoted) {
            if (c != '"')
                fields.back() += c;
            else if (pos < n && text[pos] == '"')
                fields.back() += text[pos++];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::optional<uint64_t> HexValue(const std::string& text) {
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

// One field of a csv record by NextRecord's rules, into out when given (skipped fields cost no
// copies). Returns what ended it: ',', '\n', or 0 at the end of the text.
char NextField(const std::string& text, std::size_t& pos, std::string* out) {
    if (out)
        out->clear();
    bool quoted = false;
    const std::size_t n = text.size();
    while (pos < n) {
        const char c = text[pos++];
        if (quoted) {
            if (c != '"') {
                if (out)
                    *out += c;
            } else if (pos < n && text[pos] == '"') {
                if (out)
                    *out += text[pos];
                ++pos;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n') {
            return c;
        } else if (c != '\r' && out) {
            *out += c;
        }
    }
    return 0;
}

// Reads a registry file into map: assignments of exactly digits hex digits. False when the
// file cannot be read.
template <typename Map> bool LoadFile(const std::string& path, std::size_t digits, Map& map) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t pos = 0;
    NextRecord(text, pos); // header
    std::string assignment, name;
    while (pos < text.size()) {
        // Registry, Assignment, Organization Name, then the rest of the record unread.
        char end = NextField(text, pos, nullptr);
        if (end == ',')
            end = NextField(text, pos, &assignment);
        if (end != ',') // fewer than three fields
            continue;
        end = NextField(text, pos, &name);
        while (end == ',')
            end = NextField(text, pos, nullptr);
        if (assignment.size() != digits)
            continue;
        if (const auto prefix = HexValue(assignment))
            map.emplace(static_cast<typename Map::key_type>(*prefix), name);
    }
    return true;
}

} // namespace

namespace {

const char* const RegistryFiles[] = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"};

std::string FolderBase(const std::string& folder) {
    return folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + '/';
}

// The note naming the files whose ok is false.
std::string MissingNote(const std::string& base, const bool (&ok)[4]) {
    std::string missing;
    for (std::size_t i = 0; i < 4; ++i)
        if (!ok[i])
            missing += (missing.empty() ? "" : ", ") + base + RegistryFiles[i];
    return missing.empty() ? std::string() : "Vendor registry not read: " + missing;
}

} // namespace

TVendorRegistry::TVendorRegistry(const std::string& folder) {
    const std::string base = FolderBase(folder);
    bool ok[4];
    ok[0] = LoadFile(base + RegistryFiles[0], 6, FMal);
    ok[1] = LoadFile(base + RegistryFiles[1], 7, FMam);
    ok[2] = LoadFile(base + RegistryFiles[2], 9, FMas);
    // The older IAB blocks are 36-bit assignments too; MA-S wins where both name a prefix.
    ok[3] = LoadFile(base + RegistryFiles[3], 9, FMas);
    FLoadNote = MissingNote(base, ok);
}

std::string TVendorRegistry::LoadNoteOf(const std::string& folder) {
    const std::string base = FolderBase(folder);
    bool ok[4];
    for (std::size_t i = 0; i < 4; ++i)
        ok[i] = static_cast<bool>(std::ifstream(base + RegistryFiles[i], std::ios::binary));
    return MissingNote(base, ok);
}

std::string TVendorRegistry::Vendor(uint64_t mac) const {
    if ((mac >> 40) & 0x02)
        return LocallyAdministered;
    if (const auto it = FMas.find(mac >> 12); it != FMas.end())
        return it->second;
    if (const auto it = FMam.find(static_cast<uint32_t>(mac >> 20)); it != FMam.end())
        return it->second;
    if (const auto it = FMal.find(static_cast<uint32_t>(mac >> 24)); it != FMal.end())
        return it->second;
    return {};
}

std::string TVendorRegistry::Vendor(const std::string& macText) const {
    const auto mac = TMacAddress::TryParse(macText);
    return mac ? Vendor(mac->Number()) : std::string();
}

std::string TVendorRegistry::InstalledFolder() {
#ifdef _WIN32
    return ProgramDirectory() + "ieee-data";
#else
    return "/usr/share/ieee-data";
#endif
}

const TVendorRegistry& TVendorRegistry::Installed() {
    static const TVendorRegistry registry(InstalledFolder());
    return registry;
}

std::string MacVendor(const std::string& macText) {
    return TVendorRegistry::Installed().Vendor(macText);
}
