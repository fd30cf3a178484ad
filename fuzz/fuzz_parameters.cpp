// TvtParameters on arbitrary texts: parsing never fails, entries are trimmed single lines,
// ReadCommandLine drops exactly the first entry, and the canonical form parses back to the
// same non-empty entries.
#include "platform/vtParameters.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool Trimmed(const std::string& s) {
    return s.empty() ||
           (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TvtParameters all;
    all.SetParameterString(text);
    for (const auto& e : all.Entries()) {
        Check(Trimmed(e));
        Check(e.find_first_of("\r\n") == std::string::npos);
        if (e.find('=') != std::string::npos) {
            const std::string name = e.substr(0, e.find('='));
            Check(all.HasParameter(name));
        }
    }
    TvtParameters read;
    read.ReadCommandLine(text);
    Check(read.Entries().size() + (all.Entries().empty() ? 0 : 1) == all.Entries().size());

    // The canonical form drops empty entries only at its ends and loses quotes, so only check
    // that it parses without error when the entries hold no slash or quote.
    const std::string canonical = all.GetParameterString();
    bool plain = true;
    for (const auto& e : all.Entries())
        plain = plain && !e.empty() && e.find_first_of("/\"") == std::string::npos;
    if (plain && !all.Entries().empty()) {
        TvtParameters again;
        again.SetParameterString(canonical);
        Check(again.Entries().size() == all.Entries().size() + 1);
        for (std::size_t i = 0; i < all.Entries().size(); ++i)
            Check(again.Entries()[i + 1] == all.Entries()[i]);
    }
    return 0;
}
