#pragma once
// Maker names of MAC addresses, from the IEEE registries as Debian's ieee-data ships them:
// MA-S (36-bit prefixes, with the older IAB blocks), MA-M (28-bit) and MA-L (24-bit), looked up
// longest prefix first. No toolkit.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class TVendorRegistry {
public:
    // Shown for a MAC whose locally administered bit is set: no registry applies to it.
    static constexpr const char* LocallyAdministered = "(locally administered)";

    // Reads oui.csv, mam.csv, oui36.csv and iab.csv from folder. A file that is missing or cannot
    // be read leaves its prefixes out; LoadNote() then says which.
    explicit TVendorRegistry(const std::string& folder);

    // Vendor of a 48-bit MAC (in the low bits): "(locally administered)", the organisation's
    // name, or "" when no registry knows the prefix.
    std::string Vendor(uint64_t mac) const;
    // The same for a MAC text in any notation TMacAddress reads; "" for a text that is no MAC.
    std::string Vendor(const std::string& macText) const;

    // Prefixes loaded from all files.
    std::size_t Size() const { return FMal.size() + FMam.size() + FMas.size(); }
    // One line naming the registry files that could not be read, or "" when all were read.
    const std::string& LoadNote() const { return FLoadNote; }

    // The registries of the installed ieee-data package, read on first use (thread-safe).
    static const TVendorRegistry& Installed();
    // The LoadNote the registries of folder would give, found without reading them: only whether
    // each file opens. A query that needs no maker names logs it without the reading's cost.
    static std::string LoadNoteOf(const std::string& folder);
    // Folder of the installed registries: the ieee-data package's, or on Windows the ieee-data
    // folder beside the program, where the installer puts them.
    static std::string InstalledFolder();

private:
    std::unordered_map<uint32_t, std::string> FMal; // 24-bit prefix
    std::unordered_map<uint32_t, std::string> FMam; // 28-bit prefix
    std::unordered_map<uint64_t, std::string> FMas; // 36-bit prefix
    std::string FLoadNote;
};

// Vendor of a MAC text from the installed registries (TVendorRegistry::Installed()).
std::string MacVendor(const std::string& macText);
