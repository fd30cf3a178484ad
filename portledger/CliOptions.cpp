#include "portledger/CliOptions.h"

#include "platform/Convert.h"
#include "platform/TextList.h"

std::string CliUsage() {
    return "usage: portledger-cli [--community TEXT] [--format text|csv|json] [--virtual] [--log] [--udl "
           "PATH] ADDRESS\n"
           "  ADDRESS            the switch: a dotted IPv4 address, or a host name that has one\n"
           "  --community TEXT   SNMP community (default \"lantor\")\n"
           "  --format FORMAT    text (aligned table, default), csv or json\n"
           "  --virtual          add the rows of interfaces without a bridge port\n"
           "  --log              write the trace log Portledger.log beside the program\n"
           "  --udl PATH         inventory data link for device names (default: Meridex.UDL beside\n"
           "                     the program, when it exists)\n"
           "  --timeout MS, --retries N   SNMP time-out and retries (for tests)\n"
           "Exit status: 0 interfaces found, 1 none found (the reason on stderr), 2 usage error or\n"
           "an ADDRESS that is neither.\n";
}

TCliOptions ParseCliArguments(const std::vector<std::string>& args) {
    TCliOptions options;
    bool haveAddress = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw ECliUsage(arg + " needs a value");
            return args[++i];
        };
        auto number = [&](int minimum) {
            const std::string& text = value();
            const int32_t n = vt::StrToIntDef(text, minimum - 1);
            if (n < minimum)
                throw ECliUsage(arg + " needs a number, not '" + text + "'");
            return n;
        };
        if (arg == "--community") {
            options.Community = vt::Trim(value());
        } else if (arg == "--format") {
            const std::string& f = value();
            if (f == "text")
                options.Format = TCliFormat::Text;
            else if (f == "csv")
                options.Format = TCliFormat::Csv;
            else if (f == "json")
                options.Format = TCliFormat::Json;
            else
                throw ECliUsage("unknown format '" + f + "' (text, csv or json)");
        } else if (arg == "--virtual") {
            options.ShowVirtualPorts = true;
        } else if (arg == "--log") {
            options.Logging = true;
        } else if (arg == "--udl") {
            options.UdlPath = value();
        } else if (arg == "--timeout") {
            options.TimeoutMs = number(1);
        } else if (arg == "--retries") {
            options.Retries = number(0);
        } else if (arg == "-h" || arg == "--help") {
            options.Help = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw ECliUsage("unknown option '" + arg + "'");
        } else {
            if (haveAddress)
                throw ECliUsage("more than one address: '" + options.Address + "' and '" + arg + "'");
            options.Address = vt::Trim(arg);
            haveAddress = true;
        }
    }
    if (!options.Help && (!haveAddress || options.Address.empty()))
        throw ECliUsage("no address given");
    return options;
}
