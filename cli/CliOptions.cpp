#include "cli/CliOptions.h"

#include "platform/Convert.h"
#include "platform/InputFile.h"
#include "platform/TextList.h"
#include "sweep/Prefixes.h"
#include "sweep/Sweep.h"

#include <cstdlib>

const char* const AuthPassphraseVariable = "PORTLEDGER_AUTH_PASSPHRASE";
const char* const PrivPassphraseVariable = "PORTLEDGER_PRIV_PASSPHRASE";
const char* const CommunityVariable = "PORTLEDGER_COMMUNITY";

namespace {

// Everything the rows fill in, for whichever command is parsed.
struct TParse {
    TCliSweepOptions Sweep; // Sweep.Query is the query's
    TFindOptions Find;
    TCliOptions& Query() { return Sweep.Query; }
    TSnmpCredentials& Snmp() { return Sweep.Query.Settings.Credentials; }
    // The last option given that only v3 uses, and whether --max-repetitions was given.
    std::string V3Option;
    bool HaveRepetitions = false;
    // "--community" or "--community-file" when one was given.
    std::string CommunityOption;
    std::string CommunityFile;
    std::string AuthFile;
    std::string PrivFile;
};

// Usage texts group the rows under these headings.
enum class TSection { Sweep, General, Snmp };

struct TCliOption {
    const char* Name;
    const char* Argument;   // nullptr: a flag
    const TIntRange* Range; // the argument is a whole number within it; nullptr: any text
    unsigned Commands;      // TCliCommand bits
    TSection Section;
    // "%r" stands for the range ("1 to 64"); each "\n" starts a line of its own. nullptr: not
    // listed in the usage.
    const char* Help;
    // text: the argument as given; number: its value when Range is set.
    void (*Apply)(TParse& parse, const std::string& text, int number);
};

constexpr unsigned QS = CliQuery | CliSweep;
constexpr unsigned All = CliQuery | CliSweep | CliFind;

template <class F>
void Named(F parse, const std::string& option, const std::string& text, auto& field, const char* choices) {
    if (!parse(text, field))
        throw ECliUsage("unknown " + option.substr(2) + " '" + text + "' (" + choices + ")");
}

// Each option, in the order the usage lists them. A new option is one more row.
const TCliOption Options[] = {
    {"--allow", "PREFIX", nullptr, CliSweep, TSection::Sweep,
     "neighbours are queried only inside these prefixes (a.b.c.d/n or\n"
     "2001:db8:1::/48); at least one, none wider than /8 (IPv6: /32); a\n"
     "neighbour outside is listed, never sent a packet; nor is any at a\n"
     "multicast, broadcast, link-local, 0.0.0.0/8, 240.0.0.0/4 or :: address.\n"
     "A neighbour that gives IPv4 and IPv6 is asked over IPv4. Only\n"
     "neighbours that report bridge or router capability over CDP or LLDP\n"
     "are queried; the others are listed as \"not a switch\"",
     [](TParse& p, const std::string& text, int) {
         try {
             ParseAllowedPrefix(text);
         } catch (const EPrefix& e) {
             throw ECliUsage(std::string("--allow: ") + e.what());
         }
         p.Sweep.Allow.push_back(text);
     }},
    {"--hops", "N", &SweepLimits::Hops, CliSweep, TSection::Sweep,
     "neighbours followed up to N hops from the seed (%r, default 3)",
     [](TParse& p, const std::string&, int n) { p.Sweep.Hops = n; }},
    {"--parallel", "N", &SweepLimits::Parallel, CliSweep, TSection::Sweep,
     "switches queried at once (%r, default 8)",
     [](TParse& p, const std::string&, int n) { p.Sweep.Parallel = n; }},
    {"--query-any-neighbour", nullptr, nullptr, CliSweep, TSection::Sweep,
     "query every neighbour inside the prefixes, not only those that\n"
     "report bridge or router capability. Warning: laptops, phones and\n"
     "printers there then receive the community (in clear text in v1 and\n"
     "v2c) or v3 requests",
     [](TParse& p, const std::string&, int) { p.Sweep.QueryAnyNeighbour = true; }},
    {"--store", "UDL", nullptr, CliSweep | CliFind, TSection::Sweep,
     "data link of the store of sightings (default: Sightings.udl in the\n"
     "settings folder, naming a SQLite file a sweep creates on first use)",
     [](TParse& p, const std::string& text, int) { p.Sweep.StoreUdl = p.Find.StoreUdl = text; }},
    {"--keep-days", "N", &SweepLimits::KeepDays, CliSweep, TSection::Sweep,
     "after the sweep, the store drops sweeps and sightings older than\n"
     "N days (%r, default 400)",
     [](TParse& p, const std::string&, int n) { p.Sweep.KeepDays = n; }},
    {"--community", "TEXT", nullptr, QS, TSection::General,
     "SNMP community (default \"lantor\"). Other users of this system can\n"
     "see a program's arguments: prefer --community-file or the\n"
     "environment variable PORTLEDGER_COMMUNITY",
     [](TParse& p, const std::string& text, int) {
         p.Snmp().Community = vt::Trim(text);
         p.CommunityFile.clear();
         p.CommunityOption = "--community";
     }},
    {"--community-file", "FILE", nullptr, QS, TSection::General,
     "read the community from the file's first line",
     [](TParse& p, const std::string& text, int) {
         p.CommunityFile = text;
         p.CommunityOption = "--community-file";
     }},
    {"--format", "FORMAT", nullptr, All, TSection::General, "text (aligned table, default), csv or json",
     [](TParse& p, const std::string& text, int) {
         p.Query().Format = p.Find.Format = ParseCliFormat(text);
     }},
    {"--virtual", nullptr, nullptr, CliQuery, TSection::General,
     "add the rows of interfaces without a bridge port",
     [](TParse& p, const std::string&, int) { p.Query().ShowVirtualPorts = true; }},
    {"--log", nullptr, nullptr, QS, TSection::General,
     "write the trace log Portledger.log beside the program, or in\n"
     "~/.local/state/Veltrana/Portledger when that folder is not writable\n"
     "(a sweep: <folder>/<address>/Portledger.log for each switch)",
     [](TParse& p, const std::string&, int) { p.Query().Settings.Logging = true; }},
    {"--udl", "PATH", nullptr, QS, TSection::General,
     "inventory data link for device names (default: Meridex.UDL beside\n"
     "the program, else in ~/.config/Veltrana, when it exists)",
     [](TParse& p, const std::string& text, int) { p.Query().UdlPath = text; }},
    {"--arp-from", "ADDRESS", nullptr, QS, TSection::General,
     "a router whose ARP table gives the IPs of learnt devices, read with\n"
     "the same SNMP settings (repeatable)",
     [](TParse& p, const std::string& text, int) {
         p.Query().Settings.ArpSources.push_back(vt::Trim(text));
     }},
    {"--no-per-vlan", nullptr, nullptr, QS, TSection::General,
     "do not read the forwarding table of each VLAN in its own context\n"
     "(enterprise-9 switches: community@N, or the v3 context vlan-N)",
     [](TParse& p, const std::string&, int) { p.Query().Settings.PerVlan = false; }},
    {"--vlan-timeout", "MS", &QueryLimits::VlanTimeoutMs, QS, TSection::General,
     "time-out of those VLAN contexts (%r, default 2000, one retry)",
     [](TParse& p, const std::string&, int n) { p.Query().Settings.VlanTimeoutMs = n; }},
    {"--timeout", "MS", &QueryLimits::TimeoutMs, QS, TSection::General, "SNMP time-out of each try (%r)",
     [](TParse& p, const std::string&, int n) { p.Query().Settings.TimeoutMs = n; }},
    {"--retries", "N", &QueryLimits::Retries, QS, TSection::General, "SNMP tries after the first (%r)",
     [](TParse& p, const std::string&, int n) { p.Query().Settings.Retries = n; }},
    {"--in-flight", "N", &QueryLimits::InFlight, QS, TSection::General,
     "SNMP requests in flight at once per switch (%r, default 8): columns\n"
     "that do not depend on each other are walked together; 1 walks one\n"
     "request after another",
     [](TParse& p, const std::string&, int n) { p.Query().Settings.InFlight = n; }},
    {"--snmp-version", "V", nullptr, QS, TSection::Snmp, "1 (default), 2c or 3",
     [](TParse& p, const std::string& text, int) {
         Named(ParseSnmpVersion, "--snmp-version", text, p.Snmp().Version, "1, 2c or 3");
     }},
    {"--max-repetitions", "N", &QueryLimits::MaxRepetitions, QS, TSection::Snmp,
     "rows per GetBulk request with 2c and 3 (default 25; 0 walks with\nGetNext)",
     [](TParse& p, const std::string&, int n) {
         p.Snmp().MaxRepetitions = n;
         p.HaveRepetitions = true;
     }},
    {"--user", "NAME", nullptr, QS, TSection::Snmp, "v3 user (needed with 3)",
     [](TParse& p, const std::string& text, int) {
         p.Snmp().User = text;
         p.V3Option = "--user";
     }},
    {"--level", "LEVEL", nullptr, QS, TSection::Snmp, "noAuthNoPriv (default), authNoPriv or authPriv",
     [](TParse& p, const std::string& text, int) {
         Named(ParseSecurityLevel, "--level", text, p.Snmp().Level, "noAuthNoPriv, authNoPriv or authPriv");
         p.V3Option = "--level";
     }},
    {"--auth-protocol", "P", nullptr, QS, TSection::Snmp,
     "MD5, SHA (default), SHA-224, SHA-256, SHA-384 or SHA-512",
     [](TParse& p, const std::string& text, int) {
         Named(ParseAuthProtocol, "--auth-protocol", text, p.Snmp().AuthProtocol,
               "MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512");
         p.V3Option = "--auth-protocol";
     }},
    {"--priv-protocol", "P", nullptr, QS, TSection::Snmp,
     "DES, AES (default), AES-192, AES-256, AES-192-B or AES-256-B (-B: for\n"
     "net-snmp agents built with the Blumenthal key extension)",
     [](TParse& p, const std::string& text, int) {
         Named(ParsePrivProtocol, "--priv-protocol", text, p.Snmp().PrivProtocol,
               "DES, AES, AES-192, AES-256, AES-192-B or AES-256-B");
         p.V3Option = "--priv-protocol";
     }},
    {"--context", "NAME", nullptr, QS, TSection::Snmp, "v3 context (default: the default context)",
     [](TParse& p, const std::string& text, int) {
         p.Snmp().Context = text;
         p.V3Option = "--context";
     }},
    {"--auth-passphrase-file", "FILE", nullptr, QS, TSection::Snmp,
     "read the authentication passphrase from the file's first line; else\n"
     "from the environment variable PORTLEDGER_AUTH_PASSPHRASE",
     [](TParse& p, const std::string& text, int) {
         p.AuthFile = text;
         p.V3Option = "--auth-passphrase-file";
     }},
    {"--priv-passphrase-file", "FILE", nullptr, QS, TSection::Snmp,
     "the same for the privacy passphrase (PORTLEDGER_PRIV_PASSPHRASE).\n"
     "Passphrases are never given as arguments.",
     [](TParse& p, const std::string& text, int) {
         p.PrivFile = text;
         p.V3Option = "--priv-passphrase-file";
     }},
    {"--help", nullptr, nullptr, All, TSection::General, nullptr,
     [](TParse& p, const std::string&, int) { p.Query().Help = p.Find.Help = true; }},
};

const char* CommandName(TCliCommand command) {
    switch (command) {
    case CliSweep:
        return "sweep";
    case CliFind:
        return "find";
    default:
        return "a query";
    }
}

std::string RangeText(const TIntRange& range) {
    return std::to_string(range.Min) + " to " + std::to_string(range.Max);
}

const TCliOption* FindOption(const std::string& name) {
    for (const TCliOption& option : Options)
        if (name == option.Name)
            return &option;
    return nullptr;
}

// Whether arg is an option rather than a value ("-" alone is a value).
bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// Reads the rows' options and collects the rest, in order.
std::vector<std::string> ApplyOptions(TCliCommand command, const std::vector<std::string>& args,
                                      TParse& parse) {
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i] == "-h" ? "--help" : args[i];
        if (!IsOption(arg)) {
            positional.push_back(arg);
            continue;
        }
        const TCliOption* option = FindOption(arg);
        if (!option)
            throw ECliUsage("unknown option '" + arg + "'");
        if ((option->Commands & command) == 0)
            throw ECliUsage(arg + " is not used with " + CommandName(command));
        std::string text;
        int number = 0;
        if (option->Argument) {
            if (i + 1 >= args.size())
                throw ECliUsage(arg + " needs a value");
            text = args[++i];
        }
        if (option->Range) {
            int64_t value = 0;
            if (!vt::TryStrToInt64(text, value) || value < option->Range->Min || value > option->Range->Max)
                throw ECliUsage(arg + " needs a number from " + RangeText(*option->Range) + ", not '" + text +
                                "'");
            number = static_cast<int>(value);
        }
        option->Apply(parse, text, number);
    }
    return positional;
}

