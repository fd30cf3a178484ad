/*
 * Keeps start parameters as a list of name or name=value entries. SetParameterString parses one
 * text into that list, cutting at slashes outside quotes; ReadCommandLine runs the same parser and
 * then drops the program path. The lookups scan the list in order, and GetParameterString joins it
 * into one text again.
 */
#include "platform/vtParameters.h"

#include "platform/ProcessInfo.h"

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The name part of a name=value entry matches name.
bool NameMatches(const std::string& entry, std::string_view name) {
    const auto eq = entry.find('=');
    return eq != std::string::npos && SameText(std::string_view(entry).substr(0, eq), name);
}

} // namespace

void TvtParameters::ReadCommandLine() {
    ReadCommandLine(vt::GetCommandLine());
}

void TvtParameters::ReadCommandLine(std::string_view commandLine) {
    SetParameterString(commandLine);
    // Only the first entry goes, so slashes within the program path have to stand inside quotes to
    // keep the path in one piece.
    if (!FEntries.empty())
        FEntries.erase(FEntries.begin());
}

bool TvtParameters::HasParameter(std::string_view name) const {
    for (const auto& entry : FEntries)
        if (SameText(entry, name) || NameMatches(entry, name))
            return true;
    return false;
}

std::string TvtParameters::GetParameter(std::string_view name) const {
    // A bare entry is passed over, so for /AUTORUN HasParameter is true while the value is empty.
    // The first "=" alone splits: A=b=c gives b=c.
    for (const auto& entry : FEntries)
        if (NameMatches(entry, name))
            return entry.substr(entry.find('=') + 1);
    return {};
}

std::string TvtParameters::GetParameterString() const {
    const std::string joined = vt::Trim(vt::JoinLines(FEntries, "\r\n"));
    if (joined.empty())
        return {};
    std::string out(1, FSeparator);
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] == '\r' && i + 1 < joined.size() && joined[i + 1] == '\n') {
            out += ' ';
            out += FSeparator;
            ++i;
        } else {
            out += joined[i];
        }
    }
    return out;
}

void TvtParameters::SetParameterString(std::string_view text) {
    const std::string trimmed = vt::Trim(text);
    std::string lines;
    lines.reserve(trimmed.size() + 16);
    bool inQuotes = false;
    // Quotes only switch the state and are not copied: /UDL="a/b" /X gives the entries UDL=a/b and
    // X.
    for (char c : trimmed) {
        if (c == FQuoteChar)
            inQuotes = !inQuotes;
        else if (c == FSeparator && !inQuotes)
            lines += "\r\n";
        else
            lines += c;
    }
    FEntries = vt::SplitLines(lines);
    for (auto& entry : FEntries)
        entry = vt::Trim(entry);
}
