/*
 * Turns the command-line arguments into the options of one query, raising ECliUsage for input that
 * cannot be used. Parsing has two stages: a loop stores the options in whatever order they come
 * and notes which version-bound ones were seen, then the combination is checked against the SNMP
 * version and the security level. For a v3 query that authenticates, the passphrases are fetched
 * last, from a file or through the environment function passed in. The overload without that
 * function uses the process's environment.
 */
#include "portledger/CliOptions.h"

#include "platform/Convert.h"
#include "platform/TextList.h"

#include <cstdlib>
#include <fstream>

const char* const AuthPassphraseVariable = "PORTLEDGER_AUTH_PASSPHRASE";
const char* const PrivPassphraseVariable = "PORTLEDGER_PRIV_PASSPHRASE";

// The defaults quoted here are plain text: the community lantor and the 2000 ms of --vlan-timeout
// are set again in TCliOptions, so a change has to be made in both places.
std::string CliUsage() {
    return "usage: portledger-cli [--community TEXT] [--format text|csv|json] [--virtual] [--log] [--udl "
           "PATH]\n"
           "                      [--no-per-vlan] [--arp-from ADDRESS]...\n"
           "                      [--snmp-version 1|2c|3 [SNMP options]] ADDRESS\n"
           "       portledger-cli find TEXT [--store UDL] [--format text|csv|json]   (find --help)\n"
           "  ADDRESS            the switch: a dotted IPv4 address, or a host name that has one\n"
           "  --community TEXT   SNMP community (default \"lantor\")\n"
           "  --format FORMAT    text (aligned table, default), csv or json\n"
           "  --virtual          add the rows of interfaces without a bridge port\n"
           "  --log              write the trace log Portledger.log beside the program\n"
           "  --udl PATH         inventory data link for device names (default: Meridex.UDL beside\n"
           "                     the program, when it exists)\n"
           "  --arp-from ADDRESS a router whose ARP table gives the IPs of learnt devices, read with\n"
           "                     the same SNMP settings (repeatable)\n"
           "  --no-per-vlan      do not read the forwarding table of each VLAN in its own context\n"
           "                     (enterprise-9 switches: community@N, or the v3 context vlan-N)\n"
           "  --vlan-timeout MS  time-out of those VLAN contexts (default 2000, one retry)\n"
           "  --timeout MS, --retries N   SNMP time-out and retries (for tests)\n"
           "SNMP options (v1 unless --snmp-version says otherwise; --community is for 1 and 2c):\n"
           "  --snmp-version V   1 (default), 2c or 3\n"
           "  --max-repetitions N  rows per GetBulk request with 2c and 3 (default 25; 0 walks with\n"
           "                     GetNext)\n"
           "  --user NAME        v3 user (needed with 3)\n"
           "  --level LEVEL      noAuthNoPriv (default), authNoPriv or authPriv\n"
           "  --auth-protocol P  MD5, SHA (default), SHA-224, SHA-256, SHA-384 or SHA-512\n"
           "  --priv-protocol P  DES, AES (default), AES-192, AES-256, AES-192-B or AES-256-B (-B: for\n"
           "                     net-snmp agents built with the Blumenthal key extension)\n"
           "  --context NAME     v3 context (default: the default context)\n"
           "  --auth-passphrase-file FILE, --priv-passphrase-file FILE\n"
           "                     read the passphrase from the file's first line; else from the\n"
           "                     environment variables PORTLEDGER_AUTH_PASSPHRASE and\n"
           "                     PORTLEDGER_PRIV_PASSPHRASE. Never given as an argument.\n"
           "Exit status: 0 interfaces found, 1 none found (the reason on stderr), 2 usage error or\n"
           "an ADDRESS that is neither.\n";
}