// The first line of a secret's file, its line end dropped.
std::string FirstLineOfFile(const std::string& option, const std::string& path) {
    std::string bytes;
    try {
        bytes = vt::ReadInputFile(path);
    } catch (const vt::EInputFile& e) {
        throw ECliUsage(option + ": cannot read '" + path + "': " + e.Reason());
    }
    std::string line = bytes.substr(0, bytes.find('\n'));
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
    if (!file.empty()) {
        value = FirstLineOfFile(fileOption, file);
        source = "the file '" + file + "'";
    } else {
        value = environment(variable);
        source = std::string("the environment variable ") + variable;
    }
    if (!value || value->empty())
        throw ECliUsage("the " + kind + " passphrase is missing: set " + variable + " or give " + fileOption);
    if (value->size() < MinUsmPassphraseLength)
        throw ECliUsage("the " + kind + " passphrase from " + source + " is too short: USM needs at least " +
                        std::to_string(MinUsmPassphraseLength) + " characters");
    return *value;
}

// The checks a query and a sweep share once every option is read.
void FinishQuery(TParse& parse, const std::vector<std::string>& positional,
                 const TGetEnvironment& environment) {
    TCliOptions& options = parse.Query();
    if (options.Help)
        return;
    if (positional.size() > 1)
        throw ECliUsage("more than one address: '" + vt::Trim(positional[0]) + "' and '" + positional[1] +
                        "'");
    if (positional.empty() || vt::Trim(positional[0]).empty())
        throw ECliUsage("no address given");
    options.Address = vt::Trim(positional[0]);
    // Refused before anything could look the word up as a host name.
    if (IsCliSubcommand(options.Address))
        throw ECliUsage("'" + options.Address +
                        "' is a command, not an address: give it first (portledger-cli " + options.Address +
                        ")");

    // An option the chosen version does not use would be silently ignored: refuse it.
    TSnmpCredentials& snmp = parse.Snmp();
    const TSnmpVersion version = snmp.Version;
    if (version != TSnmpVersion::V3 && !parse.V3Option.empty())
        throw ECliUsage(parse.V3Option + " needs --snmp-version 3");
    if (version == TSnmpVersion::V1 && parse.HaveRepetitions)
        throw ECliUsage("--max-repetitions needs --snmp-version 2c or 3");
    if (version == TSnmpVersion::V3 && !parse.CommunityOption.empty())
        throw ECliUsage(parse.CommunityOption + " is not used with --snmp-version 3");
    if (version != TSnmpVersion::V3) {
        if (!parse.CommunityFile.empty())
            snmp.Community = vt::Trim(FirstLineOfFile("--community-file", parse.CommunityFile));
        else if (parse.CommunityOption.empty())
            if (const auto value = environment(CommunityVariable))
                snmp.Community = vt::Trim(*value);
        return;
    }

    if (snmp.User.empty())
        throw ECliUsage("--snmp-version 3 needs --user");
    const TSnmpSecurityLevel level = snmp.Level;
    if (level == TSnmpSecurityLevel::NoAuthNoPriv) {
        snmp.AuthProtocol = TSnmpAuthProtocol::None;
        snmp.PrivProtocol = TSnmpPrivProtocol::None;
        return;
    }
    snmp.AuthPassphrase = Passphrase("authentication", "--auth-passphrase-file", parse.AuthFile,
                                     AuthPassphraseVariable, environment);
    if (level == TSnmpSecurityLevel::AuthPriv)
        snmp.PrivPassphrase = Passphrase("privacy", "--priv-passphrase-file", parse.PrivFile,
                                         PrivPassphraseVariable, environment);
    else
        snmp.PrivProtocol = TSnmpPrivProtocol::None;
}

