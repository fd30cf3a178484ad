#pragma once
// Command line of portledger-cli. One table of options serves its three commands:
//   portledger-cli [query options] ADDRESS
//   portledger-cli sweep SEED --allow PREFIX ... [sweep options] [query options]
//   portledger-cli find TEXT [--store UDL] [--format text|csv|json]
//   portledger-cli free SWITCH [--days N] [--store UDL] [query options] (CliFree.h)
// Each row names the option, its argument, the range of a number, the commands that take it
// and its help line; the usage texts are made from the rows.
// v3 passphrases and the community come from the environment or from files, so that they need
// not be given as arguments (which other users of the system can see).
#include "discovery/QuerySettings.h"
#include "platform/Exceptions.h"
#include "sweep/Sweep.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

enum class TCliFormat { Text, Csv, Json };

// The value of --format; anything else is a usage error.
TCliFormat ParseCliFormat(const std::string& text);

struct TCliOptions {
    std::string Address; // trimmed, as the window trims its address box
    TCliFormat Format = TCliFormat::Text;
    bool ShowVirtualPorts = false;
    std::string UdlPath; // inventory data link; "" uses TInventory::DefaultUdlPath() when it exists
    bool Help = false;
    // The query's settings. Credentials.Community is trimmed (an empty text is sent as it is);
    // ArpSources are the texts given (trimmed), in their order, for the program to check.
    TQuerySettings Settings;
};

struct TCliSweepOptions {
    TCliOptions Query; // Address is the seed
    std::vector<std::string> Allow;
    int Hops = 3;
    int Parallel = 8;
    std::string StoreUdl; // "" = the default store beside the settings, as find reads it
    int KeepDays = SweepLimits::DefaultKeepDays;
    bool QueryAnyNeighbour = false;
};

struct TFindOptions {
    std::string Text;
    std::string StoreUdl; // "" = the default store beside the settings
    TCliFormat Format = TCliFormat::Text;
    bool Help = false;
};

// The commands, as bits of the table's rows.
enum TCliCommand : unsigned { CliQuery = 1, CliSweep = 2, CliFind = 4 };

// The environment variables that hold the secrets.
extern const char* const AuthPassphraseVariable; // PORTLEDGER_AUTH_PASSPHRASE
extern const char* const PrivPassphraseVariable; // PORTLEDGER_PRIV_PASSPHRASE
extern const char* const CommunityVariable;      // PORTLEDGER_COMMUNITY

// Reads an environment variable; nullopt when it is not set.
using TGetEnvironment = std::function<std::optional<std::string>(const std::string& name)>;

// A command line that cannot be used; the program prints it with the usage and exits with 2.
class ECliUsage : public vt::Exception {
public:
    using vt::Exception::Exception;
};

// Parses a subcommand's arguments into options; an exit status when nothing more is to be done:
// 2 for a usage error (said on err with the usage), 0 when wantsHelp(options) (the usage on out).
template <class TOptions, class TParse, class THelp>
std::optional<int> ParseSubcommand(TParse parse, THelp wantsHelp, const std::string& usage, std::ostream& out,
                                   std::ostream& err, TOptions& options) {
    try {
        options = parse();
    } catch (const ECliUsage& e) {
        err << "portledger-cli: " << e.Message() << "\n" << usage;
        return 2;
    }
    if (wantsHelp(options)) {
        out << usage;
        return 0;
    }
    return std::nullopt;
}

// Parses the arguments after the program name (query) or after "sweep"; the secrets of the
// query are read from the --*-file files or else from the environment. Raise ECliUsage, whose
// text never holds a secret.
TCliOptions ParseCliArguments(const std::vector<std::string>& args, const TGetEnvironment& environment);
TCliSweepOptions ParseSweepArguments(const std::vector<std::string>& args,
                                     const TGetEnvironment& environment);
// The arguments after "find".
TFindOptions ParseFindArguments(const std::vector<std::string>& args);
// The query with the process's environment.
TCliOptions ParseCliArguments(const std::vector<std::string>& args);

// The words that name a subcommand when they come first: "sweep", "find", "help", "version".
// Such a word is never taken for a switch's host name, wherever it stands.
struct TCliSubcommand {
    const char* Name;
    const char* Summary; // one line for the usage
};
const std::vector<TCliSubcommand>& CliSubcommands();
bool IsCliSubcommand(const std::string& word);

// The usage texts, one option per line.
std::string CliUsage();
std::string SweepUsage();
std::string FindUsage();

// The names of the table's options that command takes, in the table's order.
std::vector<std::string> CliOptionNames(TCliCommand command);
