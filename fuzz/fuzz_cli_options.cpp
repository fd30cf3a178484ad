// portledger-cli's options on arbitrary argument lists (arguments split at NUL bytes): parsing
// fails only with ECliUsage, a used address and community are trimmed, and the options
// written back as a command line parse to the same options.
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
           a.Help == b.Help && a.TimeoutMs == b.TimeoutMs && a.Retries == b.Retries;
}

std::vector<std::string> Arguments(const TCliOptions& o) {
    std::vector<std::string> args{"--community", o.Community, "--format"};
    args.push_back(o.Format == TCliFormat::Csv ? "csv" : o.Format == TCliFormat::Json ? "json" : "text");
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
    // An address that looks like an option can only be given with a leading blank.
    if (options.Address.size() > 1 && options.Address[0] == '-')
        return 0;
    Check(Same(ParseCliArguments(Arguments(options)), options));
    return 0;
}
