#pragma once
// The trace log of a run: every walk's rows and every caught error, kept as lines and written
// to "Portledger.log" when the run ends.
#include "platform/TextList.h"

#include <string>

class TRunLog {
public:
    // Appends to lines, and only when enabled.
    TRunLog(bool enabled, vt::TStringList& lines) : FEnabled(enabled), FLines(lines) {}

    void Walk(const std::string& property, const std::string& oid, const vt::TStringList& oids,
              const vt::TStringList& values);
    void Error(const std::string& function, const std::string& message, const std::string& lastOid);
    // One line of its own, such as a missing vendor registry.
    void Note(const std::string& line);

private:
    bool FEnabled;
    vt::TStringList& FLines;
};

// Writes lines with CR LF ends to "Portledger.log" in directory (empty: DefaultLogDirectory(),
// the program's folder when it may write there), replacing an older file. Gives the file's path,
// or "" when nothing was written: no lines leave an older file alone, and a file that cannot be
// written is passed over.
std::string SaveRunLog(const vt::TStringList& lines, const std::string& directory);