// The rows of command in section, one option per line: the help at column 21, or on the next
// line after a long name.
std::string OptionLines(TCliCommand command, TSection section) {
    const std::size_t column = 21;
    std::string out;
    for (const TCliOption& option : Options) {
        if ((option.Commands & command) == 0 || option.Section != section || !option.Help)
            continue;
        std::string help = option.Help;
        if (const auto at = help.find("%r"); at != std::string::npos && option.Range)
            help.replace(at, 2, RangeText(*option.Range));
        std::string line =
            "  " + std::string(option.Name) + (option.Argument ? " " + std::string(option.Argument) : "");
        if (line.size() + 1 > column) {
            out += line + "\n";
            line.clear();
        }
        line.resize(column, ' ');
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = help.find('\n', start);
            out +=
                line + help.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
            if (end == std::string::npos)
                break;
            start = end + 1;
            line.assign(column, ' ');
        }
    }
    return out;
}

const char* const SnmpHeading =
    "SNMP options (v1 unless --snmp-version says otherwise; --community is for 1 and 2c):\n";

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

std::vector<std::string> CliOptionNames(TCliCommand command) {
    std::vector<std::string> names;
    for (const TCliOption& option : Options)
        if (option.Commands & command)
            names.push_back(option.Name);
    return names;
}

