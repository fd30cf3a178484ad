#pragma once
// Command line of portledger-cli:
//   portledger-cli [--community TEXT] [--format text|csv|json] [--virtual] [--log] [--udl PATH]
//                  [--no-per-vlan] [--arp-from ADDRESS]...
//                  [--snmp-version 1|2c|3 [SNMP options]] ADDRESS
// v3 passphrases come from the environment or from files, never from an argument.
#include "platform/Exceptions.h"
#include "snmp/SnmpCredentials.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TCliFormat { Text, Csv, Json };

// The value of --format; anything else is a usage error.
TCliFormat ParseCliFormat(const std::string& text);

struct TCliOptions {
    std::string Address;              // trimmed, as the window trims its address box
    std::string Community = "lantor"; // trimmed; an empty text is sent as it is
    TCliFormat Format = TCliFormat::Text;
    bool ShowVirtualPorts = false;
    bool Logging = false;
    std::string UdlPath; // inventory data link; "" uses Meridex.UDL beside the program when it exists
    // Routers whose ARP tables give the IPs of learnt devices, in the order given (trimmed).
    std::vector<std::string> ArpSources;
    bool Help = false;
    // For tests only: the SNMP client's time-out in ms (0 keeps its default) and its retries
    // (-1 keeps its default), so that a dead host fails fast.
    int TimeoutMs = 0;
    int Retries = -1;
    // Enterprise 9: the forwarding table of each VLAN in its own context (--no-per-vlan), and
    // the time-out of those contexts in ms (--vlan-timeout; they are retried once).
    bool PerVlan = true;
    int VlanTimeoutMs = 2000;
    // Version, USM user, protocols, passphrases and context of the query (Community above is
    // the one used for v1 and v2c).
    TSnmpCredentials Snmp;
};

// The environment variables that hold the passphrases.
extern const char* const AuthPassphraseVariable; // PORTLEDGER_AUTH_PASSPHRASE
extern const char* const PrivPassphraseVariable; // PORTLEDGER_PRIV_PASSPHRASE

// Reads an environment variable; nullopt when it is not set.
using TGetEnvironment = std::function<std::optional<std::string>(const std::string& name)>;

// A command line that cannot be used; the program prints it with the usage and exits with 2.
class ECliUsage : public vt::Exception {
public:
    using vt::Exception::Exception;
};

// Parses the arguments after the program name; the passphrases of a v3 query are read from
// the --*-passphrase-file files or else from the environment. Raises ECliUsage, whose text
// never holds a passphrase.
TCliOptions ParseCliArguments(const std::vector<std::string>& args, const TGetEnvironment& environment);
// The same with the process's environment.
TCliOptions ParseCliArguments(const std::vector<std::string>& args);

// The usage text, one option per line.
std::string CliUsage();
