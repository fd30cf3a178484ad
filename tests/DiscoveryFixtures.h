#pragma once
// The discovery tests' fixture switches (tests/data/discovery/*.snmprec), shared by the stage
// tests over the in-memory walker and the whole runs over UDP.
#include "platform/TextList.h"
#include "tools/TestAgent.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

inline const std::string DataDir = PL_DISCOVERY_DATA;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fixture switch; extra lines come first so that they win over the file's, and records
// under a dropped prefix are left out.
inline TAgentRecords Records(const std::string& file, const vt::TStringList& extra = {},
                             const vt::TStringList& drop = {}) {
    const std::string text = vt::JoinLines(extra, "\n") + ReadFile(DataDir + "/" + file);
    TAgentRecords records = ParseSnmpRec(text, file);
    std::erase_if(records, [&](const TAgentRecord& r) {
        for (const auto& prefix : drop)
            if (r.Oid.rfind(prefix + ".", 0) == 0)
                return true;
        return false;
    });
    return records;
}