const std::vector<TCliSubcommand>& CliSubcommands() {
    static const std::vector<TCliSubcommand> commands = {
        {"sweep", "query a switch and its neighbours, hop by hop, into the store of sightings"},
        {"find", "find a MAC address, an IPv4 or IPv6 address or a device name in the store"},
        {"free", "list the ports of a switch that are down and have been free for N days"},
        {"map", "draw a sweep's switches and the links between them (DOT, SVG or JSON)"},
        {"help", "show this text (also --help; \"sweep --help\", \"find --help\", \"free --help\" and"
                 " \"map --help\" for theirs)"},
        {"version", "show the program's version (also --version)"},
    };
    return commands;
}

bool IsCliSubcommand(const std::string& word) {
    for (const TCliSubcommand& command : CliSubcommands())
        if (word == command.Name)
            return true;
    return false;
}

std::string CliUsage() {
    std::string commands = "Commands:\n";
    for (const TCliSubcommand& command : CliSubcommands()) {
        std::string line = "  " + std::string(command.Name);
        line.resize(21, ' ');
        commands += line + command.Summary + "\n";
    }
    return "usage: portledger-cli [options] [--snmp-version 1|2c|3 [SNMP options]] ADDRESS\n"
           "       portledger-cli sweep SEED --allow PREFIX ... [options]       (sweep --help)\n"
           "       portledger-cli find TEXT [--store UDL] [--format text|csv|json]   (find --help)\n"
           "       portledger-cli free SWITCH [--days N] [--store UDL] [options]     (free --help)\n"
           "       portledger-cli map [--store UDL] [--sweep ID] [--format dot|svg|json] (map --help)\n"
           "       portledger-cli help | version | --version\n" +
           commands + "Query of one switch:\n" +
           "  ADDRESS            the switch: a dotted IPv4 address, an IPv6 address (2001:db8::10,\n"
           "                     or [2001:db8::10]:PORT for another port than 161), or a host\n"
           "                     name that has one (IPv4 first)\n" +
           OptionLines(CliQuery, TSection::General) + SnmpHeading + OptionLines(CliQuery, TSection::Snmp) +
           "Exit status: 0 interfaces found, 1 none found (the reason on stderr), 2 usage error or\n"
           "an ADDRESS that is neither.\n";
}

