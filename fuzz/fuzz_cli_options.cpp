// portledger-cli's options on arbitrary argument lists (arguments split at NUL bytes): parsing
// fails only with ECliUsage, a used address and community are trimmed, a v3 level's
// passphrases are long enough, and the options written back as a command line parse to the
// same options.
#include "cli/CliOptions.h"
#include "platform/TextList.h"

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
    const TQuerySettings& x = a.Settings;
    const TQuerySettings& y = b.Settings;
    return a.Address == b.Address && a.Format == b.Format && a.ShowVirtualPorts == b.ShowVirtualPorts &&
           x.Logging == y.Logging && a.UdlPath == b.UdlPath && a.Help == b.Help &&
           x.TimeoutMs == y.TimeoutMs && x.Retries == y.Retries &&
           x.Credentials.Version == y.Credentials.Version &&
           x.Credentials.Community == y.Credentials.Community && x.Credentials.User == y.Credentials.User &&
           x.Credentials.Level == y.Credentials.Level &&
           x.Credentials.AuthProtocol == y.Credentials.AuthProtocol &&
           x.Credentials.PrivProtocol == y.Credentials.PrivProtocol &&
           x.Credentials.Context == y.Credentials.Context &&
           x.Credentials.MaxRepetitions == y.Credentials.MaxRepetitions;
}

std::vector<std::string> Arguments(const TCliOptions& o) {
    const TSnmpCredentials& c = o.Settings.Credentials;
    std::vector<std::string> args{"--snmp-version", SnmpVersionName(c.Version), "--format"};
    args.push_back(o.Format == TCliFormat::Csv ? "csv" : o.Format == TCliFormat::Json ? "json" : "text");
    if (c.Version == TSnmpVersion::V3)
        args.insert(args.end(),
                    {"--user", c.User, "--level", SecurityLevelName(c.Level), "--context", c.Context});
    else
        args.insert(args.end(), {"--community", c.Community});
    if (c.Version != TSnmpVersion::V1)
        args.insert(args.end(), {"--max-repetitions", std::to_string(c.MaxRepetitions)});
    if (o.ShowVirtualPorts)
        args.push_back("--virtual");
    if (o.Settings.Logging)
        args.push_back("--log");
    args.insert(args.end(), {"--udl", o.UdlPath});
    if (o.Settings.TimeoutMs != 0)
        args.insert(args.end(), {"--timeout", std::to_string(o.Settings.TimeoutMs)});
    if (o.Settings.Retries != -1)
        args.insert(args.end(), {"--retries", std::to_string(o.Settings.Retries)});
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
        options = ParseCliArguments(args, [](const std::string&) { return std::optional<std::string>(); });
    } catch (const ECliUsage&) {
        return 0;
    }
    const TSnmpCredentials& c = options.Settings.Credentials;
    Check(c.Community == vt::Trim(c.Community));
    Check(options.Settings.TimeoutMs == 0 || QueryLimits::TimeoutMs.Contains(options.Settings.TimeoutMs));
    Check(options.Settings.Retries == -1 || QueryLimits::Retries.Contains(options.Settings.Retries));
    if (options.Help)
        return 0;
    Check(!options.Address.empty() && options.Address == vt::Trim(options.Address));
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
    Check(Same(ParseCliArguments(Arguments(options),
                                 [](const std::string&) { return std::optional<std::string>(); }),
               options));
    return 0;
}