namespace {

// The first line of a passphrase file, its line end dropped.
std::string ReadPassphraseFile(const std::string& option, const std::string& path) {
    // Binary mode leaves the line end as it stands in the file, so a file written on Windows gives
    // a trailing carriage return on either platform, and that one character is dropped below.
    // Blanks stay part of the passphrase.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ECliUsage(option + ": cannot read '" + path + "'");
    // An empty file gives an empty line, which Passphrase reports as missing.
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// kind: "authentication" or "privacy". The text names where the passphrase comes from, never
// the passphrase.
std::string Passphrase(const std::string& kind, const std::string& fileOption, const std::string& file,
                       const char* variable, const TGetEnvironment& environment) {
    std::optional<std::string> value;
    std::string source;
    // A given file wins outright: the variable is not consulted, even when the file's first line
    // turns out to be empty.
    if (!file.empty()) {
        value = ReadPassphraseFile(fileOption, file);
        source = "the file '" + file + "'";
    } else {
        value = environment(variable);
        source = std::string("the environment variable ") + variable;
    }
    if (!value || value->empty())
        throw ECliUsage("the " + kind + " passphrase is missing: set " + variable + " or give " + fileOption);
    // The length is counted in bytes. An empty value was refused above as missing, so this message
    // is left for a passphrase that was given but is too short.
    if (value->size() < MinUsmPassphraseLength)
        throw ECliUsage("the " + kind + " passphrase from " + source + " is too short: USM needs at least " +
                        std::to_string(MinUsmPassphraseLength) + " characters");
    return *value;
}

} // namespace

TCliFormat ParseCliFormat(const std::string& text) {
    if (text == "text")
        return TCliFormat::Text;
    if (text == "csv")
        return TCliFormat::Csv;
    if (text == "json")
        return TCliFormat::Json;
    throw ECliUsage("unknown format '" + text + "' (text, csv or json)");
}

// The lambda copies the value out of getenv's storage and keeps an unset variable apart from an
// empty one; Passphrase refuses both in the same way.
TCliOptions ParseCliArguments(const std::vector<std::string>& args) {
    return ParseCliArguments(args, [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str()))
            return std::string(value);
        return std::nullopt;
    });
}