std::string SweepUsage() {
    return "usage: portledger-cli sweep SEED --allow PREFIX [--allow PREFIX ...] [--hops N] [--parallel N]\n"
           "                      [--store UDL] [--keep-days N] [--query-any-neighbour] [query options]\n"
           "  SEED               the first switch: a dotted IPv4 address, an IPv6 address, or a host\n"
           "                     name that has one; [IPv6]:PORT asks every switch at PORT\n" +
           OptionLines(CliSweep, TSection::Sweep) + "Query options, as a query of one switch takes them:\n" +
           OptionLines(CliSweep, TSection::General) + SnmpHeading + OptionLines(CliSweep, TSection::Snmp) +
           "Each switch is stored as it finishes. SIGINT or SIGTERM stops the sweep: no switch starts,\n"
           "the running ones stop within a time-out, and the switches done stay stored.\n"
           "Exit status: 0 the seed was reached and every switch stored, 1 not (the reason on stderr),\n"
           "2 usage error, 130 stopped by SIGINT, 143 stopped by SIGTERM.\n";
}

std::string FindUsage() {
    return "usage: portledger-cli find TEXT [--store UDL] [--format text|csv|json]\n"
           "  TEXT               a MAC address or its start (aa:bb:cc:dd:ee:ff, AA-BB-CC-DD-EE-FF,\n"
           "                     aabb.ccdd.eeff, aabbccddeeff), an IPv4 address, or a piece of a\n"
           "                     device name (any letter case)\n" +
           OptionLines(CliFind, TSection::Sweep) + OptionLines(CliFind, TSection::General) +
           "Exit status: 0 found, 1 nothing found, 2 usage error or a broken MAC address, 3 the\n"
           "store failed (the reason on stderr; a store that does not exist yet is not created).\n";
}

