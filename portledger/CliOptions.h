#pragma once
// Command line of portledger-cli:
//   portledger-cli [--community TEXT] [--format text|csv|json] [--virtual] [--log] [--udl PATH] ADDRESS
#include "platform/Exceptions.h"

#include <string>
#include <vector>

enum class TCliFormat { Text, Csv, Json };

struct TCliOptions {
    std::string Address;              // trimmed, as the window trims its address box
    std::string Community = "lantor"; // trimmed; an empty text is sent as it is
    TCliFormat Format = TCliFormat::Text;
    bool ShowVirtualPorts = false;
    bool Logging = false;
    std::string UdlPath; // inventory data link; "" uses Meridex.UDL beside the program when it exists
    bool Help = false;
    // For tests only: the SNMP client's time-out in ms (0 keeps its default) and its retries
    // (-1 keeps its default), so that a dead host fails fast.
    int TimeoutMs = 0;
    int Retries = -1;
};

// A command line that cannot be used; the program prints it with the usage and exits with 2.
class ECliUsage : public vt::Exception {
public:
    using vt::Exception::Exception;
};

// Parses the arguments after the program name. Raises ECliUsage.
TCliOptions ParseCliArguments(const std::vector<std::string>& args);

// The usage text, one option per line.
std::string CliUsage();
