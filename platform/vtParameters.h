#pragma once
// Named start parameters in the slash syntax: /NAME or /NAME=VALUE, double quotes protect
// slashes, names compare without regard to letter case.
#include "platform/TextList.h"

#include <string>
#include <string_view>

// Lives as a member of its window (the window owns it and destroys it with itself).
class TvtParameters {
public:
    TvtParameters() = default;

    // Fills the entries from the process command line, dropping the program path entry.
    void ReadCommandLine();
    // The same for a given command-line text (program path first, then the arguments).
    void ReadCommandLine(std::string_view commandLine);
    // True when name is present, bare or with a value.
    bool HasParameter(std::string_view name) const;
    // Value of the first name=value entry for name, or "" when there is none.
    std::string GetParameter(std::string_view name) const;

    // Canonical text of all entries: "/IP=10.1.2.3 /AUTORUN".
    std::string GetParameterString() const;
    // Parses text and replaces all entries.
    void SetParameterString(std::string_view text);

    const vt::TStringList& Entries() const { return FEntries; }

private:
    vt::TStringList FEntries;
    char FSeparator = '/';
    char FQuoteChar = '"';
};