TCliOptions ParseCliArguments(const std::vector<std::string>& args) {
    return ParseCliArguments(args, [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str()))
            return std::string(value);
        return std::nullopt;
    });
}

TCliOptions ParseCliArguments(const std::vector<std::string>& args, const TGetEnvironment& environment) {
    TParse parse;
    const std::vector<std::string> positional = ApplyOptions(CliQuery, args, parse);
    FinishQuery(parse, positional, environment);
    return parse.Query();
}

TCliSweepOptions ParseSweepArguments(const std::vector<std::string>& args,
                                     const TGetEnvironment& environment) {
    TParse parse;
    const std::vector<std::string> positional = ApplyOptions(CliSweep, args, parse);
    FinishQuery(parse, positional, environment);
    if (!parse.Query().Help && parse.Sweep.Allow.empty())
        throw ECliUsage("sweep needs at least one --allow PREFIX");
    return parse.Sweep;
}

TFindOptions ParseFindArguments(const std::vector<std::string>& args) {
    TParse parse;
    const std::vector<std::string> positional = ApplyOptions(CliFind, args, parse);
    if (positional.size() > 1)
        throw ECliUsage("find takes one TEXT; quote a text with blanks");
    if (positional.empty() && !parse.Find.Help)
        throw ECliUsage("find needs a TEXT to find");
    if (!positional.empty())
        parse.Find.Text = positional[0];
    return parse.Find;
}
