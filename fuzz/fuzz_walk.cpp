// A whole discovery run against a scripted hostile agent: the fuzz input is the sequence of its
// answers, read by the client's own walk loop (WalkRows, as a v1 TSnmpSession::Walk uses it)
// behind the walker interface of the stages. Answers may repeat, go back, leave the column, be no OID at
// all, fail in every way the client raises, or (a flag) never end a column. The run must end
// and never crash; every walk's rows must lie under its column, each once (an agent may give
// them out of order), and no more than the cap.
#include "discovery/DataModel.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Stages.h"
#include "discovery/Walker.h"
#include "platform/Exceptions.h"
#include "platform/MessageTarget.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace {

constexpr int MaxRows = 64;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The fuzz input, read front to back; 0 once it is used up.
class TScript {
public:
    TScript(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    bool Done() const { return FPos >= FSize; }
    std::uint8_t Byte() { return Done() ? 0 : FData[FPos++]; }
    std::string Bytes(std::size_t max) {
        const std::size_t n = Byte() % (max + 1);
        std::string text;
        for (std::size_t i = 0; i < n && !Done(); ++i)
            text += static_cast<char>(Byte());
        return text;
    }
    // An arc: mostly small, sometimes at the edges of what an OID can hold.
    std::string Arc() {
        const std::uint8_t b = Byte();
        switch (b % 8) {
        case 0:
            return "0";
        case 1:
            return "4294967295";
        case 2:
            return std::to_string(b * 257u + Byte());
        default:
            return std::to_string(b % 32);
        }
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

class TNoTarget : public vt::TMessageTarget {
public:
    void PostMessage(uint32_t, intptr_t, intptr_t) override {}
};

bool Under(const std::string& oid, const std::string& base) {
    return oid.size() > base.size() && oid.compare(0, base.size(), base) == 0 && oid[base.size()] == '.';
}

// Every walk of the run is answered from the script, whatever the host.
class TScriptedWalker : public TWalker {
public:
    explicit TScriptedWalker(TScript& script) : FScript(script), FEndless(script.Byte() & 1) {}

    void Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
              vt::TStringList& values) override {
        const std::size_t before = oids.size();
        auto step = [&](const std::string& from, std::string& value, std::string& next) {
            return Answer(host, oid, from, value, next);
        };
        try {
            const int rows = WalkRows(oid, MaxRows, step, oids, values);
            Check(static_cast<std::size_t>(rows) == oids.size() - before);
        } catch (const EvtSNMPWalkLimit&) {
            Check(oids.size() - before == MaxRows);
            CheckRows(oid, oids, values, before);
            throw;
        }
        CheckRows(oid, oids, values, before);
    }

private:
    static void CheckRows(const std::string& base, const vt::TStringList& oids, const vt::TStringList& values,
                          std::size_t before) {
        Check(oids.size() == values.size());
        Check(oids.size() - before <= MaxRows);
        std::unordered_set<std::string> seen;
        for (std::size_t i = before; i < oids.size(); ++i) {
            Check(Under(oids[i], base));
            Check(seen.insert(oids[i]).second);
        }
    }

    bool Answer(const std::string& host, const std::string& base, const std::string& from, std::string& value,
                std::string& next) {
        value.clear();
        if (FScript.Done()) {
            if (!FEndless)
                return false;
            // Always larger and inside the column: only the cap ends the walk.
            next = from + ".1";
            value = "1";
            return true;
        }
        const std::uint8_t kind = FScript.Byte();
        switch (kind % 10) {
        case 0:
        case 1:
        case 2: // the next row, as a well-behaved agent gives it
            next = from + "." + FScript.Arc();
            break;
        case 3: // anywhere under the column: repeated, going back or skipping ahead
            next = base + "." + FScript.Arc() + (kind & 0x10 ? "." + FScript.Arc() : "");
            break;
        case 4: // the text of the base with more digits: another column
            next = base + FScript.Arc() + "." + FScript.Arc();
            break;
        case 5: // no OID at all
            next = FScript.Bytes(24);
            break;
        case 6:
            return false; // noSuchName: past the end of the view
        case 7:
            throw EvtSNMPErrorStatus(FScript.Byte() % 6, 1, host);
        case 8:
            throw EvtSNMPNoAnswer("Error, setting for number of retries reached.", kind & 0x10, 3, 5000);
        default: // an answer without a varbind
            throw vt::EListError("List index out of bounds (0)");
        }
        value = FScript.Bytes(20);
        return true;
    }

    TScript& FScript;
    bool FEndless;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TScript script(data, size);
    TScriptedWalker walker(script);
    TInterfaceList list;
    vt::TStringList lines;
    TRunLog log(true, lines);
    TNoTarget target;
    TRunProgress progress(target);
    TDiscoveryStages stages(walker, list, log, progress);
    try {
        stages.Run("127.0.0.1");
    } catch (const std::exception&) {
        // A run may end with any error of its stages; it must only end.
    }
    // Whatever the answers, a port lists each MAC once.
    for (const auto& entry : list.Items) {
        std::unordered_set<std::string> seen(entry->Devices.begin(), entry->Devices.end());
        Check(seen.size() == entry->Devices.size());
    }
    return 0;
}
