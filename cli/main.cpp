// portledger-cli: one discovery run of a switch, printed as the result tree's rows.
// Runs the same TSNMPThread and the same row builder as the window.
// portledger-cli sweep: the same run from a seed switch through its neighbours.
#include "app/Inventory.h"
#include "app/SweepStore.h"
#include "app/TreeRows.h"
#include "cli/CliFind.h"
#include "cli/CliFormat.h"
#include "cli/CliFree.h"
#include "cli/CliMap.h"
#include "cli/CliOptions.h"
#include "cli/CliSweep.h"
#include "discovery/SNMPThread.h"
#include "discovery/VendorRegistry.h"
#include "platform/HostAddress.h"
#include "platform/InputFile.h"
#include "platform/MessageTarget.h"
#include "platform/ProcessInfo.h"
#include "platform/Secrets.h"
#include "platform/vtVerInfo.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM while a sweep runs. The handler only stores the signal and (POSIX) writes a
// byte to a pipe, both safe in a handler; a thread of its own waits for it and stops the sweep.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> CaughtSignal{0};
#ifndef _WIN32
int SignalPipe[2] = {-1, -1};
#endif

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    CaughtSignal.store(signal);
#ifndef _WIN32
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &byte, 1);
#endif
    errno = saved;
}

class TStopSignals {
public:
    // onStop runs once, on the watching thread, at the first signal. A second signal ends the
    // program the default way, for a user who will not wait.
    explicit TStopSignals(std::function<void()> onStop) {
#ifdef _WIN32
        // The C runtime runs the handler on a thread of its own: the watcher looks every 50 ms.
        FWatcher = std::thread([this, onStop = std::move(onStop)] {
            while (!FDone.load() && CaughtSignal.load() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (CaughtSignal.load() != 0)
                onStop();
        });
        FOldInt = std::signal(SIGINT, OnStopSignal);
#else
        if (pipe(SignalPipe) != 0)
            throw std::runtime_error("no pipe for the signal watcher");
        for (int fd : SignalPipe)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        FWatcher = std::thread([onStop = std::move(onStop)] {
            char byte = 0;
            ssize_t n;
            do
                n = read(SignalPipe[0], &byte, 1);
            while (n < 0 && errno == EINTR);
            if (CaughtSignal.load() != 0)
                onStop();
        });
        struct sigaction action = {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(SIGINT, &action, &FOldInt);
        sigaction(SIGTERM, &action, &FOldTerm);
#endif
    }
    ~TStopSignals() {
#ifdef _WIN32
        std::signal(SIGINT, FOldInt);
        FDone = true;
        FWatcher.join();
#else
        sigaction(SIGINT, &FOldInt, nullptr);
        sigaction(SIGTERM, &FOldTerm, nullptr);
        const char byte = 0; // wakes the watcher when no signal came
        [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &byte, 1);
        FWatcher.join();
        close(SignalPipe[0]);
        close(SignalPipe[1]);
        SignalPipe[0] = SignalPipe[1] = -1;
#endif
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The signal that came, 0 for none.
    static int Caught() {
        return CaughtSignal.load();
    }

private:
    std::thread FWatcher;
#ifdef _WIN32
    std::atomic<bool> FDone{false};
    void (*FOldInt)(int) = nullptr;
#else
    struct sigaction FOldInt = {};
    struct sigaction FOldTerm = {};
#endif
};

// Device names from the inventory named by --udl, else from Meridex.UDL beside the program
// when it exists. A missing or broken inventory is a warning and the run goes on without it
// (or with the rows read before a read error, as the window does).
TLookupDeviceName InventoryLookup(const TCliOptions& options, TInventory& inventory) {
    std::string path = options.UdlPath;
    if (path.empty()) {
        path = TInventory::DefaultUdlPath();
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return {};
    }
    auto warn = [](const std::string& text) {
        std::string line; // CR LF of the dialog text as plain line ends
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                line += text[i];
        std::cerr << "portledger-cli: warning: " << line << "\n";
    };
    inventory.SetShowError(warn);
    if (!inventory.ConnectInventory(path))
        return {};
    try {
        inventory.LoadInventory();
    } catch (const std::exception& e) {
        warn(std::string("the inventory could not be read: ") + e.what());
    }
    return [&inventory](const std::string& mac) { return inventory.LookupDeviceName(mac); };
}

struct TRunResult {
    std::string ErrorMessage;
    std::string ErrorAdvice;
    bool Refused = false;
    bool Empty = true;
    std::vector<TTreeRow> Rows;
    std::string Explanation; // why the rows, or their ports that are up, show nothing
};

// settings: the query's, its ARP sources checked; address: the checked form of options.Address.
TRunResult Discover(const TCliOptions& options, const std::string& address, const TQuerySettings& settings,
                    const TLookupDeviceName& lookup, TInterfaceList& interfaces) {
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    vt::TMessageQueue queue;
    auto thread = std::make_unique<TSNMPThread>(queue);
    thread->Interfaces = &interfaces;
    thread->HostAddress = address;
    thread->Settings = settings;
    thread->Resume();

    for (;;) {
        const auto message = queue.Take(std::chrono::milliseconds(500));
        if (!message)
            continue;
        if (message->Msg == vt::WM_DISCOVERY_PROGRESS && showProgress)
            std::fprintf(stderr, "\r%s: %3d%%", options.Address.c_str(), static_cast<int>(message->WParam));
        if (message->Msg == vt::WM_DISCOVERY_DONE)
            break;
    }
    thread->WaitFor();
    if (showProgress)
        std::fprintf(stderr, "\r\033[K");

    TRunResult result;
    result.ErrorMessage = thread->ErrorMessage;
    result.ErrorAdvice = thread->ErrorAdvice;
    result.Refused = thread->Refused;
    if (settings.Logging)
        std::fprintf(stderr, "portledger-cli: %s\n",
                     thread->LogPath.empty() ? "the trace log could not be written"
                                             : ("trace log written to " + thread->LogPath).c_str());
    {
        std::lock_guard lock(interfaces.Lock);
        result.Empty = interfaces.Items.empty();
        result.Rows = BuildTreeRows(
            interfaces.Items, options.ShowVirtualPorts, lookup, MacVendor,
            [&interfaces](const std::string& mac) { return ArpIpText(interfaces, mac); },
            interfaces.SysUpTime, interfaces.ReadAt);
        if (result.ErrorMessage.empty())
            result.Explanation = EmptyResultText(interfaces, options.ShowVirtualPorts,
                                                 "Give --virtual to see the interfaces.");
    }
    return result;
}

// The ARP sources as checked dotted addresses; false (after saying why) when one is neither an
// address nor a name that has one.
bool CheckArpSources(TQuerySettings& settings) {
    try {
        for (auto& source : settings.ArpSources)
            source = CheckHostAddress(source);
    } catch (const EHostAddress& e) {
        std::cerr << "portledger-cli: --arp-from: " << e.what() << "\n";
        return false;
    }
    return true;
}

// A named inventory must be a regular file of a sane size: a device or a FIFO is refused
// before anything reads it. One that is missing or cannot be read is the warning of
// InventoryLookup, and the run goes on.
bool CheckUdlOption(const std::string& path) {
    if (path.empty())
        return true;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return true;
    const char* reason = nullptr;
    if (!std::filesystem::is_regular_file(status))
        reason = "not a regular file";
    else if (const auto size = std::filesystem::file_size(path, ec); !ec && size > vt::MaxInputFileSize)
        reason = "larger than 1 MiB";
    if (reason)
        std::cerr << "portledger-cli: --udl: cannot read '" << path << "': " << reason << "\n";
    return !reason;
}

// A store call that never came back still holds the store's connection: the program ends
// without closing it, as closing would wait for that call.
[[noreturn]] void EndWithoutCleanUp(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

// A subcommand whose options hold a query's: its --help is the query's.
template <class TOptions, class TParse>
std::optional<int> ParseSubcommand(TParse parse, const std::string& usage, TOptions& options) {
    return ParseSubcommand(
        parse, [](const TOptions& o) { return o.Query.Help; }, usage, std::cout, std::cerr, options);
}

int SweepCommand(const std::vector<std::string>& args, const TGetEnvironment& environment) {
    TCliSweepOptions options;
    if (const auto status =
            ParseSubcommand([&] { return ParseSweepArguments(args, environment); }, SweepUsage(), options))
        return *status;
    TSweepOptions sweep;
    int port = 0;
    try {
        const THostTarget seed = CheckHostTarget(options.Query.Address);
        sweep.Seed = seed.Address;
        port = seed.Port;
    } catch (const EHostAddress& e) {
        std::cerr << "portledger-cli: " << e.what() << "\n";
        return 2;
    }
    sweep.Query = options.Query.Settings;
    // A port given with the seed is every switch's: a sweep asks them all the same way.
    if (port != 0)
        sweep.Query.Port = port;
    if (!CheckArpSources(sweep.Query) || !CheckUdlOption(options.Query.UdlPath))
        return 2;
    for (const auto& prefix : options.Allow)
        sweep.Allowed.Add(ParseAllowedPrefix(prefix));
    sweep.HopLimit = options.Hops;
    sweep.Parallel = options.Parallel;
    sweep.QueryAnyNeighbour = options.QueryAnyNeighbour;
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    if (showProgress)
        sweep.OnProgress = [](const TSweepProgress& p) {
            std::fprintf(stderr, "\r\033[Ksweep: %s", SweepProgressText(p).c_str());
        };
    // The store opens (and migrates) before any packet is sent: a store that cannot be used
    // costs no sweep.
    TSightingStore store;
    try {
        store.Open(options.StoreUdl);
    } catch (const std::exception& e) {
        std::cerr << "portledger-cli: " << store.ErrorText(e) << "\n";
        return 1;
    }
    // Sweeps that an earlier program left unfinished are placed first.
    try {
        PlaceAbandonedSweeps(store);
    } catch (const std::exception& e) {
        std::cerr << "portledger-cli: warning: an unfinished earlier sweep could not be placed: " << e.what()
                  << "\n";
    }
    try {
        TInventory inventory;
        sweep.LookupName = InventoryLookup(options.Query, inventory);
        TSweepStoreSink sink(store);
        sink.KeepDays = options.KeepDays;
        TSweep running(sweep);
        TSweepResult result;
        int signal = 0;
        try {
            TStopSignals signals([&running] { running.Cancel(); });
            result = running.Run(&sink);
            signal = TStopSignals::Caught();
        } catch (const ESweep& e) {
            std::cerr << "portledger-cli: " << e.what() << "\n";
            return 1;
        }
        if (showProgress)
            std::fprintf(stderr, "\r\033[K");
        switch (options.Query.Format) {
        case TCliFormat::Json:
            std::cout << FormatSweepJson(result);
            break;
        case TCliFormat::Csv:
            std::cout << FormatSweepCsv(result);
            break;
        case TCliFormat::Text:
            std::cout << FormatSweepText(result);
            break;
        }
        std::cout.flush();
        for (const auto& error : sink.Errors)
            std::cerr << "portledger-cli: not stored: " << error << "\n";
        if (!result.Stopped.empty()) {
            std::cerr << "portledger-cli: the sweep stopped: " << result.Stopped << "\n"
                      << "portledger-cli: " << sink.Switches << " of " << result.Switches.size()
                      << " switches done were stored before; the sweep is placed when the store is next"
                         " opened for a sweep or a find\n";
            if (sink.Hung())
                EndWithoutCleanUp(1);
            return 1;
        }
        if (sink.Hung()) { // at the placement
            std::cerr << "portledger-cli: " << sink.Lost << "\n";
            EndWithoutCleanUp(1);
        }
        if (signal != 0) {
            std::cerr << "portledger-cli: cancelled by " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ": "
                      << sink.Switches << " switches done and stored, " << result.Interrupted
                      << " stopped unfinished\n";
            return 128 + signal;
        }
        if (result.Switches.empty() || !result.Switches.front().Swept.Error.empty()) {
            const std::string error = result.Switches.empty() ? "" : result.Switches.front().Swept.Error;
            std::cerr << "portledger-cli: the seed " << options.Query.Address
                      << " was not reached: " << DisplayText(error) << "\n";
            if (!result.Switches.empty() && !result.Switches.front().Advice.empty())
                std::cerr << "portledger-cli: " << DisplayText(result.Switches.front().Advice) << "\n";
            return 1;
        }
        return sink.Errors.empty() ? 0 : 1;
    } catch (const std::system_error& e) {
        // The store's own thread, or the sweep's, could not start: not a store error.
        std::cerr << "portledger-cli: The sweep could not start a thread: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "portledger-cli: " << store.ErrorText(e) << "\n";
        return 1;
    }
}

// The secrets' variables, read once and removed from the environment, so that no child process
// inherits them and the process's environment block no longer shows them.
TGetEnvironment TakeSecretVariables() {
    std::map<std::string, std::optional<std::string>> values;
    for (const char* name : {AuthPassphraseVariable, PrivPassphraseVariable, CommunityVariable})
        values[name] = vt::TakeEnvironmentVariable(name);
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it != values.end())
            return it->second;
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

// portledger-cli free SWITCH ...: the switch is queried as a query does, then its ports are held
// against the store of sightings when the store has the switch.
int FreeCommand(const std::vector<std::string>& args, const TGetEnvironment& environment) {
    TFreeOptions options;
    if (const auto status =
            ParseSubcommand([&] { return ParseFreeArguments(args, environment); }, FreeUsage(), options))
        return *status;
    std::string address;
    int port = 0;
    try {
        const THostTarget target = CheckHostTarget(options.Query.Address);
        address = target.Address;
        port = target.Port;
    } catch (const EHostAddress& e) {
        std::cerr << "portledger-cli: " << e.what() << "\n";
        return 2;
    }
    TQuerySettings settings = options.Query.Settings;
    if (port != 0)
        settings.Port = port;
    if (!CheckArpSources(settings) || !CheckUdlOption(options.Query.UdlPath))
        return 2;
    try {
        TInventory inventory;
        const TLookupDeviceName lookup = InventoryLookup(options.Query, inventory);
        TInterfaceList interfaces;
        const TRunResult result = Discover(options.Query, address, settings, lookup, interfaces);
        if (!result.ErrorMessage.empty() || result.Empty) {
            std::cerr << "portledger-cli: "
                      << DisplayText(result.ErrorMessage.empty()
                                         ? "no interfaces found at " + options.Query.Address
                                         : result.ErrorMessage)
                      << "\n";
            return 1;
        }
        bool known = false;
        std::map<std::string, TPortSightings> history;
        TSightingStore store;
        try {
            store.Open(options.StoreUdl, false);
            known = store.HasSwitch(address);
            if (known)
                history = store.PortSightings(address);
        } catch (const EStore& e) {
            if (!e.Missing) {
                std::cerr << "portledger-cli: " << e.what() << "\n";
                return 3;
            }
        } catch (const std::exception& e) {
            std::cerr << "portledger-cli: " << store.ErrorText(e) << "\n";
            return 3;
        }
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        std::vector<TFreePort> ports;
        {
            std::lock_guard lock(interfaces.Lock);
            ports = FreePorts(interfaces, options.Days, now, known ? &history : nullptr);
        }
        std::cout << FormatFree(options.Query.Format, options.Query.Address, options.Days, known, ports);
        std::cout.flush();
        if (!known)
            std::cerr << "portledger-cli: the store of sightings does not have " << options.Query.Address
                      << ": only the switch's own state was counted\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "portledger-cli: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Communities and passphrases stay out of core files.
    vt::DisableCoreDumps();
    vt::SetProcessArguments(argc, argv);
    vt::UseBinaryStandardOutput(); // the same bytes on every platform
    const TGetEnvironment environment = TakeSecretVariables();
    // Subcommands: the first argument names one; anything else is a query of one switch.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A bare word that names a subcommand is never taken for a host name (the parser refuses
    // one that does not come first).
    if (!args.empty() && (args[0] == "--version" || args[0] == "version")) {
        std::cout << ProgramVersionText("portledger-cli");
        return 0;
    }
    if (!args.empty() && args[0] == "help") {
        std::cout << CliUsage();
        return 0;
    }
    if (!args.empty() && args[0] == "find")
        return RunFind(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    if (!args.empty() && args[0] == "map")
        return RunMap(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    if (!args.empty() && args[0] == "free")
        return FreeCommand(std::vector<std::string>(args.begin() + 1, args.end()), environment);
    if (!args.empty() && args[0] == "sweep")
        return SweepCommand(std::vector<std::string>(args.begin() + 1, args.end()), environment);
    TCliOptions options;
    try {
        options = ParseCliArguments(args, environment);
    } catch (const ECliUsage& e) {
        std::cerr << "portledger-cli: " << e.Message() << "\n" << CliUsage();
        return 2;
    }
    if (options.Help) {
        std::cout << CliUsage();
        return 0;
    }

    std::string address;
    int port = 0;
    try {
        const THostTarget target = CheckHostTarget(options.Address);
        address = target.Address;
        port = target.Port;
    } catch (const EHostAddress& e) {
        std::cerr << "portledger-cli: " << e.what() << "\n";
        return 2;
    }
    TQuerySettings settings = options.Settings;
    if (port != 0)
        settings.Port = port;
    if (!CheckArpSources(settings) || !CheckUdlOption(options.UdlPath))
        return 2;

    try {
        TInventory inventory;
        const TLookupDeviceName lookup = InventoryLookup(options, inventory);
        TInterfaceList interfaces;
        const TRunResult result = Discover(options, address, settings, lookup, interfaces);
        // A failed run has no table: the reason goes to stderr alone.
        if (!(result.Empty && options.Format == TCliFormat::Text))
            std::cout << FormatRows(options.Format, options.Address, result.ErrorMessage, result.Rows);
        std::cout.flush();
        if (!result.Explanation.empty())
            std::cerr << "portledger-cli: " << DisplayText(result.Explanation) << "\n";
        if (result.Empty) {
            std::cerr << FormatFailure(options.Address, result.ErrorMessage, result.ErrorAdvice,
                                       result.Refused);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "portledger-cli: " << e.what() << "\n";
        return 1;
    }
}
