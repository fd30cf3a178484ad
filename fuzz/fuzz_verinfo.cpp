// Feeds arbitrary bytes to the version-resource readers: as a whole file image and as a blob.
#include "platform/VersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Each path is looked up in the same buffer: the root block, the translation list, two string
// paths, one of them with an empty component, and one without its leading backslash.
void QueryAll(std::string buffer) {
    if (buffer.empty())
        return;
    static const char* const paths[] = {
        "\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\041D04E4\\FileVersion",
        "\\StringFileInfo\\\\CompanyName", "StringFileInfo\\040904E4\\ProductName"};
    for (const char* path : paths) {
        void* value = nullptr;
        uint32_t len = 0;
        if (vt::VerQueryValue(buffer.data(), path, &value, &len) && len > 0) {
            // Reading the last reported byte makes a memory checker notice a length that runs past
            // the buffer; volatile keeps the read from being dropped.
            volatile char last = static_cast<const char*>(value)[len - 1];
            (void)last;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    QueryAll(vt::VersionInfoBuffer(vt::FindVersionResource(bytes)));
    QueryAll(vt::VersionInfoBuffer(bytes));
    return 0;
}
