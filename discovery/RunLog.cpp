#include "discovery/RunLog.h"

#include "platform/vtDirs.h"
#include "platform/vtUtils.h"

#include <fstream>

void TRunLog::Walk(const std::string& property, const std::string& oid, const vt::TStringList& oids,
                   const vt::TStringList& values) {
    if (!FEnabled)
        return;
    FLines.push_back("Property: " + property + "  OID: " + oid);
    FLines.push_back("Replies: " + std::to_string(oids.size()));
    for (std::size_t i = 0; i < oids.size(); ++i)
        FLines.push_back(oids[i] + " : " + (i < values.size() ? values[i] : std::string()));
    FLines.emplace_back();
}

void TRunLog::Error(const std::string& function, const std::string& message, const std::string& lastOid) {
    if (!FEnabled)
        return;
    FLines.push_back("Error in function:  " + function);
    FLines.push_back("Error message:  " + message);
    FLines.push_back("Last OID:  " + lastOid);
}

void TRunLog::Note(const std::string& line) {
    if (FEnabled)
        FLines.push_back(line);
}

std::string SaveRunLog(const vt::TStringList& lines, const std::string& directory) {
    if (lines.empty())
        return {};
    try {
        const std::string dir =
            directory.empty() ? DefaultLogDirectory() : EnsureTrailingBackslash(directory);
        const std::string path = dir + "Portledger.log";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (const auto& line : lines)
            file << line << "\r\n";
        file.close();
        return file ? path : std::string();
    } catch (...) {
        // A log that cannot be written must not spoil the run's end.
        return {};
    }
}
