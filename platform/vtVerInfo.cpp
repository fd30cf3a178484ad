/*
 * Reads the main texts of a file's version resource and builds the --version output from those of
 * the running program. SetFilename drives the work: ReadVersionInfo loads the resource into a
 * buffer, ReadTranslation finds the language key in it, and QueryVersionString looks up each text
 * under that key. The key stays in FIdText between these calls, so their order matters.
 */
#include "platform/vtVerInfo.h"

#include "platform/ProcessInfo.h"
#include "platform/VersionInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

void TvtVerInfo::SetFilename(const std::string& value) {
    FFilename = value;
    // Cleared so that the texts of a file read earlier do not stay under the new name.
    if (!ReadVersionInfo(value)) {
        FVersion.clear();
        FDescription.clear();
        FCopyright.clear();
        FLanguage.clear();
        FCompany.clear();
        FProduct.clear();
    }
}

bool TvtVerInfo::ReadVersionInfo(const std::string& path) {
    uint32_t handle = 0;
    const uint32_t size = vt::GetFileVersionInfoSize(path, &handle);
    if (size == 0)
        return false;
    // A throw, such as a failed allocation of the buffer, counts as an unreadable file, and
    // SetFilename then clears whatever was already set.
    try {
        std::vector<char> buffer(size);
        vt::GetFileVersionInfo(path, handle, size, buffer.data()); // outcome ignored, as on Windows
        if (ReadTranslation(buffer.data())) {
            FVersion = QueryVersionString(buffer.data(), "FileVersion");
            FDescription = QueryVersionString(buffer.data(), "FileDescription");
            FLanguage = FLanguageName;
            FCopyright = QueryVersionString(buffer.data(), "LegalCopyright");
            FCompany = QueryVersionString(buffer.data(), "CompanyName");
            FProduct = QueryVersionString(buffer.data(), "ProductName");
            FLanguageId = FIdText;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TvtVerInfo::ReadTranslation(void* buffer) {
    FIdText.clear();
    FLanguageName.clear();
    void* value = nullptr;
    uint32_t length = 0;
    // A table shorter than one entry is malformed and counts as no table.
    if (!vt::VerQueryValue(buffer, "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(value);
    // Puts the bytes together lowest first: 09 04 B0 04 gives 04B00409, and printing the low half
    // before the high half makes the key 040904B0. The last byte is cast before its shift because
    // a value from 80 hex up would not fit a signed int.
    const uint32_t translation =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (length == 4) {
        char id[9];
        std::snprintf(id, sizeof id, "%04X%04X", translation & 0xFFFF, translation >> 16);
        FIdText = id;
    }
    char name[255];
    if (vt::VerLanguageName(translation, name, sizeof name) > 0)
        FLanguageName = name;
    return true;
}

std::string TvtVerInfo::QueryVersionString(void* buffer, const std::string& key) const {
    void* value = nullptr;
    uint32_t length = 0;
    if (!vt::VerQueryValue(buffer, "\\StringFileInfo\\" + FIdText + "\\" + key, &value, &length))
        return {};
    const char* text = static_cast<const char*>(value);
    // Ends at the first NUL or after length characters, so a text without a terminator is not read
    // past its end.
    return std::string(text, strnlen(text, length));
}

std::string ProgramVersionText(const std::string& name) {
    TvtVerInfo info;
    info.SetFilename(vt::ExecutablePath());
    if (info.Version().empty())
        return name + " (no version resource)\n";
    return name + " " + info.Version() + "\n" + (info.Copyright().empty() ? "" : info.Copyright() + "\n");
}