TCliOptions ParseCliArguments(const std::vector<std::string>& args, const TGetEnvironment& environment) {
    TCliOptions options;
    bool haveAddress = false;
    // Options that only a v3 query uses, and whether --max-repetitions or --community was given.
    std::string v3Option;
    bool haveRepetitions = false;
    bool haveCommunity = false;
    std::string authFile;
    std::string privFile;
    // Checks that depend on the version wait until after the loop, because --user may stand before
    // --snmp-version 3. A repeated option overwrites its earlier value, except --arp-from, which
    // adds another router.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i on to the value, and the loop's own step then passes it. The next argument is
        // taken whatever it looks like, so --community --log sets the community to --log. arg was
        // bound before the move and still names the option in messages.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw ECliUsage(arg + " needs a value");
            return args[++i];
        };
        // The fallback for text that is no number is one below the minimum, so a single comparison
        // refuses both cases: with number(1), abc becomes 0 and fails like 0 itself, while with
        // number(0) it becomes -1.
        auto number = [&](int minimum) {
            const std::string& text = value();
            const int32_t n = vt::StrToIntDef(text, minimum - 1);
            if (n < minimum)
                throw ECliUsage(arg + " needs a number, not '" + text + "'");
            return n;
        };
        // parse fills the field and tells by its result whether it knew the text. substr(2) takes
        // the dashes off, so the message reads "unknown auth-protocol".
        auto named = [&](auto parse, auto& field, const char* choices) {
            const std::string& text = value();
            if (!parse(text, field))
                throw ECliUsage("unknown " + arg.substr(2) + " '" + text + "' (" + choices + ")");
        };
        if (arg == "--community") {
            options.Community = vt::Trim(value());
            haveCommunity = true;
        } else if (arg == "--format") {
            options.Format = ParseCliFormat(value());
        } else if (arg == "--virtual") {
            options.ShowVirtualPorts = true;
        } else if (arg == "--log") {
            options.Logging = true;
        } else if (arg == "--udl") {
            options.UdlPath = value();
        } else if (arg == "--arp-from") {
            options.ArpSources.push_back(vt::Trim(value()));
        } else if (arg == "--timeout") {
            options.TimeoutMs = number(1);
        } else if (arg == "--retries") {
            options.Retries = number(0);
        } else if (arg == "--no-per-vlan") {
            options.PerVlan = false;
        } else if (arg == "--vlan-timeout") {
            options.VlanTimeoutMs = number(1);
        } else if (arg == "--snmp-version") {
            named(ParseSnmpVersion, options.Snmp.Version, "1, 2c or 3");
        } else if (arg == "--max-repetitions") {
            options.Snmp.MaxRepetitions = number(0);
            // A flag is needed because the number alone cannot show that the option was given: 0
            // is a valid value too.
            haveRepetitions = true;
        } else if (arg == "--user") {
            options.Snmp.User = value();
            // Holds the last v3 option seen, which is the one the message names if the version
            // turns out to be 1 or 2c.
            v3Option = arg;
        } else if (arg == "--level") {
            named(ParseSecurityLevel, options.Snmp.Level, "noAuthNoPriv, authNoPriv or authPriv");
            v3Option = arg;
        } else if (arg == "--auth-protocol") {
            named(ParseAuthProtocol, options.Snmp.AuthProtocol,
                  "MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512");
            v3Option = arg;
        } else if (arg == "--priv-protocol") {
            named(ParsePrivProtocol, options.Snmp.PrivProtocol,
                  "DES, AES, AES-192, AES-256, AES-192-B or AES-256-B");
            v3Option = arg;
        } else if (arg == "--context") {
            options.Snmp.Context = value();
            v3Option = arg;
        } else if (arg == "--auth-passphrase-file") {
            authFile = value();
            v3Option = arg;
        } else if (arg == "--priv-passphrase-file") {
            privFile = value();
            v3Option = arg;
        } else if (arg == "-h" || arg == "--help") {
            // Does not end the loop, so an unknown option after --help is still an error.
            options.Help = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw ECliUsage("unknown option '" + arg + "'");
        } else {
            // A lone "-" comes here too, since an option needs more than one character. An empty
            // argument also counts as the address and is refused after the loop.
            if (haveAddress)
                throw ECliUsage("more than one address: '" + options.Address + "' and '" + arg + "'");
            options.Address = vt::Trim(arg);
            haveAddress = true;
        }
    }
    // Stands before the checks below so that --help works without an address and reads no
    // passphrase.
    if (options.Help)
        return options;
    if (!haveAddress || options.Address.empty())
        throw ECliUsage("no address given");

    // An option the chosen version does not use would be silently ignored: refuse it.
    const TSnmpVersion version = options.Snmp.Version;
    if (version != TSnmpVersion::V3 && !v3Option.empty())
        throw ECliUsage(v3Option + " needs --snmp-version 3");
    if (version == TSnmpVersion::V1 && haveRepetitions)
        throw ECliUsage("--max-repetitions needs --snmp-version 2c or 3");
    if (version == TSnmpVersion::V3 && haveCommunity)
        throw ECliUsage("--community is not used with --snmp-version 3");
    // With v3 this is the default text, as a given --community was refused just above.
    options.Snmp.Community = options.Community;
    if (version != TSnmpVersion::V3)
        return options;

    if (options.Snmp.User.empty())
        throw ECliUsage("--snmp-version 3 needs --user");
    const TSnmpSecurityLevel level = options.Snmp.Level;
    // The protocols have to agree with the level: nothing is signed or encrypted here, so both
    // become None and no passphrase is asked for.
    if (level == TSnmpSecurityLevel::NoAuthNoPriv) {
        options.Snmp.AuthProtocol = TSnmpAuthProtocol::None;
        options.Snmp.PrivProtocol = TSnmpPrivProtocol::None;
        return options;
    }
    // Both remaining levels authenticate, so this passphrase is required. The privacy one is asked
    // for with authPriv only; authNoPriv clears the privacy protocol instead.
    options.Snmp.AuthPassphrase =
        Passphrase("authentication", "--auth-passphrase-file", authFile, AuthPassphraseVariable, environment);
    if (level == TSnmpSecurityLevel::AuthPriv)
        options.Snmp.PrivPassphrase =
            Passphrase("privacy", "--priv-passphrase-file", privFile, PrivPassphraseVariable, environment);
    else
        options.Snmp.PrivProtocol = TSnmpPrivProtocol::None;
    return options;
}
