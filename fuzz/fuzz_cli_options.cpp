// portledger-cli's options on arbitrary argument lists (arguments split at NUL bytes): parsing
// fails only with ECliUsage, a used address and community are trimmed, a v3 level's
// passphrases are long enough, and the options written back as a command line parse to the
// same options.
#include "platform/TextList.h"
#include "portledger/CliOptions.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool Same(const TCliOptions& a, const TCliOptions& b) {
    return a.Address == b.Address && a.Community == b.Community && a.Format == b.Format &&
           a.ShowVirtualPorts == b.ShowVirtualPorts && a.Logging == b.Logging && a.UdlPath == b.UdlPath &&
           a.Help == b.Help && a.TimeoutMs == b.TimeoutMs && a.Retries == b.Retries &&
           a.Snmp.Version == b.Snmp.Version && a.Snmp.Community == b.Snmp.Community &&
           a.Snmp.User == b.Snmp.User && a.Snmp.Level == b.Snmp.Level &&
           a.Snmp.AuthProtocol == b.Snmp.AuthProtocol && a.Snmp.PrivProtocol == b.Snmp.PrivProtocol &&
           a.Snmp.Context == b.Snmp.Context && a.Snmp.MaxRepetitions == b.Snmp.MaxRepetitions;
}

std::vector<std::string> Arguments(const TCliOptions& o) {
    const TSnmpCredentials& c = o.Snmp;
    std::vector<std::string> args{"--snmp-version", SnmpVersionName(c.Version), "--format"};
    args.push_back(o.Format == TCliFormat::Csv ? "csv" : o.Format == TCliFormat::Json ? "json" : "text");
    if (c.Version == TSnmpVersion::V3)
        args.insert(args.end(),
                    {"--user", c.User, "--level", SecurityLevelName(c.Level), "--context", c.Context});
    else
        args.insert(args.end(), {"--community", o.Community});
    if (c.Version != TSnmpVersion::V1)
        args.insert(args.end(), {"--max-repetitions", std::to_string(c.MaxRepetitions)});
    if (o.ShowVirtualPorts)
        args.push_back("--virtual");
    if (o.Logging)
        args.push_back("--log");
    args.insert(args.end(), {"--udl", o.UdlPath});
    if (o.TimeoutMs != 0)
        args.insert(args.end(), {"--timeout", std::to_string(o.TimeoutMs)});
    if (o.Retries != -1)
        args.insert(args.end(), {"--retries", std::to_string(o.Retries)});
    args.push_back(o.Address);
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size() && args.size() < 32) {
        const std::size_t end = input.find('\0', start);
        args.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    TCliOptions options;
    try {
        options = ParseCliArguments(args);
    } catch (const ECliUsage&) {
        return 0;
    }
    Check(options.Community == vt::Trim(options.Community));
    Check(options.TimeoutMs >= 0 && options.Retries >= -1);
    if (options.Help)
        return 0;
    Check(!options.Address.empty() && options.Address == vt::Trim(options.Address));
    const TSnmpCredentials& c = options.Snmp;
    Check(c.Version == TSnmpVersion::V3 || (c.User.empty() && c.Context.empty()));
    Check(c.Version != TSnmpVersion::V1 || c.MaxRepetitions == 25);
    Check(c.MaxRepetitions >= 0);
    // A level with passphrases: they come from files or the environment, never back as arguments.
    if (c.Version == TSnmpVersion::V3 && c.Level != TSnmpSecurityLevel::NoAuthNoPriv) {
        Check(c.AuthPassphrase.size() >= MinUsmPassphraseLength);
        Check(c.Level != TSnmpSecurityLevel::AuthPriv || c.PrivPassphrase.size() >= MinUsmPassphraseLength);
        return 0;
    }
    // An address that looks like an option can only be given with a leading blank.
    if (options.Address.size() > 1 && options.Address[0] == '-')
        return 0;
    Check(Same(ParseCliArguments(Arguments(options)), options));
    return 0;
}
