#include "discovery/RunAdvice.h"

#include "snmp/vtSNMPLib.h"

namespace {

// Milliseconds as seconds without trailing zeros: 5000 "5", 1500 "1.5", 150 "0.15".
std::string Seconds(int ms) {
    std::string text = std::to_string(ms / 1000);
    if (const int rest = ms % 1000; rest != 0) {
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text;
}

} // namespace

std::string RunErrorAdvice(const std::exception& error, const std::string& host, int port,
                           TSnmpVersion version) {
    const auto* noAnswer = dynamic_cast<const EvtSNMPNoAnswer*>(&error);
    if (!noAnswer)
        return {};
    if (noAnswer->Refused)
        return host + " refused the request at once: nothing listens on UDP port " + std::to_string(port) +
               " there.";
    const int tries = noAnswer->Attempts;
    return "No answer from " + host + " after " + std::to_string(tries) + (tries == 1 ? " try" : " tries") +
           " of " + Seconds(noAnswer->WaitMs < 0 ? 0 : noAnswer->WaitMs) + " s: check the address, " +
           (version == TSnmpVersion::V3 ? "the user name and its passphrases" : "the community") +
           ", and that the switch allows SNMP from this host.";
}
